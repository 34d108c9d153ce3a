// What a kill leaves behind: Harvex started without a window, as a
// scheduler starts it, and ended with SIGKILL part way through, as an
// impatient user, a shutdown that does not wait or the out-of-memory killer
// ends it. The results run's files stay as they were, the companies
// collected so far wait in a part beside each file, and the next run keeps
// that part aside and says so; the IPO and ETF lists are the old list or
// the new one, never anything between.
#include "Fixtures.h"
#include "HarvexRun.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "ZaimuFixtures.h"
#include "platform/Ansi.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

const QString kToday = QStringLiteral("2024-03-02");
// The results file the run proposes for that day, and the list of the
// companies without a profile: below drive C, and as the run names them.
const QString kOutput = QStringLiteral("tavrel/gyoseki/20240302.kak");
const QString kErrors = QStringLiteral("tavrel/gaiyoerror.txt");
const QString kOutputWin = QStringLiteral("c:\\tavrel\\gyoseki\\20240302.kak");
const QString kErrorsWin = QStringLiteral("c:\\tavrel\\gaiyoerror.txt");
const QString kPart = QStringLiteral(".part");

// The companies of the fixture stock list, in the order the run walks
// them; those without a profile go to the error file.
struct Company {
    const char *code;
    bool profile;
};
const Company kCompanies[] = {{"1301", true}, {"1332", false}, {"4063", true},
                              {"6501", false}, {"7203", true}, {"8001", true}};

// Pages come in pieces of this size with this pause after each: a company
// with a profile takes about a third of a second, so a kill lands well
// inside the company that is being fetched.
constexpr int kPieceSize = 400;
constexpr int kPieceMs = 15;

const QString kIpoPage = u8("ダウンロード/temp/IPOスケジュール　_企業業績・財務　_マーケット　_日経電子版.html");
const QString kEtfPage = u8("ダウンロード/temp/銘柄一覧（ETF） _ 日本取引所グループ.html");
// The rows a list is built from, and the rows of the saved pages.
constexpr int kListRows = 100;
constexpr int kPageRows = 110;
// Blank space between two rows of a saved page: the build reads the whole
// page and walks past all of it while it cuts the rows, so it lasts long
// enough for kills to land anywhere inside it.
constexpr int kRowGap = 1 << 20;

using Run = HarvexRun;

// The code a line of the results file or of the error file belongs to.
QByteArray codeOf(const QByteArray &line)
{
    const qsizetype comma = line.indexOf(',');
    return comma < 0 ? line : line.left(comma);
}

// The lines of a file, each without the CR LF that ends it.
QList<QByteArray> crlfLines(const QByteArray &bytes)
{
    QList<QByteArray> lines;
    qsizetype from = 0;
    while (from < bytes.size()) {
        qsizetype end = bytes.indexOf("\r\n", from);
        if (end < 0)
            end = bytes.size();
        lines << bytes.mid(from, end - from);
        from = end + 2;
    }
    return lines;
}

// The codes whose lines `bytes` holds, in order.
QList<QByteArray> codesIn(const QByteArray &bytes)
{
    QList<QByteArray> codes;
    for (const QByteArray &line : crlfLines(bytes))
        if (codes.isEmpty() || codes.last() != codeOf(line))
            codes << codeOf(line);
    return codes;
}

// What is wrong with a part that a killed run left, against the file a
// complete run writes; empty when the part is the complete file's start,
// cut after a whole company's lines.
QString wrongPart(const QByteArray &part, const QByteArray &complete)
{
    if (part.isEmpty())
        return QString();
    if (!part.endsWith("\r\n"))
        return QStringLiteral("the part ends inside a line");
    if (!complete.startsWith(part))
        return QStringLiteral("the part is not the start of the complete file");
    if (part.size() < complete.size()) {
        const QByteArray next = codeOf(crlfLines(complete.mid(part.size())).constFirst());
        if (codeOf(crlfLines(part).constLast()) == next)
            return QStringLiteral("the part ends inside company ") + QString::fromLatin1(next);
    }
    return QString();
}

