// What each item of a run comes to, seen from outside: Harvex started
// without a window, as a scheduler starts it, against local sites where one
// item's page fails in each way a site can fail. The item that failed is
// named last on standard output with its reason, its files stay as they
// were, the other items are still collected, and the exit code says so. A
// stop ends a run whose fetch hangs at once, and a site that stops
// answering is given up instead of being waited for item after item. The
// window's stop button is tests/collector/tst_outcomes_window.cpp.
#include "AllSites.h"
#include "ChartDef.h"
#include "Fixtures.h"
#include "HarvexRun.h"
#include "SilentServer.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "TextRunFixtures.h"
#include "ZaimuFixtures.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtTest>

#include <csignal>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

using Run = HarvexRun;

const QString kGolden = QStringLiteral(HARVEX_FIXTURES "/textrun/normal/");
const QString kNikkeiVi = u8("日経平均ボラティリティー・インデックス");
// A site's page while it is being looked after: none of the markers.
const QByteArray kNoMarkerPage = "<html><body>メンテナンス中</body></html>";
const QString kIpoPage = u8("ダウンロード/temp/IPOスケジュール　_企業業績・財務　_マーケット　_日経電子版.html");
const QString kEtfPage = u8("ダウンロード/temp/銘柄一覧（ETF） _ 日本取引所グループ.html");
const QString kIpoWinPage = u8("C:\\ダウンロード\\temp\\IPOスケジュール　_企業業績・財務　_マーケット　_日経電子版.html");
const QString kEtfWinPage = u8("C:\\ダウンロード\\temp\\銘柄一覧（ETF） _ 日本取引所グループ.html");

// The words of the libraries below the collectors: the user never reads
// them, they go to the run log only.
const char *const kLibraryWords[] = {"ENetHTTPClientException", "EDownloadError", "EFCreateError",
                                     "Failed to connect", "Connection refused", "Timeout was reached",
                                     "timed out", "Recv failure", "transfer closed"};

// A base address at which nothing listens.
QString closedSite() { return QStringLiteral("http://127.0.0.1:") + QString::number(TestServer::unusedPort()); }

// A site as a run names it when it gives the site up: host and port.
QString siteName(const QString &base) { return QUrl(base).host() + QLatin1Char(':') + QString::number(QUrl(base).port()); }

// Every entry below drive C that the test made: a file by its bytes, a
// folder or a link by what it is (a link is never read through: it may lead
// to a device).
QMap<QString, QByteArray> driveContents(const TempPrefix &prefix)
{
    QMap<QString, QByteArray> entries;
    const QDir root(prefix.onC(QString()));
    const auto add = [&](const QString &path, const QFileInfo &info) {
        QByteArray what;
        if (info.isSymLink())
            what = "<link to " + info.symLinkTarget().toUtf8() + ">";
        else if (info.isDir())
            what = "<folder>";
        else
            what = hostBytes(path);
        entries.insert(root.relativeFilePath(path), what);
    };
    for (const QString &top : prefix.entriesOnC()) {
        const QString path = root.filePath(top);
        const QFileInfo info(path);
        add(path, info);
        if (info.isSymLink() || !info.isDir())
            continue;
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString below = it.next();
            add(below, it.fileInfo());
        }
    }
    return entries;
}

// The entries made, changed or removed between two looks at a drive.
QStringList changedEntries(const QMap<QString, QByteArray> &before, const QMap<QString, QByteArray> &after)
{
    QStringList changed;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()) || before.value(it.key()) != it.value())
            changed << it.key();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (!after.contains(it.key()))
            changed << it.key();
    changed.sort();
    return changed;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The text of a prompt line of standard output, without its time; empty
// for a line that is not one.
QString promptText(const QString &line)
{
    static const QRegularExpression stamped(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.+)$"));
    return stamped.match(line).captured(1);
}

// What a check of a run's end found wrong, with the end of its output; empty
// when the run's last prompt line is `closing`, followed by exactly the
// `failed` items (each "失敗 <name>: <reason>") after their count.
QString checkEnd(const Run &r, const QString &closing, const QStringList &failed)
{
    const QString shown = QStringLiteral("\n--- stdout ends:\n") + r.lines.mid(r.lines.size() - 8).join(QLatin1Char('\n'))
        + QStringLiteral("\n--- stderr ends:\n") + r.err.right(600);
    const qsizetype tail = failed.isEmpty() ? 0 : failed.size() + 1;
    if (r.lines.size() < tail + 1)
        return QStringLiteral("too few lines") + shown;
    if (!failed.isEmpty()) {
        if (r.lines.mid(r.lines.size() - failed.size()) != failed)
            return QStringLiteral("failed items differ") + shown;
        if (r.lines.at(r.lines.size() - tail) != u8("失敗 %1件:").arg(failed.size()))
            return QStringLiteral("no count of failed items") + shown;
    }
    if (promptText(r.lines.at(r.lines.size() - tail - 1)) != closing)
        return QStringLiteral("closing line differs") + shown;
    return QString();
}

// A prompt line that told a failed item's end as anything but a failure
// while the run lasted; empty when there is none.
QString failedShownOtherwise(const Run &r, const QStringList &failed)
{
    for (const QString &f : failed) {
        const QString name = f.mid(3).section(QStringLiteral(": "), 0, 0);
        for (const QString &line : r.lines) {
            const QString text = promptText(line);
            if (text == name + u8("  新データなし") || text.startsWith(name + u8("  更新 ")))
                return line;
        }
    }
    return QString();
}

