// The IPO and ETF code lists, built with the real buttons from pages saved
// under C:\ダウンロード\temp: the lines written, the confirmation, the
// labels, and what happens when the page, the answer or the folder is not
// there.
#include "ChartDef.h"
#include "Fixtures.h"
#include "GetData.h"
#include "GetIPO.h"
#include "Outcome.h"
#include "RecordingShell.h"
#include "ScriptedUi.h"
#include "TempPrefix.h"
#include "platform/Ansi.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

const QString kIpoPage = u8("ダウンロード/temp/IPOスケジュール　_企業業績・財務　_マーケット　_日経電子版.html");
const QString kEtfPage = u8("ダウンロード/temp/銘柄一覧（ETF） _ 日本取引所グループ.html");
// The same pages as Windows paths, as the messages name them.
const QString kIpoWinPage = u8("C:\\ダウンロード\\temp\\IPOスケジュール　_企業業績・財務　_マーケット　_日経電子版.html");
const QString kEtfWinPage = u8("C:\\ダウンロード\\temp\\銘柄一覧（ETF） _ 日本取引所グループ.html");
const QString kIpoQuestion =
    u8("C:\\ダウンロード\\temp\\IPOスケジュール　_企業業績・財務　_マーケット　_日経電子版.htmlからIPO銘柄を追加します。\r\nいいですか？");

const QStringList kIpoLines{u8("5588,20250305,4,100,ファーストアカウンティング"), u8("9235,20251220,8,100,株式会社テスト、 Inc."),
                            u8("7777,20250203,11,100,北海道テスト"),           u8("3500,20250428,11,100,九州テスト"),
                            u8("4400,20250601,0,100,新市場テスト"),           u8("2525,20250707,3,100,ジャスダックテスト"),
                            u8("1111,20250808,1,100,大阪テスト")};
const QStringList kEtfLines{u8("2090,20250120,0,1,ＮＥＸＴ ＦＵＮＤＳ テスト連動型上場投信"), u8("2091,20250121,0,1,iシェアーズ テスト ETF"),
                            u8("2094,20250204,0,1,テスト ＥＴＦ、 為替ヘッジあり")};

struct Session {
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    std::unique_ptr<TGetDataForm> form;

    explicit Session(bool withIpoFolder = true)
    {
        put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")), Platform::joinLinesCrLf({QStringLiteral("[directory]")}));
        if (withIpoFolder)
            QDir().mkpath(prefix.onC(QStringLiteral("tavrel/IPO")));
        form = std::make_unique<TGetDataForm>(QStringList{QStringLiteral("newtest")});
        ui.shown.clear();
        ui.beeps = 0;
    }
    void press(const char *button) const
    {
        QTest::mouseClick(form->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
    }
    // Clicks and waits for the build the click began to end.
    void click(const char *button) const
    {
        press(button);
        QVERIFY(form->waitForRun());
    }
    QString label(const char *name) const { return form->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    QByteArray list(const char *name) const { return hostBytes(prefix.onC(QStringLiteral("tavrel/IPO/") + QLatin1String(name))); }
};

// An IPO page of `rows` plain rows, codes 1001 onwards.
QByteArray longIpoPage(int rows)
{
    QByteArray page = "<table><tr><th class=\"td4\">主な上場場所</th></tr>\n";
    for (int i = 0; i < rows; ++i) {
        const QByteArray code = QByteArray::number(1001 + i);
        page += "<tr><th>1/" + QByteArray::number(i % 28 + 1) + "</th><td><a href=\"/?scode=" + code + "\">" + code
            + "</a></td><td><a href=\"/?scode=" + code + "\">N" + code + "</a></td><td>x</td><td>1</td><td>福岡</td></tr>\n";
    }
    return page + "</table>";
}

} // namespace

class TestGetIPO : public QObject
{
    Q_OBJECT

private slots:
    void init() { qputenv("HARVEX_TODAY", "2025-02-04"); }
    void cleanup() { qunsetenv("HARVEX_TODAY"); }
    void delSP_data();
    void delSP();
    void listsFromSavedPages_data();
    void listsFromSavedPages();
    void nothingTouchedWithoutPageOrConsent_data();
    void nothingTouchedWithoutPageOrConsent();
    void pageSavedUnderAnotherName_data();
    void pageSavedUnderAnotherName();
    void missingIpoFolder();
    void pageWithoutItsTable();
    void rowDates_data();
    void rowDates();
    void onlyTheFirstHundredRows();
    void clickDuringABuildStartsNothing();
};

void TestGetIPO::delSP_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("blanks around") << " 2025/02/04 " << "2025/02/04";
    QTest::newRow("CR LF inside keeps the line feed") << "a\r\nb" << "a\nb";
    QTest::newRow("only the first CR LF loses its CR") << "a\r\nb\r\nc" << "a\nb\r\nc";
    QTest::newRow("line end at the end") << "東証１部\r\n" << u8("東証１部");
    QTest::newRow("tabs and line feeds around") << "\t\nname\n\t" << "name";
}