// A sites file naming `server` for the results run's three sites.
bool writeSites(QTemporaryFile &file, const TestServer &server)
{
    if (!file.open())
        return false;
    QByteArray sites("[sites]\n");
    for (const char *site : {"YahooProfile", "IFIS", "Rakuten"})
        sites += QByteArray(site) + "=" + server.url(QString()).toUtf8() + "\n";
    return file.write(sites) == sites.size() && file.flush();
}

// Each company's three profile pages, given by `give` at their paths.
void givePages(const std::function<void(const QString &, const QByteArray &)> &give)
{
    const QByteArray profile = fixture(QStringLiteral("zaimu/yahoo/fundamental-1301.html"));
    const QByteArray noProfile = fixture(QStringLiteral("zaimu/yahoo/fundamental-nomarker.html"));
    const QByteArray independent = fixture(QStringLiteral("zaimu/yahoo/independent-1301.html"));
    const QByteArray consolidated = fixture(QStringLiteral("zaimu/yahoo/consolidate-1301.html"));
    for (const Company &c : kCompanies) {
        const QString code = QLatin1String(c.code);
        give(QStringLiteral("/fundamental/") + code, c.profile ? profile : noProfile);
        give(QStringLiteral("/independent/") + code, independent);
        give(QStringLiteral("/consolidate/") + code, consolidated);
    }
}

// The environment of a scheduled run on `prefix` against the sites of
// `sites`: a fixed day, no pauses, no display.
QProcessEnvironment environment(const TempPrefix &prefix, const QTemporaryFile &sites, const QString &today)
{
    QProcessEnvironment env = prefix.environment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HARVEX_DIALOGS", "HARVEX_HTTP_TIMEOUT",
                             "HARVEX_CONNECT_TIMEOUT"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HARVEX_SITES"), sites.fileName());
    env.insert(QStringLiteral("HARVEX_TODAY"), today);
    env.insert(QStringLiteral("HARVEX_PAUSE_SCALE"), QStringLiteral("0"));
    return env;
}

Run finished(QProcess &p) { return finishedRun(p); }

void start(QProcess &p, const QString &kind, const QProcessEnvironment &env)
{
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HARVEX_PATH), {QStringLiteral("--run"), kind});
}

Run harvex(const QString &kind, const QProcessEnvironment &env)
{
    QProcess p;
    start(p, kind, env);
    return finished(p);
}

// Waits until `ready` holds; false when the process ended first or nothing
// came for a long while.
bool waitUntil(QProcess &p, const std::function<bool()> &ready)
{
    QElapsedTimer waited;
    waited.start();
    while (!ready()) {
        if (p.state() == QProcess::NotRunning || waited.elapsed() > 60000)
            return false;
        p.waitForFinished(1);
    }
    return true;
}

// Ends the process with SIGKILL after `ms` more, unless it ends first;
// true when the kill ended it.
bool killAfter(QProcess &p, int ms)
{
    if (ms > 0 && p.waitForFinished(ms))
        return false;
    p.kill();
    p.waitForFinished(30000);
    return p.exitStatus() == QProcess::CrashExit;
}

// The note a run gives when it keeps a part aside as `aside`; without its
// end, the start of every such note for a name that begins so.
QString keptAsideNote(const QString &aside, bool whole = true)
{
    return u8("前回中断した実行の途中ファイルを ") + aside + (whole ? u8(" として残しました。") : QString());
}

// Lines of blanks, as a page generator leaves between rows.
QByteArray rowGap()
{
    QByteArray line(99, ' ');
    line += '\n';
    return line.repeated(kRowGap / line.size());
}

