// The window's stop button while a fetch hangs: the run ends at once, the
// row in progress fails as stopped and no file changes. The outcomes of the
// runs without a window are tests/collector/tst_outcomes.cpp.
#include "AllSites.h"
#include "ChartDef.h"
#include "Fixtures.h"
#include "GetData.h"
#include "RecordingShell.h"
#include "ScriptedUi.h"
#include "SilentServer.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "TextRunFixtures.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryFile>
#include <QtTest>

namespace {

// Decodes the Japanese expected texts as UTF-8 explicitly, so comparisons do not rest on an
// implicit conversion from const char*.
QString u8(const char *s) { return QString::fromUtf8(s); }

} // namespace

class TestOutcomesWindow : public QObject
{
    Q_OBJECT

private slots:
    void cleanupTestCase();
    void stopButtonWhileAFetchHangs();
};

void TestOutcomesWindow::cleanupTestCase()
{
    // Undoes the environment the test set, then reloads Sites so the site list is read again
    // without the test's overrides.
    qunsetenv("HARVEX_SITES");
    qunsetenv("HARVEX_TODAY");
    Sites::reload();
}

// The window's stop button, while the first row's page never comes.
void TestOutcomesWindow::stopButtonWhileAFetchHangs()
{
    TempPrefix prefix;
    SilentServer silent;
    TestServer server;
    QVERIFY(prefix.isValid() && server.isRunning() && silent.isRunning());
    serveTextRunSites(server);
    QTemporaryFile sites;
    // Every site points at the test server except Kabutan, which points at the silent server, so
    // the first row's fetch never gets a page.
    QVERIFY(useSitesFile(sites, allSitesFile(server.url(QString()), {{QStringLiteral("Kabutan"), silent.url(QString())}})));
    // A fixed date keeps the run's rows independent of the day the test runs.
    qputenv("HARVEX_TODAY", "2025-01-16");
    ScriptedUi ui;
    RecordingShell shell;
    makeTextRunHome(prefix);
    // Taken before the run so the final comparison proves that stopping writes no file.
    const QMap<QString, QByteArray> before = filesIn(prefix.onC(QStringLiteral("tavrel/textdata")));
    Para = ParameterType();
    TGetDataForm form({QStringLiteral("newtest")});
    // Cleared after the form is built, so only what the run shows counts in the last check.
    ui.clear();

    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("DoGetTextData")), Qt::LeftButton);
    // Stop is pressed only once the silent server has the request, so it lands while the fetch
    // hangs.
    QTRY_VERIFY_WITH_TIMEOUT(!silent.targets().isEmpty(), 30000);
    QElapsedTimer sincePress;
    sincePress.start();
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("StopBtn")), Qt::LeftButton);
    QVERIFY(form.waitForRun(30000));
    const qint64 took = sincePress.elapsed();

    qInfo("ended %lld ms after the press", static_cast<long long>(took));
    // The stop must end the run promptly rather than wait for the hung fetch.
    QVERIFY2(took < 2500, qPrintable(QString::number(took)));
    QCOMPARE(form.text(QStringLiteral("Prompt")), u8("中止しました 1/10　失敗 1"));
    QCOMPARE(form.cell(QStringLiteral("AddTextGrid"), kTextGridStateColumn, 1), u8("失敗: 中止"));
    QCOMPARE(filesIn(prefix.onC(QStringLiteral("tavrel/textdata"))), before);
    // No request for row data reached the test server, so the run went no further than the hung
    // row.
    QCOMPARE(server.hits(QStringLiteral("/data/")), 0);
    QVERIFY(ui.shown.isEmpty());
}

QTEST_MAIN(TestOutcomesWindow)
#include "tst_outcomes_window.moc"