// The library words the user was shown, if any.
QString libraryWordsIn(const Run &r)
{
    for (const char *word : kLibraryWords)
        if (r.out.contains(QLatin1String(word), Qt::CaseInsensitive) || r.err.contains(QLatin1String(word), Qt::CaseInsensitive))
            return QLatin1String(word);
    return QString();
}

// A Tavrel home for the text run with only `rows` ticked ("0000011000").
void makeTextHome(const TempPrefix &prefix, const char *rows)
{
    makeTextRunHome(prefix);
    put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")),
        Platform::joinLinesCrLf({QStringLiteral("[directory]"), QStringLiteral("text=c:\\tavrel\\textdata"),
                                 QStringLiteral("usa=c:\\tavrel\\usa"), QStringLiteral("[data]"),
                                 QStringLiteral("sakkyudate=3"), QStringLiteral("addtext=") + QLatin1String(rows)}));
}

// A Tavrel home for the US run over `list` (Usa.Lst's bytes), the index
// file's newest row on 28 January 2025.
void makeUsaHome(const TempPrefix &prefix, const QByteArray &list)
{
    put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")),
        Platform::joinLinesCrLf({QStringLiteral("[directory]"), QStringLiteral("text=c:\\tavrel\\textdata"),
                                 QStringLiteral("usa=c:\\tavrel\\usa"), QStringLiteral("[data]"),
                                 QStringLiteral("sakkyudate=5")}));
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
    put(prefix.onC(QStringLiteral("tavrel/Usa.Lst")), list);
    put(prefix.onC(QStringLiteral("tavrel/usa/^DJI.csv")),
        fileBytes(withHeader(QStringLiteral("^DJI.csv"), {"250128,44713.58,44895.07,44607.44,44850.35,512330500"})));
}

// A Tavrel home for the results run: companies 1301 to `last`, results of
// source `source`.
void makeResultsHome(const TempPrefix &prefix, const QString &first, const QString &last, int source = 0)
{
    makeZaimuHome(prefix);
    put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")),
        Platform::joinLinesCrLf({QStringLiteral("[directory]"), QStringLiteral("text=c:\\tavrel\\textdata"),
                                 QStringLiteral("gyoseki=c:\\tavrel\\gyoseki"), QStringLiteral("[data]"),
                                 QStringLiteral("kessansourcebox=") + QString::number(source),
                                 QStringLiteral("kessanteiseicode1=") + first, QStringLiteral("kessanteiseicode2=") + last}));
}

// An earlier run's file of the Nikkei volatility row.
QByteArray oldNikkeiVi()
{
    return fileBytes(withHeader(u8("日経ボラ.csv"), {QStringLiteral("250110,20.00,21.00,19.00,20.50")}));
}

} // namespace

class TestOutcomes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void oneItemFails_data();
    void oneItemFails();
    void refusedRunsTryNothing_data();
    void refusedRunsTryNothing();
    void nothingNewIsNotAFailure();
    void oneTextSiteDown_data();
    void oneTextSiteDown();
    void exchangeRateDays_data();
    void exchangeRateDays();
    void stopWhileAFetchHangs_data();
    void stopWhileAFetchHangs();
    void siteGivenUpAfterTwoItems_data();
    void siteGivenUpAfterTwoItems();
    void logWritesAddressesAsSent();

private:
    // The environment of a scheduled run on `prefix`: the sites of
    // `sites`, a fixed day, no pauses, no display.
    static QProcessEnvironment environment(const TempPrefix &prefix, const QTemporaryFile &sites, const QString &today);
    static Run harvex(const QString &kind, const QProcessEnvironment &env);
    static Run finished(QProcess &p);
};

void TestOutcomes::initTestCase() { QVERIFY(QFileInfo(QStringLiteral(HARVEX_PATH)).isExecutable()); }

void TestOutcomes::cleanupTestCase()
{
    qunsetenv("HARVEX_SITES");
    qunsetenv("HARVEX_TODAY");
    Sites::reload();
}

QProcessEnvironment TestOutcomes::environment(const TempPrefix &prefix, const QTemporaryFile &sites,
                                              const QString &today)
{
    QProcessEnvironment env = prefix.environment();
    for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HARVEX_DIALOGS",
                                "HARVEX_HTTP_TIMEOUT", "HARVEX_CONNECT_TIMEOUT"})
        env.remove(QString::fromLatin1(display));
    env.insert(QStringLiteral("HARVEX_SITES"), sites.fileName());
    env.insert(QStringLiteral("HARVEX_TODAY"), today);
    env.insert(QStringLiteral("HARVEX_PAUSE_SCALE"), QStringLiteral("0"));
    return env;
}

Run TestOutcomes::finished(QProcess &p) { return finishedRun(p); }

Run TestOutcomes::harvex(const QString &kind, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HARVEX_PATH), {QStringLiteral("--run"), kind});
    return finished(p);
}

// ------------------------------------------------------------------ one item fails

