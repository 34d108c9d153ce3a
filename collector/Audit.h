// The audit of Tavrel's data files: which sessions a file lacks, which of
// its rows cannot be right, and whether it has fallen behind, each judged
// against the calendar of the market the file follows. It only reads: the
// files are Tavrel's, and a check must never be what damages one.
//
// Only the end of a file is read, what its last 250 sessions need and never
// more than a few MiB of it, so a file of twenty years, or a huge or binary
// file in its place, costs no more than a recent one.
#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Audit {

// The days on which a file should have a row.
enum class Days {
    Tokyo,     // every Tokyo session: the indices, futures and what is listed there
    NewYork,   // every New York session: the US files
    TokyoFund, // a fund priced on Tokyo sessions whose foreign holidays are not known:
               // only three or more sessions missing in a row count
    Weekdays,  // weekdays, the market's holidays not known: only three or more
               // weekdays missing in a row count
};

// Whether `date` is one of the days `days` names.
bool isSession(Days days, const QDate &date);
// How many sessions in a row must lack their rows before they count as a
// gap: one where the market's holidays are known, else three.
int shortestGap(Days days);

// The kinds of problem, as the lines and the table name them.
QString gapKind();       // 欠損: sessions without a row
QString badRowKind();    // 不正な行: a row the writers' checks would refuse
QString staleKind();     // 古い: the newest row is older than the last session before today
QString unreadableKind(); // 読めない: the file is there but cannot be read

// How many of a file's last sessions are looked at, and how many of the
// sessions before its newest row a run's remark looks at.
inline constexpr int kSessions = 250;
inline constexpr int kRecentSessions = 30;
// The most of a file's end that is ever read.
inline constexpr qint64 kMaxBytes = 4 * 1024 * 1024;

// The data rows at the end of a text data file: the lines whose first field
// begins with a digit, oldest first, as Tavrel keeps them (the encoding of a
// byte-order mark, else Shift-JIS; CR LF, LF or CR).
struct FileRows {
    bool readable = false;
    QString fault;     // why it could not be read
    bool whole = false; // read from its first line; else older lines were left unread
    QStringList rows;
};

// Reads at most the last `maxBytes` bytes of `winPath` (a line cut by that
// bound is left out). Only a regular file is read: a folder, a device or a
// pipe in its place is refused without being opened.
FileRows readFile(const QString &winPath, qint64 maxBytes = kMaxBytes);

struct Problem {
    QString file;   // the file's name
    QString kind;   // one of the kinds above
    QString dates;  // yymmdd, "yymmdd, yymmdd" or "yymmdd–yymmdd"
    QString detail; // how many sessions, or why

    // "マザーズ指数.csv 欠損 250106, 250107 (2 営業日)".
    QString line() const;
};

struct BadRow {
    QString date;   // the row's first field as written, on one line and short
    QString reason; // what the writers' check says
};

struct FileAudit {
    QString path; // as given
    QString name; // the file's name
    Days days = Days::Tokyo;
    bool readable = false;
    QString fault;
    bool whole = false; // the whole file was read
    int rows = 0;       // data rows read
    std::optional<QDate> newest; // the newest row's date, not after today
    QDate since;                 // the first day whose sessions were looked at
    QList<QList<QDate>> gaps;    // runs of missing sessions, oldest first
    QList<BadRow> badRows;       // in the order of the file
    int missedSince = 0;         // sessions after the newest row, before today
    bool missedCapped = false;   // the count stopped at the longest walk: at least that many
    bool stale = false;

    // The problems, one per line: gaps, then bad rows (at most
    // kBadRowLines of them, then one line for the rest), then staleness.
    QList<Problem> problems() const;
    // The gaps whose last day lies within the `sessions` sessions up to the
    // newest row.
    QList<QList<QDate>> recentGaps(int sessions = kRecentSessions) const;
};

inline constexpr int kBadRowLines = 20;

// Audits one file against `days` as of `today`. A missing file is not
// readable, with its fault said.
FileAudit auditFile(const QString &winPath, Days days, const QDate &today);
// The same audit of rows already read from `winPath` (readFile): what
// shows a file reads it once.
FileAudit auditRows(const QString &winPath, Days days, const QDate &today, const FileRows &read);

// A file to audit, and the row of the table that shows its instrument.
struct Target {
    QString path; // Windows form
    Days days = Days::Tokyo;
    QString grid; // AddTextGrid or MeigaraListGrid; empty: no row shows it
    int row = 0;
};

// The files of the text table's row `row` (1 to 10) in the text data
// folder that exist, with their calendars. Row 5 takes every currency pair
// file of the folder (USD_JPY.csv, ...), as the Exchange's daily file names
// its pairs itself. `sources` picks the files of the normal sources, of the
// Investing ones, or of both (rows 5 and 8 differ).
enum class Sources { Normal, Investing, Both };
QList<Target> textTargets(const QString &folder, int row, Sources sources);
// Every row's files, of both sets of sources.
QList<Target> allTextTargets(const QString &folder);
// The file of each symbol of Usa.Lst's lines in the US folder, where it
// exists; a symbol that cannot name a file of that folder is passed over.
QList<Target> usaTargets(const QString &folder, const QStringList &usaList);

// A symbol names a file of the US folder only when it is a plain file name
// Windows can hold: nothing else is read.
bool namesAFile(const QString &symbol);

// The audits of `targets`, in their order.
QList<FileAudit> auditAll(const QList<Target> &targets, const QDate &today);

// Every problem of `audits`, and the closing line with the counts:
// "点検 終り　ファイル 12・欠損 1・古い 1", or "... ・問題なし".
QList<Problem> problemsOf(const QList<FileAudit> &audits);
QString closingLine(const QList<FileAudit> &audits);

// "250106, 250107" for a run of up to three days, "241223–250110" for a
// longer one.
QString datesText(const QList<QDate> &run);

// A remark on the current item of a run for each file of `targets` that
// still lacks sessions among the last kRecentSessions before its newest
// row: "欠損 5 営業日: 241230–250109". A hole of long ago in a file of many
// years is left to the check, which names it; a run remarks only on what a
// larger day count could still fetch.
void warnRecentGaps(const QList<Target> &targets, const QDate &today);

// The one-off closures of config/closures.ini (found as the sites file is),
// loaded once; false when that file could not be read (the rules alone then
// decide).
bool loadClosures();

} // namespace Audit
