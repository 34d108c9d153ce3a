// Tavrel's text data files (one per instrument: a name line, a format line,
// then one row per date, oldest first) and the operations every daily-price
// source shares: placing a row, cutting values out of a page, converting
// dates, and showing an instrument's newest close in the text table.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <memory>
#include <optional>

// Closing prices of the source that runs now, newest at the day count and
// the day before one index lower. Each source starts from an empty table
// (BeginCloses), so a close found here is always the instrument's own.
extern std::array<QString, 101> getLatestTextData;
// The day count the current source started with: the newest close's index.
extern int DLnumTemp;

// A page saved by a browser, read whole: UTF-8 unless its byte-order mark
// says otherwise. A file that cannot be read throws DataIOError.
QString ReadSavedPage(const QString &fname);

// The page of a source: the saved copy `inFname` when it is given and
// exists (UTF-8 unless a byte-order mark says otherwise), else the page at
// `Adrs` decoded as UTF-8. A failed request is not caught: it ends the run.
QString SavedOrFetchedPage(const QString &inFname, const QString &Adrs);

// Starts the closes of a source whose newest row will sit at `DLnum`: the
// table is emptied, so no close of an earlier source can pass for this
// instrument's day before.
void BeginCloses(int DLnum);

// Keeps a row's close at `index` of getLatestTextData, on one line as its
// row has it. An index outside the table (a day count typed beyond it, a
// negative one, a long fund list) keeps nothing: the row is written to its
// file all the same.
void KeepClose(int index, const QString &close);

// A value as a data row takes it: a cell that spans lines in the page (a
// page written with CR LF keeps its carriage returns) is put on one line,
// each line break removed together with the blanks around it.
QString RowValue(const QString &value);
// The data row of `values`, each on one line, joined by commas.
QString DataRow(const QStringList &values);

// Places the data row `NewData` (date first) into Drive\Fname, creating the
// file with its two header lines when it is missing: a row of the same date
// is replaced, a newer one appended, an older one inserted in date order.
// A row holding a line break would split into lines that Tavrel reads as
// rows of their own, and after which no later row could be placed: it is
// refused with a message on the prompt line. A file that cannot be created
// throws DataIOError; any other failure leaves the file as it was and adds
// nothing.
void AddToTextData(const QString &Drive, const QString &Fname, const QString &NewData);

// While a batch is open on this thread, AddToTextData reads each file once,
// places every row into it in memory by the very same rules, and the batch
// replaces each file it changed once, in one step, when it ends. The file
// comes out byte for byte as if every row had been written on its own, but a
// source with thousands of rows no longer reads and rewrites its file once
// per row. A batch opened inside another one joins it.
class TextDataBatch
{
public:
    TextDataBatch();
    ~TextDataBatch();
    TextDataBatch(const TextDataBatch &) = delete;
    TextDataBatch &operator=(const TextDataBatch &) = delete;

    struct Files;

private:
    std::unique_ptr<Files> m_files; // null when this batch joined an outer one
};

// The text between the first `src1` and the next `src2` in `line`, without
// its first three commas and line feeds; `line` loses everything up to the
// end of `src2`. Empty, with `line` unchanged, when a marker is missing.
// Each call copies the rest of the page: a source walking a page uses
// PageWalk instead.
QString GetDataStr(const QString &src1, const QString &src2, QString &line);

// A page walked from top to bottom by successive cuts, as successive
// GetDataStr calls on the page would walk it, but without copying what is
// left of the page at every cut: a walk costs time in proportion to the
// page, however many rows it has.
class PageWalk
{
public:
    explicit PageWalk(QString page);

    // Starts the rest of the page at the first `marker`; false, with the
    // walk where it was, when the page has none.
    bool startAt(const QString &marker);

    // GetDataStr on the rest of the page: the same value, and the rest then
    // starts after `src2`.
    QString GetDataStr(const QString &src1, const QString &src2);
    // The same cut, as a data row takes the value (RowValue): every value
    // that goes into a row or a date is cut with this.
    QString cell(const QString &src1, const QString &src2);

    // Bounds the cells of the row the walk is in by the first of `ends`
    // after here (the next row's start, the table's end): until the next
    // beginRow or skipRow, a cut that would reach past it finds nothing and
    // leaves the walk where it was, and the row is short. A cell the row
    // lacks is then missed, never taken from the next row.
    void beginRow(const QStringList &ends);
    // Whether a cut of the current row found nothing inside it.
    bool rowShort() const { return m_short; }
    // Goes on at the bound of the current row (the next row's start) and
    // lifts the bound.
    void skipRow();

    QStringView rest() const { return QStringView(m_page).mid(m_pos); }
    qsizetype restSize() const { return m_page.size() - m_pos; }
    bool restContains(const QString &text) const { return m_page.indexOf(text, m_pos) >= 0; }
    // Where the rest starts in the whole page.
    qsizetype position() const { return m_pos; }
    const QString &page() const { return m_page; }

private:
    // cut() within the row's bound.
    std::optional<QStringView> rowCut(const QString &src1, const QString &src2);

    QString m_page;
    qsizetype m_pos = 0;
    qsizetype m_rowEnd = -1; // no bound
    bool m_short = false;
};

// The whole number above zero that a cell shows ("52,345,678"), digit for
// digit, read as the number readers read it (blanks and thousands
// separators skipped, up to the first other character); empty when the
// cell holds no such number. Through the readers' 32-bit float, a volume
// above 16,777,216 would lose its last digits.
QString WholeNumber(const QString &cell);

// "2025年1月5日" to "250105"; empty without the three characters.
QString ChgDate(const QString &Dat);
// "250115" or "20250115" to "2025/01/15".
QString ChgTo4Date(const QString &Dat);

// Shows entry Dnum of `data` (the newest close), its change against the
// entry below and that change in per cent in row Arow of the text table.
// Without both closes the change and per cent columns are emptied: there is
// nothing to compare the newest close with.
void DispTextGrid(const std::array<QString, 101> &data, int Arow, int Dnum);