// A saved IPO schedule page of `rows` rows shaped as the newspaper's, and
// the list built from its first rows.
QByteArray ipoPage(int rows, QStringList &list)
{
    QByteArray page = "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"UTF-8\"></head>\n<body><table class=\"cmn-table_style2 "
                      "m-ipo_schedule\"><thead><tr>\n<th class=\"td1\">上場日</th><th class=\"td2\">コード</th><th "
                      "class=\"td3\">社名</th><th>業種</th><th>公開価格</th><th class=\"td4\">主な上場場所</th>\n</tr></thead>\n<tbody>\n";
    const QByteArray gap = rowGap();
    page.reserve(rows * (300 + gap.size()));
    for (int i = 0; i < rows; ++i) {
        const QByteArray code = QByteArray::number(1000 + i % 9000);
        const int month = i % 12 + 1;
        const int day = i % 28 + 1;
        const QByteArray name = "テスト工業" + QByteArray::number(i);
        page += "<tr>\n<th>" + QByteArray::number(month) + "/" + QByteArray::number(day)
            + "</th>\n<td><a href=\"https://www.nikkei.com/nkd/company/?scode=" + code + "\">" + code
            + "</a></td>\n<td><a href=\"https://www.nikkei.com/nkd/company/?scode=" + code + "\">" + name
            + "</a></td>\n<td>情報・通信</td>\n<td>1,520</td>\n<td>福岡\n</td>\n</tr>\n" + gap;
        if (i < kListRows)
            list << QString::fromLatin1(code) + QStringLiteral(",2025%1%2,11,100,").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'))
                    + QString::fromUtf8(name);
    }
    return page + "</tbody></table></body></html>\n";
}

// A saved ETF list page of `rows` rows shaped as the exchange's (the
// first row's name without a note, as there), and the list built from its
// first rows.
QByteArray etfPage(int rows, QStringList &list)
{
    QByteArray page = "<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"UTF-8\"></head>\n<body><table "
                      "class=\"component-normal-table\"><tbody>\n<tr><th>上場日</th><th>コード</th><th>銘柄名</th>"
                      "<th>連動対象指標</th><th>管理会社</th><th>代表者インタビュー</th></tr>\n";
    const QByteArray gap = rowGap();
    page.reserve(rows * (600 + gap.size()));
    for (int i = 0; i < rows; ++i) {
        const QByteArray colour = i % 2 == 0 ? "tb-color001" : "tb-color002";
        const QByteArray code = QByteArray::number(1000 + i % 9000);
        const int month = i % 12 + 1;
        const int day = i % 28 + 1;
        const QByteArray date = QStringLiteral("2025/%1/%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0')).toLatin1();
        const QByteArray name = "テストＥＴＦ" + QByteArray::number(i);
        page += "<tr>\n<td class=\"a-center " + colour + " w-space\">" + date + "</td>\n<td class=\"a-center " + colour
            + "\"><a href=\"javascript:void(0)\" onclick=\"openWin('/listing/etf/" + code + ".html')\">" + code
            + "</a></td>\n<td class=\"" + colour + "\">" + name + (i == 0 ? "" : "<div>（新規）</div>") + "</td>\n<td class=\""
            + colour + "\">テスト指数</td>\n<td class=\"" + colour + "\">テスト投信</td>\n<td class=\"a-center " + colour
            + "\">-</td>\n</tr>\n" + gap;
        if (i < kListRows)
            list << QString::fromLatin1(code) + QLatin1Char(',') + QString::fromLatin1(date).remove(QLatin1Char('/'))
                    + QStringLiteral(",0,1,") + QString::fromUtf8(name);
    }
    return page + "</tbody></table></body></html>\n";
}

} // namespace

class TestKills : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resultsRunKilled_data();
    void resultsRunKilled();
    void listBuildKilled_data();
    void listBuildKilled();