void TestGetIPO::delSP()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(DelSP(in), out);
}

void TestGetIPO::listsFromSavedPages_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("IPO") << "DoIPOBtn" << "IPOPrompt" << kIpoPage << "ipo/ipo-schedule.html" << "IPOCode.txt" << kIpoLines;
    QTest::newRow("ETF") << "DoETFBtn" << "ETFPrompt" << kEtfPage << "ipo/etf-list.html" << "ETFCode.txt" << kEtfLines;
}

// Built twice: the second build writes the list anew instead of adding to it.
void TestGetIPO::listsFromSavedPages()
{
    QFETCH(QString, button);
    QFETCH(QString, label);
    QFETCH(QString, page);
    QFETCH(QString, fixtureName);
    QFETCH(QString, list);
    QFETCH(QStringList, lines);
    Session s;
    put(s.prefix.onC(page), fixture(fixtureName));
    for (int run = 0; run < 2; ++run) {
        s.click(qPrintable(button));
        QCOMPARE(s.list(qPrintable(list)), Platform::joinLinesCrLf(lines));
    }
    // The ETF page has a row without its date: it is left out and named,
    // in a box once each build has ended.
    const bool rowRefused = button == QLatin1String("DoETFBtn");
    QCOMPARE(s.ui.shown.size(), rowRefused ? 4 : 2);
    if (rowRefused)
        QVERIFY2(s.ui.shown[1].text.contains(u8("不正な行 2092 日付「」")), qPrintable(s.ui.shown[1].text));
    QCOMPARE(s.ui.shown[0].buttons, Platform::MsgButtons::OkCancel);
    QCOMPARE(s.ui.shown[0].icon, Platform::MsgIcon::Information);
    if (button == QLatin1String("DoIPOBtn"))
        QCOMPARE(s.ui.shown[0].text, kIpoQuestion);
    QCOMPARE(s.label(qPrintable(label)), u8("終了"));
    QCOMPARE(s.form->NowDate, QStringLiteral("20250204"));
}

void TestGetIPO::nothingTouchedWithoutPageOrConsent_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("pageSaved");
    QTest::addColumn<QStringList>("shown"); // "%page" stands for the page named as a message names it
    QTest::newRow("IPO page not saved, none picked")
        << "DoIPOBtn" << false << QStringList{u8("IPOファイルがありません。%page\r\n日経IPOファイルをC:\\ダウンロード\\tempに保存してください。")};
    QTest::newRow("ETF page not saved, none picked")
        << "DoETFBtn" << false << QStringList{u8("ETFファイルがありません。%page\r\nJPX ETFファイルをC:\\ダウンロード\\tempに保存してください。")};
    QTest::newRow("IPO cancelled") << "DoIPOBtn" << true << QStringList{kIpoQuestion};
}

void TestGetIPO::nothingTouchedWithoutPageOrConsent()
{
    QFETCH(QString, button);
    QFETCH(bool, pageSaved);
    QFETCH(QStringList, shown);
    Session s;
    if (pageSaved)
        put(s.prefix.onC(kIpoPage), fixture(QStringLiteral("ipo/ipo-schedule.html")));
    put(s.prefix.onC(QStringLiteral("tavrel/IPO/IPOCode.txt")), "old list\r\n");
    put(s.prefix.onC(QStringLiteral("tavrel/IPO/ETFCode.txt")), "old list\r\n");
    s.ui.answers << Platform::MsgAnswer::Cancel;
    s.click(qPrintable(button));
    const bool ipo = button == QLatin1String("DoIPOBtn");
    const QString page = s.prefix.shownOnC(ipo ? kIpoWinPage : kEtfWinPage, ipo ? kIpoPage : kEtfPage);
    shown.replaceInStrings(QStringLiteral("%page"), page);
    QCOMPARE(s.ui.texts(), shown);
    // A missing page was asked for in a file dialog, which was cancelled.
    QCOMPARE(s.ui.pickRequests.size(), pageSaved ? 0 : 1);
    QCOMPARE(s.list("IPOCode.txt"), QByteArray("old list\r\n"));
    QCOMPARE(s.list("ETFCode.txt"), QByteArray("old list\r\n"));
}

