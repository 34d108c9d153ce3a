// Three daily-price sources of the text data run that each read one web
// page: the Nikkei volatility index, the Shanghai composite index on Minkabu
// and the price lists of two Monex funds. Each turns the page's table into
// rows of a text data file and shows the newest price in the text table.
#pragma once

#include <QString>

// The Nikkei volatility index profile page. Rows go to the folder in the
// TextFolder box. `inFname` names a saved copy of the page, or is empty.
void GetNikkeiStockIndex(int Arow, const QString &inFname, const QString &outFname,
                         const QString &Adrs, int DLnum);

// The Minkabu daily bar page, newest day first, at most DLNum days. The
// page's own title is the start marker for "^SSEC", the volume header for
// any other output name. Rows go to `Drive`.
void GetSSECDataFromMinkabu(int Arow, const QString &inFname, const QString &outFname,
                            const QString &Adrs, const QString &Drive, int DLNum);

// A Monex fund's price list, newest first, every row of it. `Src` is text
// that only the right page carries. The page also goes into the line file on
// the drive of the TextFolder box; rows go to that folder.
void GetDataFromMonex(int Arow, const QString &Src, const QString &inFname, const QString &outFname,
                      const QString &Adrs, int DLnum);

// What the text data run calls for rows 6, 7, 9 and 10 of the text table:
// the sources with their fixed output names and the page addresses of the
// configured sites.
namespace TextSources {

// The heading of the net assets column: found only on a fund's list page.
extern const QString kMonexListMarker;

// Row 6: 日経ボラ.csv.
void nikkeiVolatility(int DLnum);
// Row 7: ^SSEC.csv in `Drive` (the run passes its text data folder).
void shanghaiComposite(const QString &Drive, int DLnum);
// Row 9 (公益株式.csv) or row 10 (3倍3分法.csv); any other row does nothing.
void monexFund(int Arow, int DLnum);

} // namespace TextSources
