// The IPO and ETF code lists, built through the plain form as the buttons
// and the run without a window build them, from pages saved under
// C:\ダウンロード\temp: the lines written, the confirmation, the labels, and
// what happens when the page, the answer or the folder is not there. The
// buttons of the real window are tests/collector/tst_getipo_window.cpp.
#include "ChartDef.h"
#include "CollectorForm.h"
#include "FakeForm.h"
#include "Fixtures.h"
#include "GetIPO.h"
#include "IpoFixtures.h"
#include "Outcome.h"
#include "RecordingShell.h"
#include "ScriptedUi.h"
#include "TempPrefix.h"
#include "platform/Ansi.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// The two lists.
enum class List { Ipo, Etf };

struct Session {
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    FakeForm form;

    explicit Session(bool withIpoFolder = true)
    {
        put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")), Platform::joinLinesCrLf({QStringLiteral("[directory]")}));
        if (withIpoFolder)
            QDir().mkpath(prefix.onC(QStringLiteral("tavrel/IPO")));
    }
    // Builds a list as its button and the run without a window build it.
    void build(List list)
    {
        const bool ipo = list == List::Ipo;
        const QString run = ipo ? u8("IPO銘柄リスト作成") : u8("ETF銘柄リスト作成");
        form.beginRun();
        CollectRun(
            form, run, false, [ipo] { ipo ? DoGetIPOData() : DoGetETFData(); }, {run + u8(" 終り"), 0, false});
    }
    QString label(const char *name) const { return form.texts.value(QString::fromLatin1(name)); }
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

Q_DECLARE_METATYPE(List)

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
    QTest::addColumn<List>("built");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("IPO") << List::Ipo << "IPOPrompt" << kIpoPage << "ipo/ipo-schedule.html" << "IPOCode.txt" << kIpoLines;
    QTest::newRow("ETF") << List::Etf << "ETFPrompt" << kEtfPage << "ipo/etf-list.html" << "ETFCode.txt" << kEtfLines;
}

// Built twice: the second build writes the list anew instead of adding to it.
void TestGetIPO::listsFromSavedPages()
{
    QFETCH(List, built);
    QFETCH(QString, label);
    QFETCH(QString, page);
    QFETCH(QString, fixtureName);
    QFETCH(QString, list);
    QFETCH(QStringList, lines);
    Session s;
    put(s.prefix.onC(page), fixture(fixtureName));
    for (int run = 0; run < 2; ++run) {
        s.build(built);
        QCOMPARE(s.list(qPrintable(list)), Platform::joinLinesCrLf(lines));
    }
    // The ETF page has a row without its date: it is left out and named in
    // the build's account (the window shows it in a box once the build has
    // ended). Each build asked its question.
    const QString failures = s.form.report().failureLines().join(QLatin1Char('|'));
    if (built == List::Etf)
        QVERIFY2(failures.contains(u8("不正な行 2092 日付「」")), qPrintable(failures));
    else
        QVERIFY2(failures.isEmpty(), qPrintable(failures));
    QCOMPARE(s.ui.shown.size(), 2);
    QCOMPARE(s.ui.shown[0].buttons, Platform::MsgButtons::OkCancel);
    QCOMPARE(s.ui.shown[0].icon, Platform::MsgIcon::Information);
    if (built == List::Ipo)
        QCOMPARE(s.ui.shown[0].text, kIpoQuestion);
    QCOMPARE(s.label(qPrintable(label)), u8("終了"));
    QCOMPARE(s.form.NowDate, QStringLiteral("20250204"));
}

void TestGetIPO::nothingTouchedWithoutPageOrConsent_data()
{
    QTest::addColumn<List>("built");
    QTest::addColumn<bool>("pageSaved");
    QTest::addColumn<QStringList>("shown"); // "%page" stands for the page named as a message names it
    QTest::newRow("IPO page not saved, none picked")
        << List::Ipo << false << QStringList{u8("IPOファイルがありません。%page\r\n日経IPOファイルをC:\\ダウンロード\\tempに保存してください。")};
    QTest::newRow("ETF page not saved, none picked")
        << List::Etf << false << QStringList{u8("ETFファイルがありません。%page\r\nJPX ETFファイルをC:\\ダウンロード\\tempに保存してください。")};
    QTest::newRow("IPO cancelled") << List::Ipo << true << QStringList{kIpoQuestion};
}

void TestGetIPO::nothingTouchedWithoutPageOrConsent()
{
    QFETCH(List, built);
    QFETCH(bool, pageSaved);
    QFETCH(QStringList, shown);
    Session s;
    if (pageSaved)
        put(s.prefix.onC(kIpoPage), fixture(QStringLiteral("ipo/ipo-schedule.html")));
    put(s.prefix.onC(QStringLiteral("tavrel/IPO/IPOCode.txt")), "old list\r\n");
    put(s.prefix.onC(QStringLiteral("tavrel/IPO/ETFCode.txt")), "old list\r\n");
    s.ui.answers << Platform::MsgAnswer::Cancel;
    s.build(built);
    const bool ipo = built == List::Ipo;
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
    s.build(List::Ipo);
    QCOMPARE(s.ui.texts(), QStringList{u8("IPOフォルダー c:\\tavrel\\IPO がありません。")
                                       + s.prefix.shownOnC(QString(), QStringLiteral("tavrel/IPO"))});
    QCOMPARE(s.label("IPOPrompt"), u8("終了"));
    QVERIFY(!QFileInfo::exists(s.prefix.onC(QStringLiteral("tavrel/IPO"))));
}

