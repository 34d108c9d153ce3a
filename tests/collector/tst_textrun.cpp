// The whole text data run in the real window: every row checked, every site
// on the local server, the button pressed. The text data files are compared
// byte for byte with reviewed copies under tests/fixtures/textrun/ (set
// HARVEX_UPDATE_GOLDEN=1 to write them anew after a deliberate change, then
// read every one before committing).
#include "ChartDef.h"
#include "Fixtures.h"
#include "GetData.h"
#include "RecordingShell.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "platform/Ansi.h"
#include "platform/Files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QTemporaryFile>
#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

void put(const QString &hostPath, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(hostPath).absolutePath());
    QFile f(hostPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(hostPath));
}

QByteArray sjisLines(const QStringList &lines) { return Platform::joinLinesCrLf(lines); }

// Every file of a folder, by name.
QMap<QString, QByteArray> filesIn(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files))
        files.insert(name, hostBytes(dir.filePath(name)));
    return files;
}

} // namespace

class TestTextRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void wholeRun_data();
    void wholeRun();
    void nothingChecked();

private:
    void serveEverySite();
    void homeWithAllRowsChecked(const TempPrefix &prefix);

    TestServer m_server;
    QTemporaryFile m_sites;
};

void TestTextRun::initTestCase()
{
    QVERIFY(m_server.isRunning());
    QVERIFY(m_sites.open());
    QByteArray sites("[sites]\n");
    for (const char *site : {"Kabutan", "Investing", "Labo225", "TradeMasterLabo", "TFX", "NikkeiIndexes", "Minkabu",
                             "Monex"})
        sites += QByteArray(site) + "=" + m_server.url(QString()).toUtf8() + "\n";
    m_sites.write(sites);
    m_sites.flush();
    qputenv("HARVEX_SITES", m_sites.fileName().toLocal8Bit());
    Sites::reload();
    // A Thursday: the exchange files of Monday to Wednesday are fetched.
    qputenv("HARVEX_TODAY", "2025-01-16");
    serveEverySite();
}

void TestTextRun::cleanupTestCase()
{
    qunsetenv("HARVEX_SITES");
    qunsetenv("HARVEX_TODAY");
    Sites::reload();
}

void TestTextRun::serveEverySite()
{
    const auto page = [this](const QString &target, const QString &name) {
        m_server.serve(target, fixture(name), "text/html; charset=UTF-8");
    };
    page(QStringLiteral("/stock/kabuka?code=0012"), QStringLiteral("kabutan/kabuka-0012.html"));
    for (const char *code : {"0950", "0951", "1671"})
        page(QStringLiteral("/stock/kabuka?code=") + QLatin1String(code), QStringLiteral("kabutan/kabuka-short.html"));
    page(QStringLiteral("/data/"), QStringLiteral("sakimono/labo225-nikkei.html"));
    page(QStringLiteral("/data/data5/"), QStringLiteral("sakimono/labo225-topix.html"));
    page(QStringLiteral("/%E6%99%82%E7%B3%BB%E5%88%97%E3%83%87%E3%83%BC%E3%82%BF/"
                        "%E6%97%A5%E7%B5%8C225%E3%83%9F%E3%83%8B%E6%9C%9F%E8%BF%91/"),
         QStringLiteral("sakimono/tml-mini.html"));
    page(QStringLiteral("/commodities/crude-oil-historical-data"), QStringLiteral("sakimono/investing-wti.html"));
    page(QStringLiteral("/nkave/index/profile?idx=nk225vi"), QStringLiteral("sources/nikkei-vi.html"));
    page(QStringLiteral("/stock/.SSEC/daily_bar"), QStringLiteral("sources/minkabu-ssec.html"));
    page(QStringLiteral("/detail/42312195?type=list"), QStringLiteral("sources/monex-fund.html"));
    page(QStringLiteral("/detail/0231118A?type=list"), QStringLiteral("sources/monex-fund-3x.html"));
    for (const char *day : {"20250113", "20250114", "20250115"})
        m_server.serve(QStringLiteral("/kawase/document/PRT-010-CSV-003-%1.CSV").arg(QLatin1String(day)),
                       fixture(QStringLiteral("kawase/tfx-%1.csv").arg(QLatin1String(day))), "text/csv");
    const char *const pairs[] = {"usd-jpy", "eur-jpy", "gbp-jpy", "aud-jpy", "eur-usd", "nzd-jpy", "cad-jpy", "aud-usd"};
    for (const char *pair : pairs) {
        const QString p = QLatin1String(pair);
        const QString name = p == QLatin1String("usd-jpy") || p == QLatin1String("aud-usd")
            ? QStringLiteral("kawase/investing-%1.html").arg(p)
            : QStringLiteral("kawase/investing-cross.html");
        page(QStringLiteral("/currencies/%1-historical-data").arg(p), name);
    }
}

