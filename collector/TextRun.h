// The text data run: every checked row of the text table fetched from its
// source into its text data file, and the Kabutan daily-price page that
// three rows read.
#pragma once

#include <QString>

// Walks rows 1 to 10 of the text table and runs the source of each checked
// one. A fetch error that a source passes on ends the run; so does the
// user's stop, between two rows.
void GetTextData();

// Selects row `no` of the text table and shows its label on the prompt line.
void setMeigaraMenuItem(int no);

// The Kabutan daily prices at `Adrs` (newest first): at most DLNum rows into
// Drive\outFname.csv, the newest close shown in row Arow.
void GetKabukaDataFromKabutan(int Arow, const QString &inFname, const QString &outFname, const QString &Adrs,
                              const QString &Drive, int DLNum);