void TestOutcomes::oneItemFails_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("fault");      // how the failing item's page or file fails
    QTest::addColumn<int>("asked");          // requests that reached the failing page
    QTest::addColumn<QStringList>("failed"); // the last lines of standard output
    QTest::addColumn<QString>("closing");    // the run's closing line, after its time
    QTest::addColumn<QStringList>("changed"); // below drive C, by the items that did not fail

    // Text: the Nikkei volatility row fails, the Shanghai row after it is
    // collected.
    const QString textEnd = u8("テキストデータ取得 終り　更新 1・失敗 1");
    const QStringList ssec{u8("tavrel/textdata/^SSEC.csv")};
    const auto text = [&](const char *fault, int asked, const QString &reason) {
        QTest::addRow("text, %s", fault) << "text" << fault << asked << QStringList{u8("失敗 ") + kNikkeiVi + u8(": ") + reason}
                                         << textEnd << ssec;
    };
    text("refused", 3, u8("接続できません"));
    text("time-out", 3, u8("時間切れ"));
    text("reset mid-body", 3, u8("接続が切れました"));
    text("404", 1, u8("HTTP 404"));
    text("503", 3, u8("HTTP 503"));
    text("empty page", 1, u8("ページが空です"));
    text("no marker", 1, u8("目印が見つかりません ") + kNikkeiVi);
    text("unwritable file", 1, u8("ファイルに書けません c:\\tavrel\\textdata\\日経ボラ.csv"));

    // US: MSFT, first in the list, fails; AAPL after it is collected.
    const QString usaEnd = u8("米国株データ取得 終り　更新 1・失敗 1");
    const QStringList aapl{QStringLiteral("tavrel/usa/AAPL.csv")};
    const auto usa = [&](const char *fault, int asked, const QString &reason) {
        QTest::addRow("usa, %s", fault) << "usa" << fault << asked << QStringList{u8("失敗 MSFT: ") + reason} << usaEnd
                                        << aapl;
    };
    usa("refused", 3, u8("接続できません"));
    usa("time-out", 3, u8("時間切れ"));
    usa("reset mid-body", 3, u8("接続が切れました"));
    usa("404", 1, u8("HTTP 404"));
    usa("503", 3, u8("HTTP 503"));
    usa("empty page", 1, u8("ページが空です"));
    usa("no marker", 1, u8("目印が見つかりません Pstart(10px)\"><span>"));
    usa("unwritable file", 1, u8("ファイルに書けません c:\\tavrel\\usa\\MSFT.csv"));

    // Results: company 1301's profile page fails, 1332 after it is
    // collected. The results file and the list of companies without a
    // profile are made anew by every run.
    const QString resultsEnd = u8("決算データ取得 終り　更新 1・失敗 1");
    const QStringList results{QStringLiteral("tavrel/gaiyoerror.txt"), QStringLiteral("tavrel/gyoseki/20240302.kak"),
                              QStringLiteral("tavrel/line.txt")};
    const auto company = [&](const char *fault, int asked, const QString &reason) {
        QTest::addRow("results, %s", fault) << "results" << fault << asked << QStringList{u8("失敗 1301: ") + reason}
                                            << resultsEnd << results;
    };
    company("refused", 3, u8("接続できません"));
    company("time-out", 3, u8("時間切れ"));
    company("reset mid-body", 3, u8("接続が切れました"));
    company("404", 1, u8("HTTP 404"));
    company("503", 3, u8("HTTP 503"));
    company("empty page", 1, u8("ページが空です"));
    company("no marker", 1, u8("目印が見つかりません <!---会社概要-->"));
    // A folder has taken the output's name: the run fetches nothing, as no
    // company could be written, and fails as a whole.
    QTest::newRow("results, unwritable file")
        << "results" << "unwritable file" << 0
        << QStringList{u8("失敗 全体: ファイル c:\\tavrel\\gyoseki\\20240302.kak を作成できません。")}
        << u8("決算データ取得 終り　失敗 1") << QStringList{};

    // The code lists read pages saved by hand: only the page and the list
    // file can fail. The old list stays until a new one is whole.
    QTest::newRow("ipo, no marker") << "ipo" << "no marker" << 0
                                    << QStringList{u8("失敗 IPOCode.txt: 目印が見つかりません <th class=\"td4\">主な上場場所</th>")}
                                    << u8("IPO銘柄リスト作成 終り　失敗 1") << QStringList{};
    QTest::newRow("ipo, unwritable file") << "ipo" << "unwritable file" << 0
                                          << QStringList{u8("失敗 IPOCode.txt: ファイルに書けません c:\\tavrel\\IPO\\IPOCode.txt")}
                                          << u8("IPO銘柄リスト作成 終り　失敗 1") << QStringList{};
    QTest::newRow("etf, no marker") << "etf" << "no marker" << 0
                                    << QStringList{u8("失敗 ETFCode.txt: 目印が見つかりません <th>代表者インタビュー</th>")}
                                    << u8("ETF銘柄リスト作成 終り　失敗 1") << QStringList{};
    // The saved ETF page has a row without its date: that row is the first
    // reason the list fails.
    QTest::newRow("etf, unwritable file") << "etf" << "unwritable file" << 0
                                          << QStringList{u8("失敗 ETFCode.txt: 不正な行 2092 日付「」")}
                                          << u8("ETF銘柄リスト作成 終り　失敗 1") << QStringList{};
}

