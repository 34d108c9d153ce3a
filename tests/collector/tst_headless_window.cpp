// The window's text data button while a run without a window holds the
// home's run lock: it refuses with a box, and runs again once the lock is
// let go. The runs without a window are tests/collector/tst_headless.cpp.
#include "Fixtures.h"
#include "GetData.h"
#include "RecordingShell.h"
#include "RunLock.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "TextRunFixtures.h"

#include <QLockFile>
#include <QPushButton>
#include <QTemporaryFile>
#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

} // namespace

class TestHeadlessWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowRefusedWhileLockHeld();

private:
    TestServer m_server;
    QTemporaryFile m_sites;
};

void TestHeadlessWindow::initTestCase()
{
    QVERIFY(m_server.isRunning());
    QVERIFY(useSitesFile(m_sites, textRunSitesFile(m_server)));
    // A Thursday, as for the runs without a window on the same pages.
    qputenv("HARVEX_TODAY", "2025-01-16");
    serveTextRunSites(m_server);
}

void TestHeadlessWindow::cleanupTestCase()
{
    qunsetenv("HARVEX_SITES");
    qunsetenv("HARVEX_TODAY");
    Sites::reload();
}

void TestHeadlessWindow::windowRefusedWhileLockHeld()
{
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    makeTextRunHome(prefix);
    const QMap<QString, QByteArray> before = filesIn(prefix.onC(QStringLiteral("tavrel/textdata")));
    QLockFile held(prefix.onC(QStringLiteral("tavrel/") + RunLock::fileName()));
    QVERIFY(held.tryLock(0));

    TGetDataForm form({});
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("DoGetTextData")), Qt::LeftButton);
    QVERIFY(form.waitForRun());
    QCOMPARE(ui.texts().size(), 1);
    QVERIFY2(ui.texts().first().contains(u8("別のデータ取得が実行中です")), qPrintable(ui.texts().first()));
    QCOMPARE(filesIn(prefix.onC(QStringLiteral("tavrel/textdata"))), before);

    // Once the other run has ended, the button runs again.
    held.unlock();
    ui.clear();
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("DoGetTextData")), Qt::LeftButton);
    QVERIFY(form.waitForRun());
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.texts().join(QLatin1Char('|'))));
    QCOMPARE(form.text(QStringLiteral("Prompt")), u8("テキストデータ取得 終り　更新 10"));
}

QTEST_MAIN(TestHeadlessWindow)
#include "tst_headless_window.moc"