// The folder is Tavrel's; without it the build does not start, and a box
// names the folder.
void TestGetIPO::missingIpoFolder()
{
    Session s(false);
    put(s.prefix.onC(kIpoPage), fixture(QStringLiteral("ipo/ipo-schedule.html")));
    s.click("DoIPOBtn");
    QCOMPARE(s.ui.texts(), QStringList{u8("IPOフォルダー c:\\tavrel\\IPO がありません。")
                                       + s.prefix.shownOnC(QString(), QStringLiteral("tavrel/IPO"))});
    QCOMPARE(s.label("IPOPrompt"), u8("終了"));
    QVERIFY(!QFileInfo::exists(s.prefix.onC(QStringLiteral("tavrel/IPO"))));
}

void TestGetIPO::pageSavedUnderAnotherName_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("saved");  // where the page is: below drive C, or "elsewhere" outside the prefix
    QTest::addColumn<bool>("tempFolder"); // c:\ダウンロード\temp is there
    QTest::addColumn<QString>("opensAt"); // "temp", "downloads" (the user's download folder) or "home"
    QTest::newRow("IPO page in the browser's folder") << "DoIPOBtn" << "Users/me/Downloads/ipo (1).html" << true << "temp";
    QTest::newRow("ETF page outside the drives, no temp folder") << "DoETFBtn" << "elsewhere" << false << "downloads";
    QTest::newRow("neither folder there") << "DoIPOBtn" << "x.htm" << false << "home";
}

// A page saved under another name or elsewhere is picked in a file dialog,
// which proposes the expected name in the folder where the page belongs (or
// the user's download folder while that one is missing); the list is made
// from the page picked, without asking again.
void TestGetIPO::pageSavedUnderAnotherName()
{
    QFETCH(QString, button);
    QFETCH(QString, saved);
    QFETCH(bool, tempFolder);
    QFETCH(QString, opensAt);
    const bool ipo = button == QLatin1String("DoIPOBtn");
    Session s;
    // The user's download folder, as the desktop names it in the prefix's
    // own configuration folder, in a folder of the test's own; "home"
    // leaves it unmade.
    QTemporaryDir elsewhere;
    const QString downloads = elsewhere.path() + QStringLiteral("/ダウンロード先");
    put(s.prefix.configHome() + QStringLiteral("/user-dirs.dirs"), "XDG_DOWNLOAD_DIR=\"" + downloads.toUtf8() + "\"\n");
    if (opensAt != QLatin1String("home"))
        QVERIFY(QDir().mkpath(downloads));
    s.prefix.addRootDrive();
    if (tempFolder)
        QVERIFY(QDir().mkpath(s.prefix.onC(u8("ダウンロード/temp"))));
    const QString page = saved == QLatin1String("elsewhere") ? elsewhere.path() + QStringLiteral("/list.html") : s.prefix.onC(saved);
    put(page, fixture(ipo ? QStringLiteral("ipo/ipo-schedule.html") : QStringLiteral("ipo/etf-list.html")));
    s.ui.picks << page;
    s.click(qPrintable(button));

    QCOMPARE(s.ui.pickRequests.size(), 1);
    const ScriptedUi::Pick &asked = s.ui.pickRequests.first();
    QCOMPARE(asked.title, ipo ? u8("保存した日経のIPOスケジュールのページを選択") : u8("保存したJPXのETF銘柄一覧のページを選択"));
    QCOMPARE(asked.fileName, QFileInfo(ipo ? kIpoPage : kEtfPage).fileName());
    QVERIFY2(asked.filter.startsWith(u8("Webページ(*.html,*.htm)|*.html;*.htm")), qPrintable(asked.filter));
    const QString folder = opensAt == QLatin1String("temp")
        ? QFileInfo(s.prefix.driveC()).canonicalFilePath() + u8("/ダウンロード/temp")
        : opensAt == QLatin1String("downloads") ? downloads : QDir::homePath();
    QCOMPARE(asked.folder, folder);
    QCOMPARE(s.list(ipo ? "IPOCode.txt" : "ETFCode.txt"), Platform::joinLinesCrLf(ipo ? kIpoLines : kEtfLines));
    // No question after the pick; the ETF page's dateless row is named.
    QCOMPARE(s.ui.shown.size(), ipo ? 0 : 1);
}

