// Base addresses of the web sites (scheme and host). The programs fix the
// paths and queries; the hosts are configuration so that a moved site, or a
// local test server, needs no new build.
#pragma once

#include <QString>

namespace Sites {

// Kabutan, Investing, Labo225, TradeMasterLabo, TFX, NikkeiIndexes, Minkabu,
// YahooJapanFinance, YahooFinance, Monex, YahooProfile, IFIS, Rakuten.
// The base comes from the file named by HARVEX_SITES, else the shipped
// sites.ini (shippedFile), else the built-in default; no trailing "/".
QString base(const QString &site);

// base(site) followed by `pathAndQuery` ("/stock/kabuka?code=0012").
QString url(const QString &site, const QString &pathAndQuery);

// A file shipped with the programs ("sites.ini", "sample-home"), looked for
// where a build folder and an installed tree keep it: config/NAME beside the
// program, ../config/NAME, then ../share/harvex/NAME. Empty when none exists.
QString shippedFile(const QString &name);

// Forgets the file read so far, so the next call reads it again.
void reload();

} // namespace Sites
