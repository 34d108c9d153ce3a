#include "ZaimuFixtures.h"

#include "Fixtures.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "platform/Files.h"

#include <QDir>

namespace {

const char *const kHtml = "text/html; charset=UTF-8";

} // namespace

QByteArray zaimuSitesFile(const TestServer &server)
{
    QByteArray sites("[sites]\n");
    for (const char *site : {"YahooProfile", "IFIS", "Rakuten"})
        sites += QByteArray(site) + "=" + server.url(QString()).toUtf8() + "\n";
    return sites;
}

void serveZaimuSites(TestServer &server)
{
    const auto yahoo = [&server](const char *page, const char *code, const char *fixtureName) {
        server.serve(QStringLiteral("/%1/%2").arg(QLatin1String(page), QLatin1String(code)),
                     fixture(QStringLiteral("zaimu/yahoo/") + QLatin1String(fixtureName)), kHtml);
    };
    const auto broken = [&server](const char *page, const char *code) {
        server.breakOff(QStringLiteral("/%1/%2").arg(QLatin1String(page), QLatin1String(code)), "<!DOCTYPE html>\n<ht");
    };
    const auto complete = [&](const char *code) {
        yahoo("fundamental", code, "fundamental-1301.html");
        yahoo("independent", code, "independent-1301.html");
        yahoo("consolidate", code, "consolidate-1301.html");
    };
    complete("1301");
    yahoo("fundamental", "1332", "fundamental-nomarker.html");
    yahoo("fundamental", "4063", "fundamental-1301.html");
    broken("independent", "4063");
    yahoo("fundamental", "4502", "fundamental-1301.html");
    yahoo("independent", "4502", "independent-1301.html");
    broken("consolidate", "4502");
    broken("fundamental", "6501");
    yahoo("fundamental", "7203", "fundamental-7203.html");
    yahoo("independent", "7203", "independent-7203.html");
    yahoo("consolidate", "7203", "consolidate-1301.html");
    yahoo("fundamental", "8001", "fundamental-1301.html");
    yahoo("independent", "8001", "independent-1301.html");
    yahoo("consolidate", "8001", "consolidate-none.html");
    yahoo("fundamental", "9984", "fundamental-1301.html");
    yahoo("independent", "9984", "fundamental-nomarker.html");

    const auto ifis = [&server](const char *code, const char *fixtureName) {
        server.serve(QStringLiteral("/index.php?id=100&action=tp1&sa=report&bcode=") + QLatin1String(code),
                     fixture(QStringLiteral("zaimu/ifis/") + QLatin1String(fixtureName)), kHtml);
    };
    ifis("1301", "consensus-red.html");
    ifis("1332", "consensus-green.html");
    ifis("4063", "consensus-noblock.html");
    ifis("6501", "consensus-nosales.html");
    ifis("7203", "consensus-longdate.html");
    ifis("8001", "consensus-nocorner.html");

    const auto rakuten = [&server](const char *code, const char *fixtureName) {
        server.serve(QStringLiteral("/web/market/search/performance.html?ric=") + QLatin1String(code),
                     fixture(QStringLiteral("zaimu/rakuten/") + QLatin1String(fixtureName)), kHtml);
    };
    rakuten("1301", "performance-1301.html");
    rakuten("1332", "performance-nosales.html");
    rakuten("4063", "performance-nocorner.html");
    rakuten("6501", "performance-1301.html");
    rakuten("7203", "performance-1301.html");
}

void makeZaimuHome(const TempPrefix &prefix)
{
    put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")),
        Platform::joinLinesCrLf({QStringLiteral("[directory]"), QStringLiteral("text=c:\\tavrel\\textdata"),
                                 QStringLiteral("usa=c:\\tavrel\\usa"), QStringLiteral("gyoseki=c:\\tavrel\\gyoseki"),
                                 QStringLiteral("kessanoutfile=kessan.kak"), QStringLiteral("[data]"),
                                 QStringLiteral("kessansourcebox=0"), QStringLiteral("kessanteiseicode1=1301"),
                                 QStringLiteral("kessanteiseicode2=9999")}));
    put(prefix.onC(QStringLiteral("tavrel/Kabu.lst")), fixture(QStringLiteral("zaimu/Kabu.lst")));
    put(prefix.onC(QStringLiteral("tavrel/gyoseki/Kigyo.dat")), QByteArray("KIGYO"));
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/usa")));
}
