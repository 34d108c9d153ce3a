// A row of a price table on a page, read cell by cell after its date: its
// cells are looked for only up to where the next row starts, so a row that
// lacks one of them (or whose cells no longer read as they used to) is named
// and passed over, and neither it nor the rows after it are filled from the
// row below.
#pragma once

#include "Outcome.h"
#include "Text.h"

#include <QString>
#include <QStringList>

namespace TableRow {

// Where a row of an HTML table ends: at the next row's start, or, after the
// last row, at the end of its table (a row further down the page belongs to
// another table).
inline QStringList htmlEnds() { return {QStringLiteral("<tr"), QStringLiteral("</table>")}; }

// Names the row of `date` (yymmdd) whose cells were not all inside it in
// the item's outcome, keeping the page once, and moves the walk on to where
// the next row starts.
inline void refuse(PageWalk &page, const QString &source, const QString &date)
{
    Outcome::rowRefused(source, date + QStringLiteral(": 値が行の中にありません"), page.page());
    page.skipRow();
}

} // namespace TableRow