void TestTextRun::homeWithAllRowsChecked(const TempPrefix &prefix)
{
    put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")),
        sjisLines({QStringLiteral("[directory]"), QStringLiteral("text=c:\\tavrel\\textdata"),
                   QStringLiteral("usa=c:\\tavrel\\usa"), QStringLiteral("[data]"), QStringLiteral("sakkyudate=3"),
                   QStringLiteral("addtext=1111111111")}));
    put(prefix.onC(QStringLiteral("tavrel/Kabu.lst")), "1301,a,0\r\n");
    put(prefix.onC(QStringLiteral("tavrel/TextFile.lst")), sjisLines({u8("マザーズ指数,0,0,0,マザーズ指数")}));
    // The start date box comes from the newest row of the index file.
    put(prefix.onC(QStringLiteral("tavrel/usa/^DJI.csv")), sjisLines({"^DJI.csv", "F:DSHLE", "250113,1,2,3,4,5"}));
    put(prefix.onC(QStringLiteral("tavrel/textdata/") + u8("マザーズ指数.csv")),
        sjisLines({u8("マザーズ指数.csv"), "F:DSHLE", "250109,670.00,676.40,668.80,675.50,",
                   "250113,1,1,1,1,1"}));
}

void TestTextRun::wholeRun_data()
{
    QTest::addColumn<bool>("investing");
    QTest::newRow("normal sources") << false;
    QTest::newRow("Investing sources") << true;
}

void TestTextRun::wholeRun()
{
    QFETCH(bool, investing);
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    homeWithAllRowsChecked(prefix);
    Para = ParameterType();
    TGetDataForm form({QStringLiteral("newtest")});
    QCOMPARE(form.text(QStringLiteral("TextStartDate")), QStringLiteral("20250113"));
    if (investing)
        form.UseInvestingBtnClick();
    for (int row = 1; row <= 10; ++row)
        QVERIFY(form.isTextRowChecked(row));

    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("DoGetTextData")), Qt::LeftButton);
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.texts().join(QLatin1Char('|'))));
    QCOMPARE(form.text(QStringLiteral("Prompt")), u8("テキストデータ取得 終り"));
    QVERIFY(!form.RunF);

    const QString goldenDir =
        QStringLiteral(HARVEX_FIXTURES "/textrun/") + (investing ? QStringLiteral("investing") : QStringLiteral("normal"));
    const QMap<QString, QByteArray> written = filesIn(prefix.onC(QStringLiteral("tavrel/textdata")));
    if (qEnvironmentVariableIsSet("HARVEX_UPDATE_GOLDEN")) {
        QDir(goldenDir).removeRecursively();
        QDir().mkpath(goldenDir);
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            put(goldenDir + QLatin1Char('/') + it.key(), it.value());
        QByteArray grid;
        for (int row = 1; row <= 10; ++row)
            grid += QStringLiteral("%1|%2|%3\n")
                        .arg(form.cell(QStringLiteral("AddTextGrid"), 2, row), form.cell(QStringLiteral("AddTextGrid"), 3, row),
                             form.cell(QStringLiteral("AddTextGrid"), 4, row))
                        .toUtf8();
        put(goldenDir + QStringLiteral("/grid.txt"), grid);
        QSKIP("reviewed copies written anew");
    }
    const QMap<QString, QByteArray> golden = filesIn(goldenDir);
    QStringList expectedNames = golden.keys();
    expectedNames.removeOne(QStringLiteral("grid.txt"));
    QCOMPARE(written.keys(), expectedNames);
    for (const QString &name : expectedNames)
        QVERIFY2(written.value(name) == golden.value(name), qPrintable(name));

    const QStringList gridRows = QString::fromUtf8(golden.value(QStringLiteral("grid.txt"))).split(QLatin1Char('\n'));
    for (int row = 1; row <= 10; ++row) {
        const QString shown = QStringLiteral("%1|%2|%3").arg(form.cell(QStringLiteral("AddTextGrid"), 2, row),
                                                             form.cell(QStringLiteral("AddTextGrid"), 3, row),
                                                             form.cell(QStringLiteral("AddTextGrid"), 4, row));
        QCOMPARE(shown, gridRows.value(row - 1));
    }
}

void TestTextRun::nothingChecked()
{
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    homeWithAllRowsChecked(prefix);
    TGetDataForm form({});
    form.DelAllCheckBTnClick();
    const QMap<QString, QByteArray> before = filesIn(prefix.onC(QStringLiteral("tavrel/textdata")));
    const int hits = m_server.hits(QStringLiteral("/stock/kabuka"));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("DoGetTextData")), Qt::LeftButton);
    QCOMPARE(m_server.hits(QStringLiteral("/stock/kabuka")), hits);
    QCOMPARE(filesIn(prefix.onC(QStringLiteral("tavrel/textdata"))), before);
    QCOMPARE(form.text(QStringLiteral("Prompt")), u8("テキストデータ取得 終り"));
}

QTEST_MAIN(TestTextRun)
#include "tst_textrun.moc"