void TestOutcomes::oneItemFails()
{
    QFETCH(QString, run);
    QFETCH(QString, fault);
    QFETCH(int, asked);
    QFETCH(QStringList, failed);
    QFETCH(QString, closing);
    QFETCH(QStringList, changed);

    TempPrefix prefix;
    TestServer server;
    SilentServer silent;
    QVERIFY(prefix.isValid() && server.isRunning() && silent.isRunning());

    // The failing item: the path of its page, the page under its query, and
    // the file it writes (below drive C).
    QString path;
    QString target;
    QString file;
    QString today;
    if (run == QLatin1String("text")) {
        makeTextHome(prefix, "0000011000");
        put(prefix.onC(u8("tavrel/textdata/日経ボラ.csv")), oldNikkeiVi());
        path = QStringLiteral("/nkave/index/profile");
        target = path + QStringLiteral("?idx=nk225vi");
        file = u8("tavrel/textdata/日経ボラ.csv");
        today = QStringLiteral("2025-01-16");
    } else if (run == QLatin1String("usa")) {
        makeUsaHome(prefix, "MSFT,Microsoft\r\nAAPL,Apple Inc.\r\n");
        put(prefix.onC(QStringLiteral("tavrel/usa/MSFT.csv")),
            fileBytes(withHeader(QStringLiteral("MSFT.csv"), {"250128,430.00,440.00,420.00,433.00,30000000"})));
        path = QStringLiteral("/quote/MSFT/history");
        target = path;
        file = QStringLiteral("tavrel/usa/MSFT.csv");
        today = QStringLiteral("2025-02-04");
    } else if (run == QLatin1String("results")) {
        makeResultsHome(prefix, QStringLiteral("1301"), QStringLiteral("1332"));
        path = QStringLiteral("/fundamental/1301");
        target = path;
        file = QStringLiteral("tavrel/gyoseki/20240302.kak");
        today = QStringLiteral("2024-03-02");
    } else {
        const bool ipo = run == QLatin1String("ipo");
        put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")), Platform::joinLinesCrLf({QStringLiteral("[directory]")}));
        file = ipo ? QStringLiteral("tavrel/IPO/IPOCode.txt") : QStringLiteral("tavrel/IPO/ETFCode.txt");
        put(prefix.onC(file), "1000,20250101,0,100,old\r\n");
        put(prefix.onC(ipo ? kIpoPage : kEtfPage),
            fault == QLatin1String("no marker") ? kNoMarkerPage
                                                : fixture(ipo ? QStringLiteral("ipo/ipo-schedule.html")
                                                              : QStringLiteral("ipo/etf-list.html")));
        today = QStringLiteral("2025-02-04");
    }
    if (fault == QLatin1String("unwritable file")) {
        QFile::remove(prefix.onC(file));
        // A folder has taken the file's name. (A full drive has tests of
        // its own, on a drive made small.)
        QVERIFY(QDir().mkpath(prefix.onC(file)));
    }

    // The faults that are routes of their own go first: the first route of
    // a path wins.
    if (fault == QLatin1String("refused"))
        server.redirect(path, closedSite() + QStringLiteral("/gone"));
    else if (fault == QLatin1String("time-out"))
        server.redirect(path, silent.url(QStringLiteral("/slow")));
    else if (fault == QLatin1String("reset mid-body"))
        server.breakOff(path, "<!DOCTYPE html>\n<html><head><title>");
    if (run == QLatin1String("text")) {
        serveTextRunSites(server);
    } else if (run == QLatin1String("usa")) {
        server.serve(QStringLiteral("/quote/AAPL/history"), fixture(QStringLiteral("usa/aapl-history.html")));
        server.serve(QStringLiteral("/quote/MSFT/history"), fixture(QStringLiteral("usa/msft-history.html")));
    } else if (run == QLatin1String("results")) {
        for (const char *code : {"1301", "1332"}) {
            for (const char *kind : {"fundamental", "independent", "consolidate"})
                server.serve(QStringLiteral("/%1/%2").arg(QLatin1String(kind), QLatin1String(code)),
                             fixture(QStringLiteral("zaimu/yahoo/%1-1301.html").arg(QLatin1String(kind))));
        }
    }
    // The faults that are pages replace the good page.
    if (fault == QLatin1String("404"))
        server.serve(target, "<html><body>Not Found</body></html>", "text/html", 404);
    else if (fault == QLatin1String("503"))
        server.serve(target, "<html><body>Service Unavailable</body></html>", "text/html", 503);
    else if (fault == QLatin1String("empty page"))
        server.serve(target, QByteArray(), "text/html; charset=UTF-8");
    else if (fault == QLatin1String("no marker") && !path.isEmpty())
        server.serve(target, kNoMarkerPage, "text/html; charset=UTF-8");

    QTemporaryFile sites;
    QVERIFY(sites.open());
    sites.write(allSitesFile(server.url(QString())));
    sites.flush();
    QProcessEnvironment env = environment(prefix, sites, today);
    if (fault == QLatin1String("time-out")) {
        env.insert(QStringLiteral("HARVEX_HTTP_TIMEOUT"), QStringLiteral("1"));
        env.insert(QStringLiteral("HARVEX_CONNECT_TIMEOUT"), QStringLiteral("1"));
    }
    const QMap<QString, QByteArray> before = driveContents(prefix);

    const Run r = harvex(run, env);

    QCOMPARE(r.exitCode, 1);
    const QString wrongEnd = checkEnd(r, closing, failed);
    QVERIFY2(wrongEnd.isEmpty(), qPrintable(wrongEnd));
    QCOMPARE(libraryWordsIn(r), QString());
    // The failed item's file is as it was; only the other item wrote.
    const QMap<QString, QByteArray> after = driveContents(prefix);
    QCOMPARE(changedEntries(before, after), sorted(changed));
    if (run == QLatin1String("results")) {
        // No line of the failed company in the results file.
        const QByteArray written = after.value(file);
        QVERIFY2(!written.startsWith("1301,") && !written.contains("\n1301,"), written.constData());
    }
    if (!path.isEmpty())
        QCOMPARE(server.hits(path), asked);
    // Only a page that came and lacked its marker is kept for a look; an
    // error page is never read as a page.
    const QStringList kept = QDir(prefix.stateFolder() + QStringLiteral("/pages")).entryList(QDir::Files);
    if (fault == QLatin1String("no marker")) {
        QCOMPARE(kept.size(), 1);
        QCOMPARE(hostBytes(prefix.stateFolder() + QStringLiteral("/pages/") + kept.first()), kNoMarkerPage);
    } else if (run == QLatin1String("etf")) {
        // The saved ETF page has a row without its date: the page is kept
        // for that row.
        QCOMPARE(kept.size(), 1);
    } else {
        QCOMPARE(kept, QStringList());
    }
    const QString shownOtherwise = failedShownOtherwise(r, failed);
    QVERIFY2(shownOtherwise.isEmpty(), qPrintable(shownOtherwise));
}