private:
    // Pages that come slowly, for the runs that are killed, and the same
    // pages at once, for the runs that go to the end after them.
    TestServer m_slow;
    TestServer m_quick;
    QTemporaryFile m_slowSites;
    QTemporaryFile m_quickSites;
    // What a complete run writes, and how it ends.
    QByteArray m_complete;
    QByteArray m_completeErrors;
    int m_completeExit = -1;
};

void TestKills::initTestCase()
{
    QVERIFY(QFileInfo(QStringLiteral(HARVEX_PATH)).isExecutable());
    QVERIFY(m_slow.isRunning() && m_quick.isRunning());
    givePages([this](const QString &path, const QByteArray &page) { m_slow.trickle(path, page, kPieceSize, kPieceMs); });
    givePages([this](const QString &path, const QByteArray &page) {
        m_quick.serve(path, page, "text/html; charset=UTF-8");
    });
    QVERIFY(writeSites(m_slowSites, m_slow) && writeSites(m_quickSites, m_quick));

    // A whole run over the slow pages: what every part is measured against.
    TempPrefix prefix;
    QVERIFY(prefix.isValid());
    makeZaimuHome(prefix);
    const Run whole = harvex(QStringLiteral("results"), environment(prefix, m_slowSites, kToday));
    QVERIFY2(whole.exitCode >= 0, qPrintable(whole.err));
    m_completeExit = whole.exitCode;
    m_complete = hostBytes(prefix.onC(kOutput));
    m_completeErrors = hostBytes(prefix.onC(kErrors));
    // Every company that has a profile is in the results file, the others
    // in the error file, each line ended by CR LF; else the parts below
    // would be measured against nothing.
    QCOMPARE(codesIn(m_complete), (QList<QByteArray>{"1301", "4063", "7203", "8001"}));
    QCOMPARE(codesIn(m_completeErrors), (QList<QByteArray>{"1332", "6501"}));
    QVERIFY(m_complete.endsWith("\r\n") && m_completeErrors.endsWith("\r\n"));
    QVERIFY(!QFileInfo::exists(prefix.onC(kOutput + kPart)) && !QFileInfo::exists(prefix.onC(kErrors + kPart)));
}

// ------------------------------------------------------------------ results run

void TestKills::resultsRunKilled_data()
{
    QTest::addColumn<QString>("page");  // the kill follows the request of this page (none: the start)
    QTest::addColumn<int>("after");     // by this many milliseconds
    QTest::addColumn<QStringList>("collected"); // companies whose lines the parts must hold by then
    QTest::addColumn<bool>("inside");   // whether the run has surely not ended by then
    QTest::addColumn<bool>("oldFiles"); // files of an earlier run in the places the run writes
    QTest::addColumn<bool>("earlierPart"); // a part an earlier killed run left, kept aside already

    const auto row = [](const char *name, const char *page, int after, const QStringList &collected, bool inside = true,
                        bool oldFiles = true, bool earlierPart = false) {
        QTest::newRow(name) << QString::fromLatin1(page) << after << collected << inside << oldFiles << earlierPart;
    };
    row("as it starts", "", 0, {});
    row("first page asked", "/fundamental/1301", 0, {});
    row("inside the first company", "/independent/1301", 40, {});
    row("second company begun", "/fundamental/1332", 0, {"1301"});
    row("third company begun", "/fundamental/4063", 0, {"1301", "1332"});
    row("third company, no earlier files", "/independent/4063", 20, {"1301", "1332"}, true, false);
    row("inside the third company", "/consolidate/4063", 60, {"1301", "1332"});
    row("fourth company begun", "/fundamental/6501", 0, {"1301", "1332", "4063"});
    row("fifth company begun, a part kept aside before", "/fundamental/7203", 10, {"1301", "1332", "4063", "6501"},
        true, true, true);
    row("last company begun", "/fundamental/8001", 0, {"1301", "1332", "4063", "6501", "7203"});
    row("last page asked", "/consolidate/8001", 30, {"1301", "1332", "4063", "6501", "7203"});
    // The last page takes about 135 ms: these land around the run's end,
    // while the parts take the files' places or just before or after.
    for (int after : {130, 135, 138, 140, 142, 145, 155})
        QTest::addRow("about as the run ends, %d ms after the last page asked", after)
            << QStringLiteral("/consolidate/8001") << after
            << QStringList{"1301", "1332", "4063", "6501", "7203"} << false << true << false;
}

