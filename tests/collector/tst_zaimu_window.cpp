// The financial results run through the real window, with every results
// site on the local server and a stock list that mixes companies with
// funds, deleted entries, fund industries and a code of three digits: the
// output files compared byte for byte with hand-written copies under
// tests/fixtures/zaimu/expected/, the boxes, the caption, and the program
// ending after the run when asked. The run through the plain form is
// tests/collector/tst_zaimu.cpp.
#include "ChartDef.h"
#include "Fixtures.h"
#include "GetData.h"
#include "TestServer.h"
#include "ZaimuHome.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

} // namespace

class TestZaimuWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void wholeRun_data();
    void wholeRun();
    void missingResultsFolderAsksOnce();
    void endsProgramWhenAsked_data();
    void endsProgramWhenAsked();

private:
    ZaimuSites m_sites;
    TestServer &m_server = m_sites.server;
};

void TestZaimuWindow::initTestCase()
{
    QVERIFY(m_sites.isReady());
    qputenv("HARVEX_TODAY", "2024-03-02");
}

void TestZaimuWindow::cleanupTestCase() { qunsetenv("HARVEX_TODAY"); }

void TestZaimuWindow::init() { Para = ParameterType(); }

void TestZaimuWindow::wholeRun_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("outName");  // typed into the box
    QTest::addColumn<QString>("usedName"); // as the run leaves it
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("expectedErrors");
    QTest::addColumn<QStringList>("shown");

    // The failed companies are listed once, grouped by reason, in one box
    // when the run has ended.
    QTest::newRow("profiles and results")
        << 0 << "kessan.txt" << "kessan.kak" << "yahoo.kak" << "yahoo-errors.txt"
        << QStringList{u8("失敗した項目があります（更新 2・失敗 4）。\n\n"
                          "目印が見つかりません <!---会社概要-->（1件）\n　1332\n"
                          "接続が切れました（2件）\n　4063\n　6501\n"
                          "目印が見つかりません 連結決算推移（1件）\n　8001")};
    QTest::newRow("consensus") << 1 << "kessan.kak" << "kessan.yos" << "consensus.yos" << ""
                               << QStringList{u8("失敗した項目があります（更新 4・新データなし 1・失敗 1）。\n\n"
                                                 "目印が見つかりません <th class=\"none_left\"></th>（1件）\n　8001")};
    // 8001's Rakuten page comes back empty: no box while the run lasts, the
    // run goes on, and the company is named with the others at the end.
    QTest::newRow("Rakuten") << 2 << "kessan.txt" << "kessan.txt" << "rakuten.txt" << ""
                             << QStringList{u8("失敗した項目があります（更新 3・新データなし 1・失敗 2）。\n\n"
                                               "目印が見つかりません <th class=\"none_left\"></th>（1件）\n　4063\n"
                                               "ページが空です（1件）\n　8001")};
}

void TestZaimuWindow::wholeRun()
{
    QFETCH(int, source);
    QFETCH(QString, outName);
    QFETCH(QString, usedName);
    QFETCH(QString, expected);
    QFETCH(QString, expectedErrors);
    QFETCH(QStringList, shown);

    ZaimuHome home;
    // An old error file is emptied, not appended to.
    put(home.errorFile(), "9999\r\n");
    TGetDataForm form({QStringLiteral("newtest")});
    form.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(2);
    form.findChild<QComboBox *>(QStringLiteral("KessanSourceBox"))->setCurrentIndex(source);
    form.setText(QStringLiteral("KessanoutFile"), outName);
    home.ui.clear();

    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("DoGetKakuteiKessanDataBtn")), Qt::LeftButton);
    QVERIFY(form.waitForRun());

    QCOMPARE(home.ui.texts(), shown);
    QCOMPARE(form.text(QStringLiteral("KessanoutFile")), usedName);
    QCOMPARE(hostBytes(home.gyoseki(usedName)), fixture(QStringLiteral("zaimu/expected/") + expected));
    QCOMPARE(hostBytes(home.errorFile()),
             expectedErrors.isEmpty() ? QByteArray() : fixture(QStringLiteral("zaimu/expected/") + expectedErrors));
    // The boxes show the codes the walk was bounded by: 9999 is not listed,
    // 9433 is the last code not after it.
    QCOMPARE(form.text(QStringLiteral("TeiseiCode1")), QStringLiteral("1301"));
    QCOMPARE(form.text(QStringLiteral("TeiseiCode2")), QStringLiteral("9433"));
    QCOMPARE(form.windowTitle(), QStringLiteral("100%"));
    QVERIFY(endedAsRun({form.text(QStringLiteral("Prompt"))}));
    QCOMPARE(home.ui.beeps, 1);
    QCOMPARE(home.shell.sounds, QStringList{Platform::hostPath(QStringLiteral("c:\\tavrel\\gyoseki\\blackout5.mp3"))});
    QVERIFY(!form.RunF);
}

