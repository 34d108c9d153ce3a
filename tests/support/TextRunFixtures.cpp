/*
 * Builds what the text data run reads: fixture pages served on one TestServer, a sites file
 * pointing every site at that server, and a Tavrel home under a TempPrefix. serveTextRunSites and
 * textRunSitesFile belong together, because the sites file sends every site to the same base
 * address, so each site's real path and query must be registered on that one server.
 * makeTextRunHome only writes files and does not touch the server.
 */
#include "TextRunFixtures.h"

#include "Fixtures.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The literals in this file are UTF-8 source text, so fromUtf8 keeps the Japanese names whole.
QString u8(const char *s) { return QString::fromUtf8(s); }

// Delegates to Platform::joinLinesCrLf, so the bytes are whatever it produces for these lines.
QByteArray sjisLines(const QStringList &lines) { return Platform::joinLinesCrLf(lines); }

} // namespace

QByteArray textRunSitesFile(const TestServer &server)
{
    // Each of the eight sites gets the same base address, e.g. "Kabutan=<server url>\n".
    QByteArray sites("[sites]\n");
    for (const char *site : {"Kabutan", "Investing", "Labo225", "TradeMasterLabo", "TFX", "NikkeiIndexes", "Minkabu",
                             "Monex"})
        sites += QByteArray(site) + "=" + server.url(QString()).toUtf8() + "\n";
    return sites;
}

void serveTextRunSites(TestServer &server)
{
    // Every page here is served as UTF-8 HTML; the CSV files below go through server.serve
    // directly.
    const auto page = [&server](const QString &target, const QString &name) {
        server.serve(target, fixture(name), "text/html; charset=UTF-8");
    };
    page(QStringLiteral("/stock/kabuka?code=0012"), QStringLiteral("kabutan/kabuka-0012.html"));
    // These three codes share one short page.
    for (const char *code : {"0950", "0951", "1671"})
        page(QStringLiteral("/stock/kabuka?code=") + QLatin1String(code), QStringLiteral("kabutan/kabuka-short.html"));
    page(QStringLiteral("/data/"), QStringLiteral("sakimono/labo225-nikkei.html"));
    page(QStringLiteral("/data/data5/"), QStringLiteral("sakimono/labo225-topix.html"));
    // The target is kept percent-encoded, in the form the server has to match.
    page(QStringLiteral("/%E6%99%82%E7%B3%BB%E5%88%97%E3%83%87%E3%83%BC%E3%82%BF/"
                        "%E6%97%A5%E7%B5%8C225%E3%83%9F%E3%83%8B%E6%9C%9F%E8%BF%91/"),
         QStringLiteral("sakimono/tml-mini.html"));
    page(QStringLiteral("/commodities/crude-oil-historical-data"), QStringLiteral("sakimono/investing-wti.html"));
    page(QStringLiteral("/nkave/index/profile?idx=nk225vi"), QStringLiteral("sources/nikkei-vi.html"));
    page(QStringLiteral("/stock/.SSEC/daily_bar"), QStringLiteral("sources/minkabu-ssec.html"));
    page(QStringLiteral("/detail/42312195?type=list"), QStringLiteral("sources/monex-fund.html"));
    page(QStringLiteral("/detail/0231118A?type=list"), QStringLiteral("sources/monex-fund-3x.html"));
    // Each day fills both the CSV path and its own fixture name, e.g. 20250114 gives
    // kawase/tfx-20250114.csv.
    for (const char *day : {"20250113", "20250114", "20250115"})
        server.serve(QStringLiteral("/kawase/document/PRT-010-CSV-003-%1.CSV").arg(QLatin1String(day)),
                       fixture(QStringLiteral("kawase/tfx-%1.csv").arg(QLatin1String(day))), "text/csv");
    const char *const pairs[] = {"usd-jpy", "eur-jpy", "gbp-jpy", "aud-jpy", "eur-usd", "nzd-jpy", "cad-jpy", "aud-usd"};
    for (const char *pair : pairs) {
        const QString p = QLatin1String(pair);
        // Only usd-jpy and aud-usd have pages of their own; the other six pairs share the cross
        // page, e.g. eur-jpy is answered at /currencies/eur-jpy-historical-data with
        // kawase/investing-cross.html.
        const QString name = p == QLatin1String("usd-jpy") || p == QLatin1String("aud-usd")
            ? QStringLiteral("kawase/investing-%1.html").arg(p)
            : QStringLiteral("kawase/investing-cross.html");
        page(QStringLiteral("/currencies/%1-historical-data").arg(p), name);
    }
}

void makeTextRunHome(const TempPrefix &prefix)
{
    put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")),
        sjisLines({QStringLiteral("[directory]"), QStringLiteral("text=c:\\tavrel\\textdata"),
                   QStringLiteral("usa=c:\\tavrel\\usa"), QStringLiteral("[data]"), QStringLiteral("sakkyudate=3"),
                   QStringLiteral("addtext=1111111111")}));
    // A single stock row, already in CR LF form.
    put(prefix.onC(QStringLiteral("tavrel/Kabu.lst")), "1301,a,0\r\n");
    // The one entry's first field is the name of the index file written below.
    put(prefix.onC(QStringLiteral("tavrel/TextFile.lst")), sjisLines({u8("マザーズ指数,0,0,0,マザーズ指数")}));
    // The start date box comes from the newest row of the index file.
    put(prefix.onC(QStringLiteral("tavrel/usa/^DJI.csv")), sjisLines({"^DJI.csv", "F:DSHLE", "250113,1,2,3,4,5"}));
    // The first line repeats the file name and the second is the format line. The newer of the two
    // rows, 250113, is the last one in the file.
    put(prefix.onC(QStringLiteral("tavrel/textdata/") + u8("マザーズ指数.csv")),
        sjisLines({u8("マザーズ指数.csv"), "F:DSHLE", "250109,670.00,676.40,668.80,675.50,",
                   "250113,682.00,683.50,671.00,672.00,1"}));
}