// ------------------------------------------------------------------ runs that cannot start

void TestOutcomes::refusedRunsTryNothing_data()
{
    QTest::addColumn<QString>("run");
    QTest::addColumn<QString>("home"); // what is wrong with it
    QTest::addColumn<QString>("said"); // on standard error

    QTest::newRow("text, no row ticked") << "text" << "no row ticked" << u8("取得する項目がありません。");
    QTest::newRow("usa, empty symbol list") << "usa" << "empty list" << u8("取得する項目がありません。");
    QTest::newRow("results, no Kigyo.dat") << "results" << "no Kigyo.dat" << u8("業績フォルダーがないか、kigyo.datがありません。");
    QTest::newRow("results, codes the wrong way round") << "results" << "bad range" << u8("指定銘柄コードが不正です。");
    QTest::newRow("results, source 3") << "results" << "source 3" << u8("工事中...");
    // Nobody to pick the page in a dialog: refused, naming the page looked for.
    QTest::newRow("ipo, page not saved") << "ipo" << "no page" << u8("IPOファイルがありません。") + kIpoWinPage;
    QTest::newRow("etf, page not saved") << "etf" << "no page" << u8("ETFファイルがありません。") + kEtfWinPage;
    QTest::newRow("ipo, no IPO folder") << "ipo" << "no folder" << u8("IPOフォルダー c:\\tavrel\\IPO がありません。");
}

// A run that cannot start says why and ends with exit code 2, having asked
// no site and touched no file: a scheduler tells it from a run that failed.
void TestOutcomes::refusedRunsTryNothing()
{
    QFETCH(QString, run);
    QFETCH(QString, home);
    QFETCH(QString, said);
    TempPrefix prefix;
    SilentServer silent;
    QVERIFY(prefix.isValid() && silent.isRunning());
    if (run == QLatin1String("text")) {
        makeTextHome(prefix, "0000000000");
    } else if (run == QLatin1String("usa")) {
        makeUsaHome(prefix, QByteArray());
    } else if (run == QLatin1String("results")) {
        makeResultsHome(prefix, home == QLatin1String("bad range") ? QStringLiteral("5000") : QStringLiteral("1301"),
                        home == QLatin1String("bad range") ? QStringLiteral("4000") : QStringLiteral("1332"),
                        home == QLatin1String("source 3") ? 3 : 0);
        if (home == QLatin1String("no Kigyo.dat"))
            QVERIFY(QFile::remove(prefix.onC(QStringLiteral("tavrel/gyoseki/Kigyo.dat"))));
    } else {
        put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")), Platform::joinLinesCrLf({QStringLiteral("[directory]")}));
        if (home != QLatin1String("no folder"))
            QVERIFY(QDir().mkpath(prefix.onC(QStringLiteral("tavrel/IPO"))));
        if (home != QLatin1String("no page"))
            put(prefix.onC(kIpoPage), fixture(QStringLiteral("ipo/ipo-schedule.html")));
    }
    QTemporaryFile sites;
    QVERIFY(sites.open());
    sites.write(allSitesFile(silent.url(QString())));
    sites.flush();
    QProcessEnvironment env = environment(prefix, sites, QStringLiteral("2025-02-04"));
    env.insert(QStringLiteral("HARVEX_HTTP_TIMEOUT"), QStringLiteral("1"));
    const QMap<QString, QByteArray> before = driveContents(prefix);

    const Run r = harvex(run, env);

    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY2(!r.out.contains(u8(" 終り")) && !r.out.contains(u8("失敗")), qPrintable(r.out));
    QCOMPARE(silent.targets(), QStringList());
    QCOMPARE(changedEntries(before, driveContents(prefix)), QStringList());
}

