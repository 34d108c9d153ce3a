/*
 * Sets up the financial results run. ZaimuSites owns a TestServer and a temporary sites file. Its
 * constructor writes that file, registers the pages through serveZaimuSites, points HARVEX_SITES
 * at the file and reloads Sites. Its destructor unsets the variable and reloads again. Tests check
 * isReady before relying on the server. makeZaimuHome lays out the Tavrel home the run reads.
 */
#include "ZaimuFixtures.h"

#include "Fixtures.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "Sites.h"
#include "platform/Files.h"

#include <QDir>

#include <string>

namespace {

const char *const kHtml = "text/html; charset=UTF-8";

} // namespace

// The order matters: the file is complete and flushed before HARVEX_SITES names it and
// Sites::reload reads it.
ZaimuSites::ZaimuSites()
{
    // If the server is not running or the file cannot be opened, this returns early with m_ready
    // false, and neither the environment nor Sites is changed.
    if (!server.isRunning() || !m_file.open())
        return;
    m_file.write("[sites]\n");
    for (const char *site : {"YahooProfile", "IFIS", "Rakuten"})
        m_file.write(QByteArray(site) + "=" + server.url(QString()).toUtf8() + "\n");
    // The file stays open for the object's lifetime, so flushing is what puts the written lines on
    // disk before the reload.
    m_file.flush();
    serveZaimuSites(server);
    qputenv("HARVEX_SITES", m_file.fileName().toLocal8Bit());
    Sites::reload();
    // Set only after every step above has run.
    m_ready = true;
}

// Runs even after an early return from the constructor, so it unsets and reloads in every case.
ZaimuSites::~ZaimuSites()
{
    qunsetenv("HARVEX_SITES");
    Sites::reload();
}

void serveZaimuSites(TestServer &server)
{
    const auto page = [&server](const QString &target, const char *fixtureName) {
        server.serve(target, fixture(QStringLiteral("zaimu/") + QLatin1String(fixtureName)), kHtml);
    };
    // The std::string temporary lives until the end of the full expression, so c_str() stays valid
    // for the whole call to page.
    const auto yahoo = [&page](const char *kind, const char *code, const char *fixtureName) {
        page(QStringLiteral("/%1/%2").arg(QLatin1String(kind), QLatin1String(code)),
             (std::string("yahoo/") + fixtureName).c_str());
    };
    // The answer breaks off after a few bytes of HTML.
    const auto broken = [&server](const char *kind, const char *code) {
        server.breakOff(QStringLiteral("/%1/%2").arg(QLatin1String(kind), QLatin1String(code)), "<!DOCTYPE html>\n<ht");
    };
    // All three pages for the code come from the 1301 fixtures.
    const auto complete = [&](const char *code) {
        yahoo("fundamental", code, "fundamental-1301.html");
        yahoo("independent", code, "independent-1301.html");
        yahoo("consolidate", code, "consolidate-1301.html");
    };
    complete("1301");
    // The remaining codes register only some of their pages and reuse fixtures, e.g. 9984's
    // non-consolidated path serves the profile page without the marker.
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

    const struct {
        const char *code;
        const char *consensus;
        const char *rakuten; // nothing: an empty answer
    } forecasts[] = {
        {"1301", "ifis/consensus-red.html", "rakuten/performance-1301.html"},
        {"1332", "ifis/consensus-green.html", "rakuten/performance-nosales.html"},
        {"4063", "ifis/consensus-noblock.html", "rakuten/performance-nocorner.html"},
        {"6501", "ifis/consensus-nosales.html", "rakuten/performance-1301.html"},
        {"7203", "ifis/consensus-longdate.html", "rakuten/performance-1301.html"},
        {"8001", "ifis/consensus-nocorner.html", nullptr},
    };
    // Each code gets its consensus page, e.g. 1301 is answered at
    // /index.php?id=100&action=tp1&sa=report&bcode=1301 with zaimu/ifis/consensus-red.html. A
    // Rakuten page is registered only when that entry is non-null, so 8001 gets none, and 4502 and
    // 9984 get neither page.
    for (const auto &f : forecasts) {
        const QString code = QLatin1String(f.code);
        page(QStringLiteral("/index.php?id=100&action=tp1&sa=report&bcode=") + code, f.consensus);
        if (f.rakuten)
            page(QStringLiteral("/web/market/search/performance.html?ric=") + code, f.rakuten);
    }
}

void makeZaimuHome(const TempPrefix &prefix)
{
    // The ini lines are joined with CR LF. kessanteiseicode1 and kessanteiseicode2 hold 1301 and
    // 9999.
    put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")),
        Platform::joinLinesCrLf({QStringLiteral("[directory]"), QStringLiteral("text=c:\\tavrel\\textdata"),
                                 QStringLiteral("usa=c:\\tavrel\\usa"), QStringLiteral("gyoseki=c:\\tavrel\\gyoseki"),
                                 QStringLiteral("kessanoutfile=kessan.kak"), QStringLiteral("[data]"),
                                 QStringLiteral("kessansourcebox=0"), QStringLiteral("kessanteiseicode1=1301"),
                                 QStringLiteral("kessanteiseicode2=9999")}));
    // The stock list is copied byte for byte from the fixture.
    put(prefix.onC(QStringLiteral("tavrel/Kabu.lst")), fixture(QStringLiteral("zaimu/Kabu.lst")));
    // The file only needs to exist, so it holds just the five bytes "KIGYO".
    put(prefix.onC(QStringLiteral("tavrel/gyoseki/Kigyo.dat")), QByteArray("KIGYO"));
    // Nothing is written into the text and US folders here, so they are created empty.
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/usa")));
}