void TestGetIPO::rowDates_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QString>("line"); // empty: the row is left out and named

    QTest::newRow("month and day") << QByteArray("3/5") << u8("1001,20250305,11,100,N1001");
    QTest::newRow("full date, one-digit parts") << QByteArray("2024/3/5") << u8("1001,20240305,11,100,N1001");
    QTest::newRow("not decided yet") << QByteArray("未定") << QString();
    QTest::newRow("month only") << QByteArray("3/") << QString();
    QTest::newRow("no such day") << QByteArray("2/30") << QString();
}

// A row's date is read whole or not at all: a row without a whole date is
// left out and named, never written with a made-up day; the other rows are
// written.
void TestGetIPO::rowDates()
{
    QFETCH(QByteArray, cell);
    QFETCH(QString, line);
    Session s;
    QByteArray page = longIpoPage(2);
    page.replace("<th>1/1</th>", "<th>" + cell + "</th>");
    put(s.prefix.onC(kIpoPage), page);
    s.click("DoIPOBtn");
    const QString second = u8("1002,20250102,11,100,N1002");
    QCOMPARE(s.list("IPOCode.txt"), Platform::joinLinesCrLf(line.isEmpty() ? QStringList{second} : QStringList{line, second}));
    const Outcome::Report &report = s.form->report();
    QCOMPARE(report.failureLines(),
             line.isEmpty() ? QStringList{u8("失敗 IPOCode.txt: 不正な行 1001 日付「") + QString::fromUtf8(cell) + u8("」（書き込み済み: c:\\tavrel\\IPO\\IPOCode.txt）")}
                            : QStringList());
}

void TestGetIPO::pageWithoutItsTable()
{
    Session s;
    put(s.prefix.onC(kEtfPage), "<html><body>メンテナンス中</body></html>");
    put(s.prefix.onC(QStringLiteral("tavrel/IPO/ETFCode.txt")), "old list\r\n");
    s.click("DoETFBtn");
    // A page that is not the list leaves the old list as it was.
    QCOMPARE(s.list("ETFCode.txt"), QByteArray("old list\r\n"));
    QCOMPARE(s.label("ETFPrompt"), u8("終了"));
}

void TestGetIPO::onlyTheFirstHundredRows()
{
    Session s;
    put(s.prefix.onC(kIpoPage), longIpoPage(105));
    s.click("DoIPOBtn");
    const QList<QByteArray> lines = s.list("IPOCode.txt").split('\n');
    QCOMPARE(lines.size(), 101); // 100 lines, each ended by CR LF
    QCOMPARE(lines[0], QByteArray("1001,20250101,11,100,N1001\r"));
    QCOMPARE(lines[99], QByteArray("1100,20250116,11,100,N1100\r"));
}

// The window takes input between rows; a click on either button then must
// not start a second build into the middle of the first.
void TestGetIPO::clickDuringABuildStartsNothing()
{
    Session s;
    put(s.prefix.onC(kIpoPage), fixture(QStringLiteral("ipo/ipo-schedule.html")));
    put(s.prefix.onC(kEtfPage), fixture(QStringLiteral("ipo/etf-list.html")));
    int clicks = 0;
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, [&] {
        if (!ListBuildRunning())
            return;
        ++clicks;
        s.press("DoIPOBtn");
        s.press("DoETFBtn");
    });
    again.start(0);
    s.click("DoIPOBtn");
    again.stop();
    QVERIFY(clicks > 0);
    QCOMPARE(s.ui.texts(), QStringList{kIpoQuestion});
    QCOMPARE(s.list("IPOCode.txt"), Platform::joinLinesCrLf(kIpoLines));
    QCOMPARE(s.list("ETFCode.txt"), QByteArray("<missing>"));
}

QTEST_MAIN(TestGetIPO)
#include "tst_getipo.moc"
