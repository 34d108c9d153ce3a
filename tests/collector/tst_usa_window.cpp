// The whole US stock run through the real window's button against the local
// server: the files, the US table, the prompt line and the box at the end,
// and the runs the button refuses. The run through the plain form is
// tests/collector/tst_usa.cpp.
#include "ChartDef.h"
#include "GetData.h"
#include "RecordingShell.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "TextGrid.h"
#include "UsaFixtures.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryFile>
#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// The window with every prompt line it showed.
class RecordingWindow : public TGetDataForm
{
public:
    using TGetDataForm::TGetDataForm;
    void ShowPrompt(const QString &msg, int SleepTime, TColor MsgColor) override
    {
        prompts << msg;
        colors << MsgColor;
        TGetDataForm::ShowPrompt(msg, SleepTime, MsgColor);
    }
    QStringList prompts;
    QList<TColor> colors;
};

} // namespace

class TestUsaWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void wholeListThroughTheButton();
    void oneSymbolByName_data();
    void oneSymbolByName();
    void noHomeFolder();

private:
    TestServer m_server;
    QTemporaryFile m_sites;
};

void TestUsaWindow::initTestCase()
{
    QVERIFY(m_server.isRunning());
    QVERIFY(useSitesFile(m_sites, "[sites]\nYahooFinance=" + m_server.url(QString()).toUtf8() + "\n"));
    serveUsaHistory(m_server);
}

void TestUsaWindow::cleanupTestCase()
{
    qunsetenv("HARVEX_SITES");
    qunsetenv("HARVEX_TODAY");
    Sites::reload();
}

void TestUsaWindow::init()
{
    Para = ParameterType();
    // A Tuesday: yesterday is Monday 3 February, the weekend before it is
    // missing from the pages.
    qputenv("HARVEX_TODAY", "2025-02-04");
}

void TestUsaWindow::wholeListThroughTheButton()
{
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    makeUsaHome(prefix,
             {QStringLiteral("AAPL,Apple Inc."), QStringLiteral("MSFT,Microsoft"), u8("^DJI,ダウ平均"),
              QStringLiteral("GONE,Delisted"), QStringLiteral("CUT,Broken page")},
             5);
    RecordingWindow form({QStringLiteral("newtest")});
    ui.shown.clear(); // start-up's own messages (no stock list here)
    ui.beeps = 0;
    QCOMPARE(form.text(QStringLiteral("UsaStartDate")), QStringLiteral("20250128"));
    form.findChild<QLineEdit *>(QStringLiteral("meigaraname"))->setText(QStringLiteral("all"));
    // What an earlier run showed must not stay beside the new close.
    for (int row = 1; row <= 5; ++row)
        for (int col = 3; col <= 5; ++col)
            form.setCell(kUsaGrid, col, row, QStringLiteral("old"));
    form.prompts.clear();

    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("DoGetUsaData")), Qt::LeftButton);
    QVERIFY(form.waitForRun());

    // One box once the run has ended names what failed, grouped by reason,
    // then the remarks: ^DJI.csv still lacks 29 January, which a day count
    // of 5 did not reach back to.
    QCOMPARE(ui.texts(), QStringList{u8("失敗した項目があります（更新 3・失敗 2・要確認 1）。\n\n"
                                        "HTTP 404（1件）\n　GONE\n接続が切れました（1件）\n　CUT\n\n"
                                        "要確認 ^DJI: 欠損 1 営業日: 250129")});
    QVERIFY(!form.RunF);
    QCOMPARE(usaFile(prefix, QStringLiteral("AAPL")), fileBytes(withHeader(QStringLiteral("AAPL.csv"), kAaplRows)));
    QCOMPARE(usaFile(prefix, QStringLiteral("MSFT")), fileBytes(withHeader(QStringLiteral("MSFT.csv"), kMsftRows)));
    QCOMPARE(usaFile(prefix, QStringLiteral("^DJI")), fileBytes(withHeader(QStringLiteral("^DJI.csv"), kDjiOld + kDjiNew)));
    // The start date is read again from the index file, for the next run.
    QCOMPARE(form.text(QStringLiteral("UsaStartDate")), QStringLiteral("20250203"));
    QCOMPARE(usaFile(prefix, QStringLiteral("GONE")), QByteArray("<missing>"));
    QCOMPARE(usaFile(prefix, QStringLiteral("CUT")), QByteArray("<missing>"));

    QCOMPARE(usaTableRow(form, 1), (QStringList{"AAPL", " 228.01", "  -7.99", " -3.39"}));
    QCOMPARE(usaTableRow(form, 2), (QStringList{"MSFT", " 410.92", "  -4.14", " -1.00"}));
    QCOMPARE(usaTableRow(form, 3), (QStringList{"^DJI", "44421.91", "-122.75", " -0.28"}));
    // A page that failed shows no figures, neither 0.00 nor an earlier run's.
    QCOMPARE(usaTableRow(form, 4), (QStringList{"GONE", "", "", ""}));
    QCOMPARE(usaTableRow(form, 5), (QStringList{"CUT", "", "", ""}));
    const QStringList states{u8("更新 3行"), u8("更新 3行"), u8("更新 3行（要確認）"), u8("失敗: HTTP 404"),
                             u8("失敗: 接続が切れました")};
    for (int row = 1; row <= 5; ++row)
        QCOMPARE(form.cell(kUsaGrid, kUsaGridStateColumn, row), states[row - 1]);
    // The selection went with the run and ended past the last symbol.
    QCOMPARE(form.findChild<StringGrid *>(kUsaGrid)->currentRow(), 6);

    QVERIFY(form.prompts.contains(QStringLiteral("1/5  AAPL  250203")));
    QVERIFY(form.prompts.contains(QStringLiteral("3/5  ^DJI  250130")));
    QVERIFY(form.prompts.contains(u8("Load Error： CUT")));
    QCOMPARE(form.prompts.mid(form.prompts.size() - 2),
             (QStringList{u8("米国株取得　終了"), u8("米国株データ取得 終り　更新 3・失敗 2・要確認 1")}));
    QCOMPARE(form.colors.last(), clRed);
    QCOMPARE(form.text(QStringLiteral("Prompt")), u8("米国株データ取得 終り　更新 3・失敗 2・要確認 1"));
    // No "音1.wav" beside the test program: the warning beep instead.
    QCOMPARE(ui.beeps, 1);
}

