// Daily exchange rates for row 5 of the text table, one text data file per
// currency pair (USD_JPY.csv, ...). Two sources: the Tokyo Financial
// Exchange's daily price file, one per trading day for every pair, and the
// historical data pages of Investing, one per pair.
#pragma once

#include <QString>

// Tries the Exchange's daily files of `numC` calendar days, starting two days
// before the date in the TextStartDate box, weekdays only and never a day
// after today. Any failure, an unreadable start date included, ends the walk
// without a word: the other sources of the run go on.
void GetKawaseDataFromTFX(int numC);

// One trading day's file (`StDate` yyyymmdd), fetched into fct_temp.csv in
// the home folder; its records go to the text data folder of the settings,
// one file per pair. A day without a file writes nothing.
void DLTextDataFromTFX(const QString &StDate);

// The Investing pages of the eight pairs, in a fixed order, each with up to
// `numC` days; row `Arow` of the text table ends up showing the last pair.
void GetKawaseDataFromInvesting(int Arow, int numC);

// One Investing history page (`inFname` a saved copy of it, or empty),
// newest day first, at most `DLnum` days into toFname.csv in the folder of
// the TextFolder box. Fetch errors are not caught: they end the run.
void GetKawaseDataFromInvestingSub(int Arow, const QString &inFname, const QString &toFname,
                                   const QString &Adrs, int DLnum);