void TestKills::resultsRunKilled()
{
    QFETCH(QString, page);
    QFETCH(int, after);
    QFETCH(QStringList, collected);
    QFETCH(bool, inside);
    QFETCH(bool, oldFiles);
    QFETCH(bool, earlierPart);

    TempPrefix prefix;
    QVERIFY(prefix.isValid());
    makeZaimuHome(prefix);
    const struct {
        QString file;    // below drive C
        QString winPath; // as the run names it
        QByteArray complete;
    } files[] = {{kOutput, kOutputWin, m_complete}, {kErrors, kErrorsWin, m_completeErrors}};
    if (oldFiles) {
        put(prefix.onC(kOutput), Platform::joinLinesCrLf({u8("9999,tokushoku:前回の実行"), u8("9999,gaiyo:前回の実行")}));
        put(prefix.onC(kErrors), "9998\r\n");
    }
    const QByteArray earlier = "1301,tokushoku:";
    if (earlierPart) {
        for (const auto &f : files)
            put(prefix.onC(f.file + kPart + QStringLiteral(".1")), earlier);
    }
    const QByteArray oldOutput = hostBytes(prefix.onC(kOutput));
    const QByteArray oldErrors = hostBytes(prefix.onC(kErrors));

    QProcess p;
    const int asked = page.isEmpty() ? 0 : m_slow.hits(page);
    start(p, QStringLiteral("results"), environment(prefix, m_slowSites, kToday));
    QVERIFY(p.waitForStarted());
    if (!page.isEmpty())
        QVERIFY2(waitUntil(p, [&] { return m_slow.hits(page) > asked; }), qPrintable(page + QStringLiteral(" never asked")));
    const bool killed = killAfter(p, after);
    const Run r = finished(p);
    QVERIFY2(killed || !inside, qPrintable(r.out));

    // Each file is the old one, with the companies collected so far in its
    // part; or, when the run got to the end first, the new one.
    QList<QByteArray> kept;
    QMap<QString, QByteArray> parts;
    for (const auto &f : files) {
        const QByteArray now = hostBytes(prefix.onC(f.file));
        const QString part = prefix.onC(f.file + kPart);
        const bool replaced = now == f.complete && !QFileInfo::exists(part);
        if (inside || !replaced)
            QVERIFY2(now == (f.file == kOutput ? oldOutput : oldErrors), qPrintable(f.file));
        if (QFileInfo::exists(part)) {
            parts.insert(f.file, hostBytes(part));
            const QString wrong = wrongPart(parts.value(f.file), f.complete);
            QVERIFY2(wrong.isEmpty(), qPrintable(f.file + QStringLiteral(": ") + wrong));
            kept += codesIn(parts.value(f.file));
        } else if (!replaced) {
            // Nothing of the run reached a part: nothing was collected.
            QVERIFY2(collected.isEmpty(), qPrintable(f.file + QStringLiteral(" has no part")));
        } else {
            kept += codesIn(f.complete);
        }
        if (earlierPart)
            QCOMPARE(hostBytes(prefix.onC(f.file + kPart + QStringLiteral(".1"))), earlier);
    }
    qInfo("%s; collected: %s", killed ? "killed" : "ended first", kept.join(' ').constData());
    // No company whose pages had all come is lost.
    for (const QString &code : collected)
        QVERIFY2(kept.contains(code.toLatin1()), qPrintable(code));

    // The next run with the same name keeps each part aside, says so, and
    // writes the whole files.
    const Run again = harvex(QStringLiteral("results"), environment(prefix, m_quickSites, kToday));
    QCOMPARE(again.exitCode, m_completeExit);
    const QString aside = kPart + (earlierPart ? QStringLiteral(".2") : QStringLiteral(".1"));
    for (const auto &f : files) {
        QCOMPARE(hostBytes(prefix.onC(f.file)), f.complete);
        QVERIFY(!QFileInfo::exists(prefix.onC(f.file + kPart)));
        if (parts.contains(f.file)) {
            QCOMPARE(hostBytes(prefix.onC(f.file + aside)), parts.value(f.file));
            QVERIFY2(again.out.contains(keptAsideNote(f.winPath + aside)), qPrintable(again.out));
        } else {
            QVERIFY(!QFileInfo::exists(prefix.onC(f.file + aside)));
            QVERIFY2(!again.out.contains(keptAsideNote(f.winPath + kPart, false)), qPrintable(again.out));
        }
        if (earlierPart)
            QCOMPARE(hostBytes(prefix.onC(f.file + kPart + QStringLiteral(".1"))), earlier);
    }
}

