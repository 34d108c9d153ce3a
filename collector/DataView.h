// A text data file as the data page shows it: its rows on the sessions of
// the market the file follows, each row with what the writers' checks and
// the audit say of it, and the file's last rows as written. It only reads,
// like the audit it builds on: the file is Tavrel's.
#pragma once

#include "Audit.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace DataView {

// What a slot's mark says of its row.
enum class Mark {
    None,
    Refused, // a row the writers' checks would refuse, or a second row of one date
    Move,    // a close more than 30 % away from the one before it
};

// One dated row of the file.
struct Bar {
    QDate date;
    // Open, high, low and close; all four the close where the row has only
    // that. Meaningful only when `priced`.
    double open = 0, high = 0, low = 0, close = 0;
    bool priced = false; // the four prices are numbers
    std::optional<double> volume;
    QString row; // the line as written
};

// One day of the date axis: a session of the file's calendar, or a day a
// row holds although the calendar has no session on it.
struct Slot {
    QDate date;
    int bar = -1;     // index into Series::bars; -1: no row on that day
    bool gap = false; // a missing session that the audit counts as missing
    Mark mark = Mark::None;
    QString reason; // why it is marked
};

// One of the file's last rows, as the table shows it.
struct LastRow {
    QStringList fields; // as written
    Mark mark = Mark::None;
    QString reason;
};

struct Series {
    Audit::FileAudit audit; // newest row, rows read, gaps, bad rows, staleness
    QList<Bar> bars;        // oldest first
    QList<Slot> axis;      // from the oldest row's day to the newest's
    bool candles = false;   // some row's open, high or low differs from its close
    bool volumes = false;   // some row has a volume above 0
    int undated = 0;        // rows whose date cannot be read, or lies after today
    int moves = 0;          // rows marked Move
    QList<LastRow> last;    // the file's last rows, newest first
};

// How many of the file's last rows the table shows.
inline constexpr int kLastRows = 30;

// Reads `winPath` (its last Audit::kMaxBytes at most) and lays its rows on
// the sessions of `days` up to `today`.
Series load(const QString &winPath, Audit::Days days, const QDate &today);

// The line above the chart: "最新日 250110・行 4,321・欠損 2 営業日・不正な行 1",
// or why the file cannot be shown.
QString summary(const Series &series);

// A slot's tool tip: the day and its row's values, or that the session has
// no row, and the mark's reason.
QString describe(const Series &series, int slot);

} // namespace DataView

// What the data page offers to show.
namespace DataView {

struct Choice {
    QString text; // as the list shows it
    QString path; // Windows form; empty: a heading, not to be chosen
    Audit::Days days = Audit::Days::Tokyo;
    int textRow = 0;   // the text table's row (1 to 10) the file belongs to
    int usaLine = -1;  // the line of Usa.Lst it belongs to
};

// The most files of a folder listed besides the known ones; five times as
// many symbols of Usa.Lst are listed at most.
inline constexpr int kOtherFiles = 1000;

// The files of the text table's rows under their labels (row 8's by the
// sources in use; the exchange-rate row's every pair file), every symbol of
// `usaList` (its file may be missing yet), then any other .csv of the two
// folders. A path is listed once.
QList<Choice> choices(const QString &textFolder, Audit::Sources sources, const QString &usaFolder,
                      const QStringList &usaList);

} // namespace DataView
