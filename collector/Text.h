// Tavrel's text data files (one per instrument: a name line, a format line,
// then one row per date, oldest first) and the operations every daily-price
// source shares: placing a row, cutting values out of a page, converting
// dates, and showing an instrument's newest close in the text table.
#pragma once

#include <QString>

#include <array>

// Closing prices of the source that runs now, newest at the day count and
// the day before one index lower. Shared by every source, never cleared.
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

// Keeps a row's close at `index` of getLatestTextData. An index outside the
// table (a day count typed beyond it, a negative one, a long fund list) keeps
// nothing: the row is written to its file all the same.
void KeepClose(int index, const QString &close);

// Places the data row `NewData` (date first) into Drive\Fname, creating the
// file with its two header lines when it is missing: a row of the same date
// is replaced, a newer one appended, an older one inserted in date order.
// A file that cannot be created throws DataIOError; any other failure leaves
// the file as it was and adds nothing.
void AddToTextData(const QString &Drive, const QString &Fname, const QString &NewData);

// The text between the first `src1` and the next `src2` in `line`, without
// its first three commas and line feeds; `line` loses everything up to the
// end of `src2`. Empty, with `line` unchanged, when a marker is missing.
QString GetDataStr(const QString &src1, const QString &src2, QString &line);

// "2025年1月5日" to "250105"; empty without the three characters.
QString ChgDate(const QString &Dat);
// "250115" or "20250115" to "2025/01/15".
QString ChgTo4Date(const QString &Dat);

// Shows entry Dnum of `data` (the newest close), its change against the
// entry below and that change in per cent in row Arow of the text table.
void DispTextGrid(const std::array<QString, 101> &data, int Arow, int Dnum);
