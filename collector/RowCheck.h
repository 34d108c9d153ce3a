// The checks a row passes before it reaches one of Tavrel's files. Tavrel's
// files only grow: a wrong row written once stays in every chart drawn from
// them, so a row that cannot be right is kept out and named instead. The
// writers call these, so no source can skip them; the audit of the files
// reads old rows with the same rules.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace RowCheck {

// Whether a file's prices may be zero or below: futures and oil (an oil
// future settled below zero on 20 April 2020). Every other price is above 0.
bool allowsNonPositive(const QString &fileName);

// A row's date, yymmdd or yyyymmdd, as a calendar date; nothing when it is
// not a real date. A two-digit year after `today`'s is of the last century:
// Tavrel's files reach back before 2000.
std::optional<QDate> rowDate(QStringView text, const QDate &today);

// Why `value` cannot stand in a line of a file: markup, a line break or
// another control character; empty when it can.
QString valueFault(QStringView value);

// Why a row of a text data file cannot be written; empty when it can. The
// row is as the file takes it: the date, open, high, low and close, then the
// volume where the file's format has one (a whole number, or empty), and in
// files Tavrel wrote itself possibly more columns. `fileName` names the
// file (its prices' sign); `today` bounds the date.
QString textRow(const QString &row, const QString &fileName, const QDate &today);

// The close of a text data row (its fifth field); nothing when it has none
// or it is not a number.
std::optional<double> closeOf(QStringView row);

// Whether `text` is a plain decimal number ("-12.5", "3", ".5").
bool isNumber(QStringView text);

// A close more than 30 % away from the close before it: possible (a split,
// a crash), but worth a look before a chart is trusted. "前日比 +45%", or
// empty for a smaller move or a close before that is not above 0.
QString suspiciousMove(double before, double close);

} // namespace RowCheck

// ---------------------------------------------------------------- results lines
//
// The lines of a results file that Tavrel imports. A company's profile pages
// give four lines to a ".kak" file, a forecast page one line to a ".yos"
// file; Tavrel reads every value by its place in the line, so a value moved
// one place, or a line holding page markup, would be imported as figures of
// the wrong row or period.
namespace RowCheck {

enum class ResultsLine {
    Tokushoku, // code,tokushoku:feature
    Gaiyo,     // code,gaiyo: industry, market, listing date, then five figures
    Tandoku,   // code,tandoku: 17 rows of three values, then 0,0,0,0
    Renketu,   // code,renketu: the same rows less two (15), then 0,0,0,0
    Consensus, // code: periods, four rows of four figures, date, rate, kind
    Rakuten,   // code: periods and four rows of four figures
};

// The line's name for people: "特色", "概要", "単独決算", "連結決算", "予想".
QString resultsLineName(ResultsLine kind);

// Whether a cleaned value shows that the page has no figure: "---" (every
// value that held it was made that), "--" or nothing.
bool noFigure(QStringView value);

// Why `line`, the `kind` line of company `code`, cannot be written, as
// "<line> <row or field>: <why>" ("単独決算 売上高: 「12a」は数値ではありません");
// empty when it can. The line is taken as the file takes it, without the
// carriage returns that a page's CR LF left in a value (the writer drops
// them). It needs its own start, its number of rows and values, no markup,
// line break or control character in a value, and a number or no figure
// wherever Tavrel reads a figure.
QString resultsLine(ResultsLine kind, const QString &code, const QString &line);

} // namespace RowCheck