void TestGetIPO::pageSavedUnderAnotherName_data()
{
    QTest::addColumn<List>("built");
    QTest::addColumn<QString>("saved");  // where the page is: below drive C, or "elsewhere" outside the prefix
    QTest::addColumn<bool>("tempFolder"); // c:\ダウンロード\temp is there
    QTest::addColumn<QString>("opensAt"); // "temp", "downloads" (the user's download folder) or "home"
    QTest::newRow("IPO page in the browser's folder") << List::Ipo << "Users/me/Downloads/ipo (1).html" << true << "temp";
    QTest::newRow("ETF page outside the drives, no temp folder") << List::Etf << "elsewhere" << false << "downloads";
    QTest::newRow("neither folder there") << List::Ipo << "x.htm" << false << "home";
}

// A page saved under another name or elsewhere is picked in a file dialog,
// which proposes the expected name in the folder where the page belongs (or
// the user's download folder while that one is missing); the list is made
// from the page picked, without asking again.
void TestGetIPO::pageSavedUnderAnotherName()
{
    QFETCH(List, built);
    QFETCH(QString, saved);
    QFETCH(bool, tempFolder);
    QFETCH(QString, opensAt);
#ifdef Q_OS_WIN
    if (opensAt != QLatin1String("temp"))
        QSKIP("the user's download folder is a known folder of Windows, which a test can neither move nor take away");
#endif
    const bool ipo = built == List::Ipo;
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
    s.build(built);

    QCOMPARE(s.ui.pickRequests.size(), 1);
    const ScriptedUi::Pick &asked = s.ui.pickRequests.first();
    QCOMPARE(asked.title, ipo ? u8("保存した日経のIPOスケジュールのページを選択") : u8("保存したJPXのETF銘柄一覧のページを選択"));
    QCOMPARE(asked.fileName, QFileInfo(ipo ? kIpoPage : kEtfPage).fileName());
    QVERIFY2(asked.filter.startsWith(u8("Webページ(*.html,*.htm)|*.html;*.htm")), qPrintable(asked.filter));
    const QString folder = opensAt == QLatin1String("temp")
        ? QFileInfo(s.prefix.onC(u8("ダウンロード/temp"))).canonicalFilePath()
        : opensAt == QLatin1String("downloads") ? downloads : QDir::homePath();
    // The dialog may be given the folder in the system's own separators.
    QCOMPARE(QDir::fromNativeSeparators(asked.folder), folder);
    QCOMPARE(s.list(ipo ? "IPOCode.txt" : "ETFCode.txt"), Platform::joinLinesCrLf(ipo ? kIpoLines : kEtfLines));
    // No question after the pick; the ETF page's dateless row is named in
    // the build's account.
    QVERIFY2(s.ui.shown.isEmpty(), qPrintable(s.ui.texts().join(QLatin1Char('|'))));
    const QString failures = s.form.report().failureLines().join(QLatin1Char('|'));
    QVERIFY2(ipo ? failures.isEmpty() : failures.contains(u8("不正な行 2092 日付「」")), qPrintable(failures));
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
    s.build(List::Ipo);
    const QString second = u8("1002,20250102,11,100,N1002");
    QCOMPARE(s.list("IPOCode.txt"), Platform::joinLinesCrLf(line.isEmpty() ? QStringList{second} : QStringList{line, second}));
    const Outcome::Report &report = s.form.report();
    QCOMPARE(report.failureLines(),
             line.isEmpty() ? QStringList{u8("失敗 IPOCode.txt: 不正な行 1001 日付「") + QString::fromUtf8(cell) + u8("」（書き込み済み: c:\\tavrel\\IPO\\IPOCode.txt）")}
                            : QStringList());
}

void TestGetIPO::pageWithoutItsTable()
{
    Session s;
    put(s.prefix.onC(kEtfPage), "<html><body>メンテナンス中</body></html>");
    put(s.prefix.onC(QStringLiteral("tavrel/IPO/ETFCode.txt")), "old list\r\n");
    s.build(List::Etf);
    // A page that is not the list leaves the old list as it was.
    QCOMPARE(s.list("ETFCode.txt"), QByteArray("old list\r\n"));
    QCOMPARE(s.label("ETFPrompt"), u8("終了"));
}

void TestGetIPO::onlyTheFirstHundredRows()
{
    Session s;
    put(s.prefix.onC(kIpoPage), longIpoPage(105));
    s.build(List::Ipo);
    const QList<QByteArray> lines = s.list("IPOCode.txt").split('\n');
    QCOMPARE(lines.size(), 101); // 100 lines, each ended by CR LF
    QCOMPARE(lines[0], QByteArray("1001,20250101,11,100,N1001\r"));
    QCOMPARE(lines[99], QByteArray("1100,20250116,11,100,N1100\r"));
}

QTEST_GUILESS_MAIN(TestGetIPO)
#include "tst_getipo.moc"
