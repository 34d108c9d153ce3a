// The company pages of the financial results run, each turned into the text
// lines that Tavrel imports: Yahoo Japan's profile with its non-consolidated
// and consolidated results (a ".kak" file), the IFIS consensus page and the
// Rakuten results page (one forecast line each). Also the marker cut and the
// value clean-up that these parsers share with the IPO and ETF list builders.
#pragma once

#include "RowCheck.h"

#include <QString>
#include <QStringView>

#include <memory>

namespace ZaimuIO {

// The text of a page that is still to be read. The routines below search it
// from its start and, on success, drop everything up to what they consumed,
// so successive calls walk forwards through the page. The page itself is
// never copied: a cursor is the page and a position in it, copies share the
// page, and dropping text only moves the position. Searches remember where
// each marker was last found, so a walk that looks for the same markers
// again and again (a missing row, an end marker that never comes) reads the
// page about once per marker, not once per cut.
class Cursor
{
public:
    Cursor();
    explicit Cursor(QString page);

    QStringView rest() const;
    QString toString() const { return rest().toString(); }
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }

    // Where `marker` first begins in the rest at or after `from`, counted
    // from the start of the rest; -1 when it does not occur. An empty marker
    // is never found.
    qsizetype indexOf(const QString &marker, qsizetype from = 0) const;
    bool contains(const QString &marker) const { return indexOf(marker) >= 0; }
    // The rest loses its first `n` characters (all of them when it is shorter).
    void skip(qsizetype n);

private:
    struct Page;
    std::shared_ptr<Page> m_page;
    qsizetype m_pos = 0;
};

// The marker cut. After the label `Lbl` (when given), the text between the
// start marker `SrchStr1` and the end marker `SrchStr2` goes to `temp`, and
// the cursor `line` then starts behind the end marker; `Beforeline` receives
// the cursor as it was. False, with `temp` empty, when the label or the start
// marker is missing (a found label stays consumed), and when the end marker
// lies further than 300 characters beyond the start marker's own position in
// the cursor (the cursor is restored). A found start marker without any end
// marker counts as a cut: true, `temp` empty, and the cursor starts after the
// start marker less the end marker's length minus one.
bool GetDataStr(const QString &Lbl, const QString &SrchStr1, QString &temp, const QString &SrchStr2, Cursor &line,
                Cursor &Beforeline);
// The same, for callers that do not need the cursor as it was.
bool GetDataStr(const QString &Lbl, const QString &SrchStr1, QString &temp, const QString &SrchStr2, Cursor &line);

// Moves the cursor behind the first `SrchStr`; false, cursor unchanged, when
// there is none.
bool checkStr(const QString &SrchStr, Cursor &line);

// A value as Tavrel takes it: tabs, line feeds, commas and "<br>" removed,
// then the first blue span with the first closing span, the first "期",
// "百万円" and "円"; any value holding "---" becomes "---"; then the first
// "千株" and "%" go. Carriage returns, blanks and other tags stay.
QString delTabStr(QString value);

// The cleaned value between the first `SrchStr1` and the `SrchStr2` after it,
// when it has at most 15 characters; the cursor then starts behind
// `SrchStr2`. Otherwise empty, and the cursor stays.
QString ExtractStrData(const QString &SrchStr1, const QString &SrchStr2, Cursor &line);
// The same for a period header of the consensus table: the column's word
// ("(コンセンサス)", "(会社予想)") goes before the length is looked at.
QString ExtractPeriodHeader(const QString &SrchStr1, const QString &SrchStr2, Cursor &line);

// One company's profile and results from Yahoo Japan's profile pages: the
// tokushoku, gaiyo, tandoku and renketu lines. They are valid only when
// `ErrMsg` comes back empty; otherwise `ErrMsg` tells what failed (the texts
// holding "会社概要" name a profile page that could not be read). The pages
// pass through the line file c:\tavrel\line.txt.
//
// Every value is read inside its own table row and cell. A line whose page
// does not give it whole (a row short of a cell, a cell without its end
// marker that shows a figure) or that its file could not take
// (RowCheck::resultsLine) comes back empty, even with `ErrMsg` empty: it is
// named in the company's outcome and its page kept for the run log, and the
// company's other lines stand.
void DLZaimuDataFromYahoo(const QString &code, QString &Tokushoku, QString &Gaiyo, QString &Tandoku,
                          QString &Renketu, QString &ErrMsg);

// One company's forecast line from the IFIS consensus page (periods, sales,
// operating, ordinary and net profit, then the company forecast's date,
// revision rate and kind), or empty when the page has none. A line that its
// page does not give whole (a row missing or short of a cell) or that its
// file could not take is empty too, and named as the profile's lines are.
void DLYosoDataFromYahoo(const QString &code, QString &getData);

// One company's forecast line from the Rakuten results page, without the
// date, rate and kind; empty when the page has none or not whole.
void DLKessanDataFromRakuten(const QString &code, QString &getData);

// The name under which the page of a `kind` line of company `code` is kept
// beside the run log ("yahoo-independent-7203").
QString pageName(RowCheck::ResultsLine kind, const QString &code);

// While one lives (a results run), a missing results folder is told in a
// message box for the first company only; every later company fails with the
// same error without asking the user again.
class FolderNoticeOnce
{
public:
    FolderNoticeOnce();
    ~FolderNoticeOnce();
    FolderNoticeOnce(const FolderNoticeOnce &) = delete;
    FolderNoticeOnce &operator=(const FolderNoticeOnce &) = delete;
};

} // namespace ZaimuIO
