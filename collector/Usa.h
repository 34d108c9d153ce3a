// The US stock run: the daily history of every symbol of Usa.Lst, from the
// Yahoo Finance history page of each, into one text data file per symbol in
// the US folder, with the newest close, change and ratio in the US table.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

// The run: every symbol when the `meigaraname` box holds "ALL" (any case),
// else the one symbol it names. The user's stop ends it at once, the symbol
// in progress failing as stopped.
void GetUsaData();

class CollectorForm;

// Why the US run cannot start with what `form` shows, for a box; empty when
// it can. The window and the run without one ask the same.
QString usaRunRefusal(const CollectorForm &form);

// Makes row `No` of the US table the selected one (when it is a row below
// the header).
void setUsaMeigaraMenuItem(int No);

// One symbol: its history page (the saved copy `inFname` when it is given
// and exists), walked back day by day from yesterday, at most DLNum days
// found, not past StartDat (yyyymmdd) for days the page lacks. `Fno` is the
// symbol's index in the list; `DekiF` is not used. Any error is shown as
// "Load Error： " + symbol; false then, true otherwise.
bool DLAndGetHistricalDataFromUsaYahoo(const QString &inFname, int Fno, bool DekiF, const QString &Fname,
                                       const QString &StartDat, int DLNum);

// "2025-01-15" to "Jan 15, 2025", as the history page writes its dates.
QString ChangeMonthName(const QString &Dat);

// Every place where a history page writes a date the way the walk looks
// for it ("Feb 03, 2025", or "Feb 3, 2025"), found in one pass over the
// page. A walk back over five years looks for some 1,800 days: a search
// through the rest of a page of many megabytes for each of them would cost
// each symbol up to a minute.
class PageDates
{
public:
    explicit PageDates(const QString &page);

    // What page.indexOf(text, from) gives: the first place at or after
    // `from` where `text` stands, or -1.
    qsizetype indexOf(const QString &text, qsizetype from) const;

private:
    QString m_page;
    // The places of each date text, in page order, by a number for the text.
    QHash<qint64, QList<qsizetype>> m_places;
};
