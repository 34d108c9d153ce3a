// The text data run through the plain form, every site on the local
// server: what each instrument's row of the table shows. The whole run
// through the real window's button, compared byte for byte with reviewed
// copies, is tests/collector/tst_textrun_window.cpp.
#include "ChartDef.h"
#include "FakeForm.h"
#include "Fixtures.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "TextRun.h"
#include "TextRunFixtures.h"

#include <QTemporaryFile>
#include <QtTest>

class TestTextRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void closesAreEachInstrumentsOwn_data();
    void closesAreEachInstrumentsOwn();

private:
    TestServer m_server;
    QTemporaryFile m_sites;
};

void TestTextRun::initTestCase()
{
    QVERIFY(m_server.isRunning());
    QVERIFY(m_sites.open());
    m_sites.write(textRunSitesFile(m_server));
    m_sites.flush();
    qputenv("HARVEX_SITES", m_sites.fileName().toLocal8Bit());
    Sites::reload();
    // A Thursday: the exchange files of Monday to Wednesday are fetched.
    qputenv("HARVEX_TODAY", "2025-01-16");
    serveTextRunSites(m_server);
}

void TestTextRun::cleanupTestCase()
{
    qunsetenv("HARVEX_SITES");
    qunsetenv("HARVEX_TODAY");
    Sites::reload();
}

using GridRows = QMap<int, QStringList>;

void TestTextRun::closesAreEachInstrumentsOwn_data()
{
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<GridRows>("grid"); // close, change, change in per cent

    // The later source takes one day only: the close of the day before that
    // the earlier source kept is another instrument's price, never compared.
    QTest::newRow("volatility index after the stock index")
        << QList<int>{1, 6}
        << GridRows{{1, {"  688.30", "   8.18", "   1.20"}}, {6, {"   22.47", "", ""}}};
    QTest::newRow("mini futures after the Nikkei futures")
        << QList<int>{2, 4}
        << GridRows{{2, {"  38410", " -60.00", "  -0.16"}}, {4, {"  38415", "", ""}}};
}

void TestTextRun::closesAreEachInstrumentsOwn()
{
    QFETCH(QList<int>, checked);
    QFETCH(GridRows, grid);
    TempPrefix prefix;
    ScriptedUi ui;
    makeTextRunHome(prefix);
    Para = ParameterType();
    Para.TextDataDrive = QStringLiteral("c:\\tavrel\\textdata");
    FakeForm form;
    form.texts[QStringLiteral("HomeFolder")] = QStringLiteral("c:\\tavrel");
    form.texts[QStringLiteral("TextFolder")] = QStringLiteral("c:\\tavrel\\textdata");
    form.texts[QStringLiteral("TextStartDate")] = QStringLiteral("20250113");
    form.texts[QStringLiteral("SakkyuDate")] = QStringLiteral("3");
    form.NowDate = QStringLiteral("20250116");
    // What an earlier run showed must not stay beside the new close either.
    for (int row = 1; row <= 10; ++row)
        for (int col = 2; col <= 4; ++col)
            form.setCell(QStringLiteral("AddTextGrid"), col, row, QStringLiteral("old"));
    for (int row : checked)
        form.checked.insert(row);

    GetTextData();

    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.texts().join(QLatin1Char('|'))));
    for (auto it = grid.cbegin(); it != grid.cend(); ++it)
        QCOMPARE(form.textTableRow(it.key()), it.value());
}

QTEST_GUILESS_MAIN(TestTextRun)
#include "tst_textrun.moc"
