// The IPO and ETF code lists: Tavrel adds newly listed stocks and ETFs to
// its stock list from two small files, written here from pages that the
// user has saved with a browser into C:\ダウンロード\temp. Progress shows in
// each tab's own label.
#pragma once

#include "ZaimuIO.h"

#include <QString>

namespace GetIPO {

// The marker cut of the results parsers, which these pages share.
using ZaimuIO::Cursor;
using ZaimuIO::GetDataStr;

} // namespace GetIPO

// The saved Nikkei IPO schedule page into c:\tavrel\IPO\IPOCode.txt.
void DoGetIPOData();
// The saved JPX ETF list page into c:\tavrel\IPO\ETFCode.txt.
void DoGetETFData();

// The builders behind them, writing `outFname`.
void MakeIPOList(const QString &outFname);
void MakeETFList(const QString &outFname);

// `s` without the carriage return of its first CR LF (the line feed stays),
// trimmed of blanks and control characters at both ends.
QString DelSP(const QString &s);

// True while a list is being built: a click on either button then starts
// nothing. Any thread may ask.
bool ListBuildRunning();