// A run whose every item was read and found nothing new went through: exit
// code 0, as for one that updated them.
void TestOutcomes::nothingNewIsNotAFailure()
{
    TempPrefix prefix;
    TestServer server;
    QVERIFY(prefix.isValid() && server.isRunning());
    makeUsaHome(prefix, "AAPL,Apple Inc.\r\n");
    server.serve(QStringLiteral("/quote/AAPL/history"), fixture(QStringLiteral("usa/aapl-history.html")));
    QTemporaryFile sites;
    QVERIFY(sites.open());
    sites.write(allSitesFile(server.url(QString())));
    sites.flush();
    const QProcessEnvironment env = environment(prefix, sites, QStringLiteral("2025-02-04"));

    const Run first = harvex(QStringLiteral("usa"), env);
    QCOMPARE(first.exitCode, 0);
    const QString firstEnd = checkEnd(first, u8("米国株データ取得 終り　更新 1"), {});
    QVERIFY2(firstEnd.isEmpty(), qPrintable(firstEnd));
    const QByteArray written = hostBytes(prefix.onC(QStringLiteral("tavrel/usa/AAPL.csv")));

    const Run again = harvex(QStringLiteral("usa"), env);
    QCOMPARE(again.exitCode, 0);
    const QString againEnd = checkEnd(again, u8("米国株データ取得 終り　新データなし 1"), {});
    QVERIFY2(againEnd.isEmpty(), qPrintable(againEnd));
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("tavrel/usa/AAPL.csv"))), written);
    QCOMPARE(server.hits(QStringLiteral("/quote/AAPL/history")), 2);
}

// ------------------------------------------------------------------ one text site down

// The two ways a site is down: nothing listens there, or it takes the
// connection and never answers.
void deadSiteKinds()
{
    QTest::addColumn<bool>("hangs"); // else nothing listens at the site
    QTest::addColumn<QString>("reason");
    QTest::newRow("refused") << false << u8("接続できません");
    QTest::newRow("hangs") << true << u8("時間切れ");
}

void TestOutcomes::oneTextSiteDown_data() { deadSiteKinds(); }

// The daily-price site serves rows 1, 5 and 8: every other row is still
// collected, whole. The exchange-rate row goes on to its other source
// before it fails, and the site is given up once two rows could not reach
// it, so the WTI row does not wait for it again.
void TestOutcomes::oneTextSiteDown()
{
    QFETCH(bool, hangs);
    QFETCH(QString, reason);
    TempPrefix prefix;
    TestServer server;
    SilentServer silent;
    QVERIFY(prefix.isValid() && server.isRunning() && silent.isRunning());
    makeTextRunHome(prefix);
    serveTextRunSites(server);
    const QString kabutan = hangs ? silent.url(QString()) : closedSite();
    QTemporaryFile sites;
    QVERIFY(sites.open());
    sites.write(allSitesFile(server.url(QString()), {{QStringLiteral("Kabutan"), kabutan}}));
    sites.flush();
    QProcessEnvironment env = environment(prefix, sites, QStringLiteral("2025-01-16"));
    env.insert(QStringLiteral("HARVEX_HTTP_TIMEOUT"), QStringLiteral("1"));
    env.insert(QStringLiteral("HARVEX_CONNECT_TIMEOUT"), QStringLiteral("1"));
    const QString textData = prefix.onC(QStringLiteral("tavrel/textdata"));
    const QMap<QString, QByteArray> before = filesIn(textData);

    const Run r = harvex(QStringLiteral("text"), env);

    QCOMPARE(r.exitCode, 1);
    const QStringList failed{u8("失敗 マザーズ指数(株短）: ") + reason,
                             u8("失敗 為替(株短、TFX): ") + reason
                                 + u8("（書き込み済み: c:\\tavrel\\textdata\\EUR_JPY.csv、c:\\tavrel\\textdata\\USD_JPY.csv、"
                                      "c:\\tavrel\\textdata\\ZAR_JPY.csv）"),
                             u8("失敗 WTI(株短): サイトが応答しません ") + siteName(kabutan)};
    const QString wrongEnd = checkEnd(r, u8("テキストデータ取得 終り　更新 7・失敗 3"), failed);
    QVERIFY2(wrongEnd.isEmpty(), qPrintable(wrongEnd));
    QCOMPARE(libraryWordsIn(r), QString());
    // The other rows' files, each as the whole run writes it; the index
    // row's file as it was.
    const QMap<QString, QByteArray> after = filesIn(textData);
    const QStringList others{u8("日経先物.csv"), u8("東証先物.csv"), u8("日経ミニ先物.csv"), u8("日経ボラ.csv"),
                             QStringLiteral("^SSEC.csv"), u8("公益株式.csv"), u8("3倍3分法.csv")};
    const QStringList exchange{QStringLiteral("EUR_JPY.csv"), QStringLiteral("USD_JPY.csv"), QStringLiteral("ZAR_JPY.csv")};
    QCOMPARE(changedEntries(before, after), sorted(others + exchange));
    for (const QString &name : others)
        QVERIFY2(after.value(name) == hostBytes(kGolden + name), qPrintable(name));
    if (hangs) {
        // The site that did not answer for the dollar is not asked for the
        // euro in the same row, nor for WTI after two rows.
        QStringList codes;
        for (const QString &t : silent.targets())
            if (!codes.contains(t.section(QLatin1Char('='), -1)))
                codes << t.section(QLatin1Char('='), -1);
        QCOMPARE(codes, (QStringList{"0012", "0950"}));
    }
    const QString shownOtherwise = failedShownOtherwise(r, failed);
    QVERIFY2(shownOtherwise.isEmpty(), qPrintable(shownOtherwise));
}

