// The whole text data run in the real window: every row checked, every site
// on the local server, the button pressed. The text data files are compared
// byte for byte with reviewed copies under tests/fixtures/textrun/ (set
// HARVEX_UPDATE_GOLDEN=1 to write them anew after a deliberate change, then
// read every one before committing). The run's collectors through the plain
// form are tests/collector/tst_textrun.cpp.
#include "ChartDef.h"
#include "Fixtures.h"
#include "GetData.h"
#include "RecordingShell.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "TextRunFixtures.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryFile>
#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

} // namespace

class TestTextRunWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void wholeRun_data();
    void wholeRun();
    void nothingChecked();

private:
    TestServer m_server;
    QTemporaryFile m_sites;
};

void TestTextRunWindow::initTestCase()
{
    QVERIFY(m_server.isRunning());
    QVERIFY(useSitesFile(m_sites, textRunSitesFile(m_server)));
    // A Thursday: the exchange files of Monday to Wednesday are fetched.
    qputenv("HARVEX_TODAY", "2025-01-16");
    serveTextRunSites(m_server);
}

void TestTextRunWindow::cleanupTestCase()
{
    qunsetenv("HARVEX_SITES");
    qunsetenv("HARVEX_TODAY");
    Sites::reload();
}

void TestTextRunWindow::wholeRun_data()
{
    QTest::addColumn<bool>("investing");
    QTest::newRow("normal sources") << false;
    QTest::newRow("Investing sources") << true;
}

void TestTextRunWindow::wholeRun()
{
    QFETCH(bool, investing);
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    makeTextRunHome(prefix);
    Para = ParameterType();
    TGetDataForm form({QStringLiteral("newtest")});
    QCOMPARE(form.text(QStringLiteral("TextStartDate")), QStringLiteral("20250113"));
    if (investing)
        form.UseInvestingBtnClick();
    for (int row = 1; row <= 10; ++row)
        QVERIFY(form.isTextRowChecked(row));

    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("DoGetTextData")), Qt::LeftButton);
    QVERIFY(form.waitForRun());
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.texts().join(QLatin1Char('|'))));
    QCOMPARE(form.text(QStringLiteral("Prompt")), u8("テキストデータ取得 終り　更新 10"));
    QVERIFY(!form.RunF);
    // The newest day is read again from the index file, for the next run.
    QCOMPARE(form.text(QStringLiteral("TextStartDate")), QStringLiteral("20250115"));
    // Each row says how it went in its own 状態 cell.
    for (int row = 1; row <= 10; ++row) {
        const QString state = form.cell(QStringLiteral("AddTextGrid"), kTextGridStateColumn, row);
        QVERIFY2(state.startsWith(u8("更新 ")) && state.endsWith(u8("行")), qPrintable(state));
    }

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

void TestTextRunWindow::nothingChecked()
{
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    makeTextRunHome(prefix);
    TGetDataForm form({});
    form.DelAllCheckBTnClick();
    const QMap<QString, QByteArray> before = filesIn(prefix.onC(QStringLiteral("tavrel/textdata")));
    const int hits = m_server.hits(QStringLiteral("/stock/kabuka"));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("DoGetTextData")), Qt::LeftButton);
    QVERIFY(form.waitForRun());
    QCOMPARE(m_server.hits(QStringLiteral("/stock/kabuka")), hits);
    QCOMPARE(filesIn(prefix.onC(QStringLiteral("tavrel/textdata"))), before);
    // Nothing to do is a run that does not start: a box says why.
    QCOMPARE(ui.texts(), QStringList{u8("取得する項目がありません。")});
    QCOMPARE(form.text(QStringLiteral("Prompt")), QString());
}

QTEST_MAIN(TestTextRunWindow)
#include "tst_textrun_window.moc"