void TestUsaWindow::oneSymbolByName_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<QString>("message");
    QTest::newRow("symbol in another letter case") << "msft" << "";
    QTest::newRow("symbol the list lacks") << "IBM" << u8("Ticker Symbol「IBM」は Usa.Lst にありません。");
    QTest::newRow("no symbol") << "" << u8("Ticker Symbolを指定してください（全銘柄は All）。");
}

// The box asks for a ticker symbol: the entry with that symbol is fetched,
// not the first of the list, and a symbol the list lacks fetches nothing.
void TestUsaWindow::oneSymbolByName()
{
    QFETCH(QString, wanted);
    QFETCH(QString, message);
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    makeUsaHome(prefix, {QStringLiteral("AAPL,Apple Inc."), QStringLiteral("MSFT,Microsoft")}, 5);
    RecordingWindow form(QStringList{});
    ui.shown.clear();
    form.findChild<QLineEdit *>(QStringLiteral("meigaraname"))->setText(wanted);
    const int aapl = m_server.hits(QStringLiteral("/quote/AAPL/history"));
    const int msft = m_server.hits(QStringLiteral("/quote/MSFT/history"));

    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("DoGetUsaData")), Qt::LeftButton);
    QVERIFY(form.waitForRun());

    QCOMPARE(m_server.hits(QStringLiteral("/quote/AAPL/history")), aapl);
    if (message.isEmpty()) {
        QVERIFY(ui.shown.isEmpty());
        QCOMPARE(m_server.hits(QStringLiteral("/quote/MSFT/history")), msft + 1);
        QCOMPARE(usaFile(prefix, QStringLiteral("MSFT")), fileBytes(withHeader(QStringLiteral("MSFT.csv"), kMsftRows)));
        QCOMPARE(usaTableRow(form, 2), (QStringList{"MSFT", " 410.92", "  -4.14", " -1.00"}));
        QCOMPARE(form.findChild<StringGrid *>(kUsaGrid)->currentRow(), 2);
        QVERIFY(form.prompts.contains(u8("米国株取得　終了")));
    } else {
        QCOMPARE(ui.texts(), QStringList{message});
        QCOMPARE(m_server.hits(QStringLiteral("/quote/MSFT/history")), msft);
        QCOMPARE(usaFile(prefix, QStringLiteral("MSFT")), QByteArray("<missing>"));
        QVERIFY(!form.prompts.contains(u8("米国株取得　終了")));
    }
    // A refused run does not end as a run.
    QCOMPARE(form.text(QStringLiteral("Prompt")), message.isEmpty() ? u8("米国株データ取得 終り　更新 1") : QString());
}

void TestUsaWindow::noHomeFolder()
{
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    makeUsaHome(prefix, {QStringLiteral("AAPL,Apple Inc.")}, 5);
    RecordingWindow form(QStringList{});
    form.setText(QStringLiteral("HomeFolder"), QString());
    ui.shown.clear();
    const int hits = m_server.hits(QStringLiteral("/quote/AAPL/history"));
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("DoGetUsaData")), Qt::LeftButton);
    QVERIFY(form.waitForRun());
    QCOMPARE(ui.texts(), QStringList{u8("ホームフォルダーの設定がありません。")});
    QCOMPARE(m_server.hits(QStringLiteral("/quote/AAPL/history")), hits);
    QVERIFY(!form.RunF);
}

QTEST_MAIN(TestUsaWindow)
#include "tst_usa_window.moc"
