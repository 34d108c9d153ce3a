// The futures sources of the text data run: daytime-session prices of the
// Nikkei 225 and TOPIX futures from Labo225, of the Nikkei 225 mini futures
// (nearest contract) from Trade Master Labo, and the historical data pages of
// Investing (Nikkei 225 and TOPIX futures, WTI crude oil).
//
// The Labo225 and Investing sources keep their own futures files in the text
// data folder (header "name,name" and "F:DSHLEKW") and only go back as far as
// the newest row already there, less the day count. A failure of any of
// them, a failed fetch included, ends only that row of the run.
#pragma once

#include "ChartDef.h"

#include <QString>

// Labo225's daytime prices of the Nikkei 225 (Kind Nikkei225, 日経先物.csv)
// or TOPIX futures (Topix, 東証先物.csv); kind WTI only fetches Investing's
// crude oil page and makes sure WTI原油.csv exists. `inFname` names a page
// saved by a browser, which is deleted afterwards together with its
// "com_files" folder; `Year` is not used. False when no page could be had
// or the kind is unknown.
bool GetSakimonoDataFromToreLabo225(int Arow, const QString &inFname, SakimonoType Kind, const QString &Year,
                                    int DLNum);

// The Trade Master Labo page at `Adrs`: rows from today (`StartDate`,
// yyyymmdd) back to the first row before today, at most DLNum, into
// `toFname`.csv in the folder of the TextFolder box. A failed fetch throws
// DataIOError, which fails the row.
void GetKabukaDataFromTradeMasterLabo(int Arow, const QString &inFname, const QString &toFname,
                                      const QString &StartDate, const QString &Adrs, int DLNum);

// Investing's historical data of the Nikkei 225 futures (日経先物.csv), the
// TOPIX futures (東証先物.csv) or WTI crude oil (WTI.csv), with volumes. The
// rows always go to the text data folder, whatever `Drive` says; `Year` is
// not used. False when no page could be had or the kind is unknown.
bool DLSakimonoDataFromInvest(int Arow, const QString &inFname, const QString &Drive, SakimonoType Kind,
                              const QString &Year, int DLNum);

namespace Sakimono {

// The Trade Master Labo page of the Nikkei 225 mini futures, nearest
// contract, on the configured site.
QString tradeMasterLaboAddress();

} // namespace Sakimono