// ------------------------------------------------------------------ exchange-rate days

void TestOutcomes::exchangeRateDays_data()
{
    QTest::addColumn<bool>("siteDown");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("closing");
    QTest::addColumn<QStringList>("failed");
    // The Exchange publishes no file for a holiday: a gap, not a failure.
    QTest::newRow("a day answered 404") << false << 0 << u8("テキストデータ取得 終り　更新 1") << QStringList{};
    // The daily prices of the row's other source are written all the same.
    QTest::newRow("site unreachable")
        << true << 1 << u8("テキストデータ取得 終り　失敗 1")
        << QStringList{u8("失敗 為替(株短、TFX): 接続できません（書き込み済み: c:\\tavrel\\textdata\\USD_JPY.csv、"
                          "c:\\tavrel\\textdata\\EUR_JPY.csv）")};
}

void TestOutcomes::exchangeRateDays()
{
    QFETCH(bool, siteDown);
    QFETCH(int, exitCode);
    QFETCH(QString, closing);
    QFETCH(QStringList, failed);
    TempPrefix prefix;
    TestServer server;
    QVERIFY(prefix.isValid() && server.isRunning());
    makeTextHome(prefix, "0000100000");
    serveTextRunSites(server);
    const QString holiday = QStringLiteral("/kawase/document/PRT-010-CSV-003-20250114.CSV");
    server.serve(holiday, "<html><body>Not Found</body></html>", "text/html", 404);
    QTemporaryFile sites;
    QVERIFY(sites.open());
    QMap<QString, QString> elsewhere;
    if (siteDown)
        elsewhere.insert(QStringLiteral("TFX"), closedSite());
    sites.write(allSitesFile(server.url(QString()), elsewhere));
    sites.flush();

    const Run r = harvex(QStringLiteral("text"), environment(prefix, sites, QStringLiteral("2025-01-16")));

    QCOMPARE(r.exitCode, exitCode);
    const QString wrongEnd = checkEnd(r, closing, failed);
    QVERIFY2(wrongEnd.isEmpty(), qPrintable(wrongEnd));
    QCOMPARE(server.hits(holiday), siteDown ? 0 : 1);
    // The days that were there are written.
    QCOMPARE(QFileInfo::exists(prefix.onC(QStringLiteral("tavrel/textdata/ZAR_JPY.csv"))), !siteDown);
}

// ------------------------------------------------------------------ stop

void TestOutcomes::stopWhileAFetchHangs_data()
{
    QTest::addColumn<QList<int>>("sent"); // signals, in order
    QTest::newRow("SIGTERM") << QList<int>{SIGTERM};
    QTest::newRow("SIGINT") << QList<int>{SIGINT};
    // Someone who will not wait: the process ends there and then, its files
    // whole all the same.
    QTest::newRow("SIGTERM twice") << QList<int>{SIGTERM, SIGTERM};
}

// Rows 1, 6 and 7: the index row is collected, the volatility row's page
// never comes; the signal ends the run at once.
void TestOutcomes::stopWhileAFetchHangs()
{
    QFETCH(QList<int>, sent);
#ifdef Q_OS_WIN
    Q_UNUSED(sent);
    QSKIP("SIGINT and SIGTERM stop a run without a window; Windows sends a process no such signal");
#else
    TempPrefix prefix;
    TestServer server;
    SilentServer silent;
    QVERIFY(prefix.isValid() && server.isRunning() && silent.isRunning());
    makeTextHome(prefix, "1000011000");
    put(prefix.onC(u8("tavrel/textdata/日経ボラ.csv")), oldNikkeiVi());
    serveTextRunSites(server);
    QTemporaryFile sites;
    QVERIFY(sites.open());
    sites.write(allSitesFile(server.url(QString()), {{QStringLiteral("NikkeiIndexes"), silent.url(QString())}}));
    sites.flush();
    const QString textData = prefix.onC(QStringLiteral("tavrel/textdata"));
    const QMap<QString, QByteArray> before = filesIn(textData);

    QProcess p;
    p.setProcessEnvironment(environment(prefix, sites, QStringLiteral("2025-01-16")));
    p.start(QStringLiteral(HARVEX_PATH), {QStringLiteral("--run"), QStringLiteral("text")});
    QVERIFY(p.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!silent.targets().isEmpty(), 30000);
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    for (int s : sent)
        QCOMPARE(::kill(static_cast<pid_t>(p.processId()), s), 0);
    const bool ended = p.waitForFinished(30000);
    const qint64 took = sinceSignal.elapsed();
    const Run r = finished(p);

    QVERIFY(ended);
    qInfo("ended %lld ms after the signal", static_cast<long long>(took));
    QVERIFY2(took < 2500, qPrintable(QString::number(took)));
    QCOMPARE(r.exitCode, 1);
    if (sent.size() == 1) {
        QVERIFY2(r.out.contains(u8("中止しました 2/3")), qPrintable(r.out));
        QCOMPARE(r.lines.mid(r.lines.size() - 2),
                 (QStringList{u8("失敗 1件:"), u8("失敗 ") + kNikkeiVi + u8(": 中止")}));
    }
    // The row before is written whole, the row in progress left as it was,
    // the row after never asked for.
    const QMap<QString, QByteArray> after = filesIn(textData);
    QCOMPARE(changedEntries(before, after), QStringList{u8("マザーズ指数.csv")});
    QCOMPARE(after.value(u8("マザーズ指数.csv")), hostBytes(kGolden + u8("マザーズ指数.csv")));
    QCOMPARE(server.hits(QStringLiteral("/stock/.SSEC/daily_bar")), 0);
#endif
}

