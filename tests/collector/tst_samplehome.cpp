// The sample Tavrel home that Harvex lays out for a user without Tavrel
// (config/sample-home) holds what every run needs: each run of the window,
// started without a window as the scheduler does, goes through on a copy
// of it against the local server and writes its files there, none refused
// for something the home lacks.
#include "Fixtures.h"
#include "HarvexRun.h"
#include "SampleHome.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "TextRunFixtures.h"
#include "ZaimuFixtures.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryFile>
#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

const QString kSample = QStringLiteral(HARVEX_SAMPLE_HOME);

// Where a user saves the IPO and ETF pages with a browser.
const QString kIpoPage = u8("ダウンロード/temp/IPOスケジュール　_企業業績・財務　_マーケット　_日経電子版.html");
const QString kEtfPage = u8("ダウンロード/temp/銘柄一覧（ETF） _ 日本取引所グループ.html");

// The companies and symbols of the sample's lists, each with a page that
// reads whole: the sample must not depend on which ones the fixtures know.
void serveSampleLists(TestServer &server)
{
    const QByteArray profile = fixture(QStringLiteral("zaimu/yahoo/fundamental-1301.html"));
    const QByteArray single = fixture(QStringLiteral("zaimu/yahoo/independent-1301.html"));
    const QByteArray consolidated = fixture(QStringLiteral("zaimu/yahoo/consolidate-1301.html"));
    for (const char *code : {"1301", "1332", "2914", "6758", "7203", "8058", "9432", "9984"}) {
        const QString c = QLatin1String(code);
        server.serve(QStringLiteral("/fundamental/") + c, profile, "text/html; charset=UTF-8");
        server.serve(QStringLiteral("/independent/") + c, single, "text/html; charset=UTF-8");
        server.serve(QStringLiteral("/consolidate/") + c, consolidated, "text/html; charset=UTF-8");
    }
    const QByteArray aapl = fixture(QStringLiteral("usa/aapl-history.html"));
    server.serve(QStringLiteral("/quote/%5EDJI/history"), fixture(QStringLiteral("usa/dji-history.html")),
                 "text/html; charset=utf-8");
    server.serve(QStringLiteral("/quote/MSFT/history"), fixture(QStringLiteral("usa/msft-history.html")),
                 "text/html; charset=utf-8");
    for (const char *symbol : {"AAPL", "NVDA", "GOOG"})
        server.serve(QStringLiteral("/quote/") + QLatin1String(symbol) + QStringLiteral("/history"), aapl,
                     "text/html; charset=utf-8");
}

} // namespace

class TestSampleHome : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyRunGoesThrough_data();
    void everyRunGoesThrough();

private:
    TestServer m_server;
    QTemporaryFile m_sites;
};

void TestSampleHome::initTestCase()
{
    QVERIFY(QFileInfo(QStringLiteral(HARVEX_PATH)).isExecutable());
    QVERIFY(QFileInfo(kSample + QStringLiteral("/tavrel.ini")).isFile());
    QVERIFY(m_server.isRunning());
    serveTextRunSites(m_server);
    serveSampleLists(m_server);
    QVERIFY(m_sites.open());
    m_sites.write(textRunSitesFile(m_server));
    for (const char *site : {"YahooFinance", "YahooProfile", "IFIS", "Rakuten"})
        m_sites.write(QByteArray(site) + "=" + m_server.url(QString()).toUtf8() + "\n");
    m_sites.flush();
}

void TestSampleHome::everyRunGoesThrough_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("today");
    QTest::addColumn<QString>("closing"); // the run's last prompt line begins so
    QTest::addColumn<QString>("written"); // below c:\tavrel
    QTest::addColumn<QString>("savedPage"); // below c:\, as the user saved it
    QTest::addColumn<int>("exitCode");

    QTest::newRow("text") << "text" << "2025-01-16" << u8("テキストデータ取得 終り")
                          << u8("textdata/マザーズ指数.csv") << QString() << 0;
    QTest::newRow("usa") << "usa" << "2025-02-04" << u8("米国株データ取得 終り") << "usa/AAPL.csv" << QString() << 0;
    QTest::newRow("results") << "results" << "2025-01-16" << u8("決算データ取得 終り") << "gyoseki/20250116.kak"
                             << QString() << 0;
    QTest::newRow("ipo") << "ipo" << "2025-01-16" << u8("IPO銘柄リスト作成 終り") << "IPO/IPOCode.txt" << kIpoPage
                         << 0;
    // The saved ETF page of the fixtures has one row without its date,
    // which the list leaves out and names.
    QTest::newRow("etf") << "etf" << "2025-01-16" << u8("ETF銘柄リスト作成 終り") << "IPO/ETFCode.txt" << kEtfPage
                         << 1;
}

void TestSampleHome::everyRunGoesThrough()
{
    QFETCH(QString, run);
    QFETCH(QString, today);
    QFETCH(QString, closing);
    QFETCH(QString, written);
    QFETCH(QString, savedPage);
    QFETCH(int, exitCode);
    TempPrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(copySampleTree(kSample, prefix.onC(QStringLiteral("tavrel"))));
    if (!savedPage.isEmpty())
        put(prefix.onC(savedPage), fixture(savedPage == kIpoPage ? QStringLiteral("ipo/ipo-schedule.html")
                                                                 : QStringLiteral("ipo/etf-list.html")));
    const QString file = prefix.onC(QStringLiteral("tavrel/") + written);
    const QByteArray before = hostBytes(file);

    QProcessEnvironment env = prefix.environment();
    for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HARVEX_DIALOGS"})
        env.remove(QString::fromLatin1(display));
    env.insert(QStringLiteral("HARVEX_SITES"), m_sites.fileName());
    env.insert(QStringLiteral("HARVEX_TODAY"), today);
    env.insert(QStringLiteral("HARVEX_PAUSE_SCALE"), QStringLiteral("0"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HARVEX_PATH), {QStringLiteral("--run"), run});
    const HarvexRun r = finishedRun(p);

    const QString shown = QStringLiteral("\n--- stdout:\n") + r.out.right(1500) + QStringLiteral("\n--- stderr:\n")
        + r.err.right(800);
    QVERIFY2(r.exitCode == exitCode, qPrintable(QStringLiteral("exit code ") + QString::number(r.exitCode) + shown));
    bool closed = false;
    for (const QString &line : r.lines)
        closed = closed || line.contains(closing);
    QVERIFY2(closed, qPrintable(shown));
    const QByteArray after = hostBytes(file);
    QVERIFY2(after != QByteArray("<missing>") && !after.isEmpty() && after != before, qPrintable(written + shown));
}

QTEST_GUILESS_MAIN(TestSampleHome)
#include "tst_samplehome.moc"