// ------------------------------------------------------------------ IPO and ETF lists

void TestKills::listBuildKilled_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("page"); // below drive C
    QTest::addColumn<QString>("list"); // below drive C
    QTest::newRow("IPO") << "ipo" << kIpoPage << "tavrel/IPO/IPOCode.txt";
    QTest::newRow("ETF") << "etf" << kEtfPage << "tavrel/IPO/ETFCode.txt";
}

// The build is timed once to the end; then it is killed at moments spread
// over that time and a little beyond, each time over the old list.
void TestKills::listBuildKilled()
{
    QFETCH(QString, kind);
    QFETCH(QString, page);
    QFETCH(QString, list);

    TempPrefix prefix;
    QVERIFY(prefix.isValid());
    put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")), Platform::joinLinesCrLf({QStringLiteral("[directory]")}));
    QStringList lines;
    put(prefix.onC(page), kind == QLatin1String("ipo") ? ipoPage(kPageRows, lines) : etfPage(kPageRows, lines));
    const QByteArray old = "1000,20250101,0,100,old\r\n";
    const QByteArray fresh = Platform::joinLinesCrLf(lines);
    const QString folder = prefix.onC(QStringLiteral("tavrel/IPO"));
    const QStringList onlyTheList{QFileInfo(list).fileName()};
    // The Exchange's and the newspaper's dates are read in 2025.
    const QProcessEnvironment env = environment(prefix, m_quickSites, QStringLiteral("2025-02-04"));

    put(prefix.onC(list), old);
    QElapsedTimer timed;
    timed.start();
    const Run whole = harvex(kind, env);
    const qint64 took = timed.elapsed();
    QVERIFY2(whole.exitCode == 0, qPrintable(whole.out + whole.err));
    QCOMPARE(hostBytes(prefix.onC(list)), fresh);
    qInfo("the whole build took %lld ms", static_cast<long long>(took));

    constexpr int moments = 12;
    int leftOld = 0;
    int leftNew = 0;
    for (int i = 1; i <= moments; ++i) {
        put(prefix.onC(list), old);
        const int at = static_cast<int>(took * i * 11 / (10 * moments));
        QProcess p;
        start(p, kind, env);
        QVERIFY(p.waitForStarted());
        killAfter(p, at);
        finished(p);
        const QByteArray now = hostBytes(prefix.onC(list));
        QVERIFY2(now == old || now == fresh,
                 qPrintable(QStringLiteral("killed after %1 ms: %2 bytes").arg(at).arg(now.size())));
        (now == old ? leftOld : leftNew) += 1;
        // Nothing half written beside it either.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), onlyTheList);
    }
    qInfo("the old list after %d kills, the new one after %d", leftOld, leftNew);
}

QTEST_GUILESS_MAIN(TestKills)
#include "tst_kills.moc"