// ------------------------------------------------------------------ a site given up

void TestOutcomes::siteGivenUpAfterTwoItems_data() { deadSiteKinds(); }

// Six symbols of one site that does not answer: the first two wait for
// their time-outs, the other four are given up without a request.
void TestOutcomes::siteGivenUpAfterTwoItems()
{
    QFETCH(bool, hangs);
    QFETCH(QString, reason);
    TempPrefix prefix;
    SilentServer silent;
    QVERIFY(prefix.isValid() && silent.isRunning());
    const QStringList symbols{"AAA", "BBB", "CCC", "DDD", "EEE", "FFF"};
    makeUsaHome(prefix, Platform::joinLinesCrLf(symbols));
    const QString site = hangs ? silent.url(QString()) : closedSite();
    QTemporaryFile sites;
    QVERIFY(sites.open());
    sites.write(allSitesFile(site));
    sites.flush();
    QProcessEnvironment env = environment(prefix, sites, QStringLiteral("2025-02-04"));
    env.insert(QStringLiteral("HARVEX_HTTP_TIMEOUT"), QStringLiteral("1"));
    env.insert(QStringLiteral("HARVEX_CONNECT_TIMEOUT"), QStringLiteral("1"));

    const Run r = harvex(QStringLiteral("usa"), env);

    QCOMPARE(r.exitCode, 1);
    QStringList failed;
    for (const QString &s : symbols)
        failed << u8("失敗 ") + s + u8(": ") + (failed.size() < 2 ? reason : u8("サイトが応答しません ") + siteName(site));
    const QString wrongEnd = checkEnd(r, u8("米国株データ取得 終り　失敗 6"), failed);
    QVERIFY2(wrongEnd.isEmpty(), qPrintable(wrongEnd));
    QCOMPARE(libraryWordsIn(r), QString());
    if (hangs) {
        QStringList asked;
        for (const QString &t : silent.targets())
            if (!asked.contains(t.section(QLatin1Char('/'), 2, 2)))
                asked << t.section(QLatin1Char('/'), 2, 2);
        QCOMPARE(asked, (QStringList{"AAA", "BBB"}));
    }
    QCOMPARE(QDir(prefix.onC(QStringLiteral("tavrel/usa"))).entryList(QDir::Files), QStringList{"^DJI.csv"});
}

// ------------------------------------------------------------------ run log

// The log names every address as it was sent ("%5E" is not a place for a
// number), and ends with the run's counts and its failed items.
void TestOutcomes::logWritesAddressesAsSent()
{
    TempPrefix prefix;
    TestServer server;
    QVERIFY(prefix.isValid() && server.isRunning());
    makeUsaHome(prefix, Platform::joinLinesCrLf({u8("^DJI,ダウ平均"), QStringLiteral("GONE,Delisted")}));
    server.serve(QStringLiteral("/quote/%5EDJI/history"), fixture(QStringLiteral("usa/dji-history.html")));
    server.serve(QStringLiteral("/quote/GONE/history"), "<html><body>Not Found</body></html>", "text/html", 404);
    QTemporaryFile sites;
    QVERIFY(sites.open());
    sites.write(allSitesFile(server.url(QString())));
    sites.flush();

    const Run r = harvex(QStringLiteral("usa"), environment(prefix, sites, QStringLiteral("2025-02-04")));

    QCOMPARE(r.exitCode, 1);
    // A text file, with the system's own line ends, as the program writes it.
    QFile logFile(prefix.stateFolder() + QStringLiteral("/harvex.log"));
    QVERIFY(logFile.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString log = QString::fromUtf8(logFile.readAll());
    QVERIFY2(log.contains(server.url(QStringLiteral("/quote/%5EDJI/history?p=%5EDJI status 200"))), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("1EDJI")), qPrintable(log));
    const QStringList lines = log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    qsizetype counts = lines.size() - 1;
    // ^DJI.csv still lacks 29 January, beyond the day count: a remark.
    while (counts >= 0 && !lines.at(counts).endsWith(u8(" 米国株データ取得 結果: 更新 1・失敗 1・要確認 1")))
        --counts;
    QVERIFY2(counts >= 0 && counts + 1 < lines.size(), qPrintable(log.right(800)));
    QVERIFY2(lines.at(counts + 1).endsWith(u8(" 失敗 GONE: HTTP 404")), qPrintable(lines.at(counts + 1)));
}

QTEST_GUILESS_MAIN(TestOutcomes)
#include "tst_outcomes.moc"