// The settings name a results folder that is gone while the box names one
// that exists: one box for the whole run, every company fails alike.
void TestZaimuWindow::missingResultsFolderAsksOnce()
{
    ZaimuHome home;
    put(home.prefix.onC(QStringLiteral("tavrel/tavrel.ini")),
        Platform::joinLinesCrLf({QStringLiteral("[directory]"), QStringLiteral("text=c:\\tavrel\\textdata"),
                                 QStringLiteral("gyoseki=c:\\tavrel\\gyoseki-old"), QStringLiteral("[data]"),
                                 QStringLiteral("kessansourcebox=0")}));
    TGetDataForm form({QStringLiteral("newtest")});
    form.setText(QStringLiteral("GyosekiFolder"), QStringLiteral("c:\\tavrel\\gyoseki"));
    form.setText(QStringLiteral("KessanoutFile"), QStringLiteral("k.kak"));
    home.ui.clear();
    const qsizetype asked = m_server.requestedTargets().size();
    form.DoGetKakuteiKessanDataBtnClick();
    QVERIFY(form.waitForRun());

    const QStringList boxes = home.ui.texts();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[0], u8("企業・財務データ・フォルダーが見つかりません。")
                           + home.prefix.shownOnC(QStringLiteral("c:\\tavrel\\gyoseki-old"), QStringLiteral("tavrel/gyoseki-old")));
    // Every company failed alike, and the run says so once it has ended.
    QVERIFY2(boxes[1].contains(u8("企業・財務データ・フォルダーが見つかりません c:\\tavrel\\gyoseki-old（6件）")),
             qPrintable(boxes[1]));
    QCOMPARE(m_server.requestedTargets().size(), asked);
    QCOMPARE(hostBytes(home.gyoseki(QStringLiteral("k.kak"))), QByteArray());
    QCOMPARE(hostBytes(home.errorFile()), QByteArray());
    QCOMPARE(form.windowTitle(), QStringLiteral("100%"));
    QVERIFY(endedAsRun({form.text(QStringLiteral("Prompt"))}));
}

void TestZaimuWindow::endsProgramWhenAsked_data()
{
    QTest::addColumn<QString>("flagButton");
    QTest::addColumn<int>("shutdowns");
    QTest::newRow("end the program") << "TerminateBtn" << 0;
    QTest::newRow("switch off") << "ShutDownBtn" << 1;
}

void TestZaimuWindow::endsProgramWhenAsked()
{
    QFETCH(QString, flagButton);
    QFETCH(int, shutdowns);
    ZaimuHome home;
    auto form = std::make_unique<TGetDataForm>(QStringList{QStringLiteral("newtest")});
    form->setText(QStringLiteral("TeiseiCode1"), QStringLiteral("1301"));
    form->setText(QStringLiteral("TeiseiCode2"), QStringLiteral("1301"));
    QTest::mouseClick(form->findChild<QPushButton *>(flagButton), Qt::LeftButton);
    QTimer::singleShot(0, qApp, [&form] {
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("DoGetKakuteiKessanDataBtn")),
                          Qt::LeftButton);
    });
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); });
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(endedAsRun({form->text(QStringLiteral("Prompt"))}));
    // The settings are not saved; destroying the window switches off.
    form.reset();
    QCOMPARE(home.shell.shutdowns, shutdowns);
}

QTEST_MAIN(TestZaimuWindow)
#include "tst_zaimu_window.moc"
