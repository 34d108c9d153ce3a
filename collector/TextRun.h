// The text data run: every checked row of the text table fetched from its
// source into its text data file, and the Kabutan daily-price page that
// three rows read.
#pragma once

#include <QString>

#include <functional>

class CollectorForm;

// Walks rows 1 to 10 of the text table and runs the source of each checked
// one. Each row is an item of its own: whatever goes wrong in one (a site
// refusing, a time-out, an error of any kind) ends that row as failed, and
// the run goes on with the next. The user's stop ends the run.
void GetTextData();

// Why the text run cannot start with what `form` shows, for a box; empty
// when it can. The window and the run without one ask the same.
QString textRunRefusal(const CollectorForm &form);

// Runs `source` as the item `name` of the run (row `row` of `grid` when a
// table shows it): an error escaping it fails the item with its reason in
// the user's words, shown on the prompt line, and goes no further.
void runItem(const QString &name, const QString &grid, int row, const std::function<void()> &source);

// The label of row `row` (1 to 10) of the text table, of the normal or the
// Investing set of sources.
QString textRowLabel(int row, bool investing);

// Selects row `no` of the text table and shows its label on the prompt line.
void setMeigaraMenuItem(int no);

// The Kabutan daily prices at `Adrs` (newest first): at most DLNum rows into
// Drive\outFname.csv, the newest close shown in row Arow.
void GetKabukaDataFromKabutan(int Arow, const QString &inFname, const QString &outFname, const QString &Adrs,
                              const QString &Drive, int DLNum);
