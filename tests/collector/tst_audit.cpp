// The audit of the data files: what it finds in a file against the
// calendar of its market, how much of a file it reads, Harvex --check
// started as a scheduler starts it, and the remark a run leaves on an item
// whose file still lacks sessions. The 点検 buttons of the window are
// tests/collector/tst_audit_window.cpp.
#include "Audit.h"
#include "AuditFixtures.h"
#include "ChartDef.h"
#include "FakeForm.h"
#include "Fixtures.h"
#include "HarvexRun.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "TextRun.h"
#include "TextRunFixtures.h"
#include "Usa.h"
#include "platform/Ansi.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryFile>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace {

// The expected names and lines are written as UTF-8 literals; this turns each into a QString.
QString u8(const char *s) { return QString::fromUtf8(s); }

// Given to auditFile as today and to Harvex as HARVEX_TODAY, so a row dated 250117 lies after it.
const QDate kToday(2025, 1, 16); // a Thursday

// The weekdays from `from` to `to` as yymmdd.
QStringList weekdays(const QDate &from, const QDate &to)
{
    QStringList days;
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, so only Monday to Friday are kept,
    // holidays included, and both ends count: 2025-01-13 to 2025-01-17 gives 250113 to 250117.
    for (QDate d = from; d <= to; d = d.addDays(1))
        if (d.dayOfWeek() <= 5)
            days << d.toString(QStringLiteral("yyMMdd"));
    return days;
}

// Each problem as the one line the audit prints for it, in the audit's order, so it can be
// compared with the expected text.
QStringList lines(const QList<Audit::Problem> &problems)
{
    QStringList out;
    for (const Audit::Problem &p : problems)
        out << p.line();
    return out;
}

// Every file below drive C that the test made, with its bytes: what --check
// must leave alone.
QMap<QString, QByteArray> everything(const TempPrefix &prefix)
{
    QMap<QString, QByteArray> files;
    // A top-level file is taken as it is; a top-level folder that is no symbolic link is walked
    // with every file below it, hidden ones included.
    for (const QString &top : prefix.entriesOnC()) {
        const QString path = prefix.onC(top);
        const QFileInfo info(path);
        if (info.isFile())
            files.insert(path, hostBytes(path));
        if (info.isSymLink() || !info.isDir())
            continue;
        QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString below = it.next();
            files.insert(below, hostBytes(below));
        }
    }
    return files;
}

} // namespace

// QtTest runs the slots in declaration order, each _data slot giving the rows of the test of the
// same name; the server and the sites file live for the whole case.
class TestAudit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void auditFile_data();
    void auditFile();
    void encodings_data();
    void encodings();
    void badFilesAreReadWithinBounds_data();
    void badFilesAreReadWithinBounds();
    void onlyTheEndIsRead();
    void check_data();
    void check();
    void checkCannotStart_data();
    void checkCannotStart();
    void textRunRemarksOnGaps_data();
    void textRunRemarksOnGaps();
    void usaRunRemarksOnGaps();

private:
    HarvexRun harvex(const QStringList &args, const TempPrefix &prefix) const;

    // One local server for the whole case, serving the text-run sites and the AAPL history page
    // that initTestCase registers.
    TestServer m_server;
    // Named by HARVEX_SITES; as a QTemporaryFile it is removed from disk when the case object is
    // destroyed.
    QTemporaryFile m_sites;
};

void TestAudit::initTestCase()
{
    QVERIFY(m_server.isRunning());
    QVERIFY(m_sites.open());
    m_sites.write(textRunSitesFile(m_server) + "YahooFinance=" + m_server.url(QString()).toUtf8() + "\n");
    m_sites.flush();
    // The variable is set before Sites::reload runs; cleanupTestCase unsets it and reloads again.
    qputenv("HARVEX_SITES", m_sites.fileName().toLocal8Bit());
    Sites::reload();
    serveTextRunSites(m_server);
    m_server.serve(QStringLiteral("/quote/AAPL/history"), fixture(QStringLiteral("usa/aapl-history.html")),
                   "text/html; charset=utf-8");
    // The special closures beside the test program, as beside Harvex.
    QVERIFY(Audit::loadClosures());
}

void TestAudit::cleanupTestCase()
{
    // HARVEX_TODAY is removed too, since the two run tests set it in this process with qputenv and
    // leave it set.
    qunsetenv("HARVEX_SITES");
    qunsetenv("HARVEX_TODAY");
    Sites::reload();
}

HarvexRun TestAudit::harvex(const QStringList &args, const TempPrefix &prefix) const
{
    QProcessEnvironment env = prefix.environment();
    // With no DISPLAY and no WAYLAND_DISPLAY, dialogsHeadless answers true off Windows, so Harvex
    // starts as a scheduler would start it and its boxes cannot wait for a person.
    for (const char *display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "HARVEX_DIALOGS"})
        env.remove(QString::fromLatin1(display));
    // Pins Harvex's today to kToday in ISO form, 2025-01-16, whatever the machine's date.
    env.insert(QStringLiteral("HARVEX_TODAY"), kToday.toString(Qt::ISODate));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(HARVEX_PATH), args);
    // The HarvexRun returned holds the exit code, the output lines and standard error that check
    // and checkCannotStart compare.
    return finishedRun(p);
}

void TestAudit::auditFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("found");

    // Audit::Days values travel through the table as int and are turned back into the enum in
    // auditFile.
    const int tokyo = int(Audit::Days::Tokyo);
    const int newYork = int(Audit::Days::NewYork);
    const int fund = int(Audit::Days::TokyoFund);
    const int weekdayFile = int(Audit::Days::Weekdays);
    const QString mothers = u8("マザーズ指数.csv");

    QTest::newRow("Tokyo: every session over the year end and a holiday")
        << mothers << tokyo << goodRows(kTokyo) << QStringList{};
    QTest::newRow("Tokyo: one session missing")
        << mothers << tokyo << goodRows(without(kTokyo, {"250108"})) << QStringList{u8("マザーズ指数.csv 欠損 250108 (1 営業日)")};
    // Up to three missing sessions are listed by date; from four on they become a first–last
    // range, still counted in sessions.
    QTest::newRow("Tokyo: three missing are listed")
        << mothers << tokyo << goodRows(without(kTokyo, {"250107", "250108", "250109"}))
        << QStringList{u8("マザーズ指数.csv 欠損 250107, 250108, 250109 (3 営業日)")};
    QTest::newRow("Tokyo: four missing are a range")
        << mothers << tokyo << goodRows(without(kTokyo, {"250106", "250107", "250108", "250109"}))
        << QStringList{u8("マザーズ指数.csv 欠損 250106–250109 (4 営業日)")};
    QTest::newRow("Tokyo: two gaps, oldest first")
        << mothers << tokyo << goodRows(without(kTokyo, {"241230", "250110"}))
        << QStringList{u8("マザーズ指数.csv 欠損 241230 (1 営業日)"), u8("マザーズ指数.csv 欠損 250110 (1 営業日)")};
    // The mid(0, 7) prefix ends at 250110 (see "stopped two sessions ago"), so the holiday row
    // 250113 lands in date order before the rest.
    QTest::newRow("Tokyo: futures traded on a holiday")
        << u8("日経先物.csv") << tokyo << goodRows(kTokyo.mid(0, 7) + QStringList{"250113"} + kTokyo.mid(7))
        << QStringList{};
    // kTokyo.mid(4) starts at 250108; sessions before the file's first row are not counted as
    // missing.
    QTest::newRow("Tokyo: nothing is missing before the first row")
        << mothers << tokyo << goodRows(kTokyo.mid(4)) << QStringList{};
    QTest::newRow("Tokyo: dates of eight digits")
        << mothers << tokyo << goodRows({"20250109", "20250110", "20250114", "20250115"}) << QStringList{};
    // Columns run date, open, high, low, close, volume: this row has high 90 and low 110, hence
    // the high-below-low remark.
    QTest::newRow("Tokyo: an impossible row")
        << mothers << tokyo
        << (goodRows(kTokyo.mid(0, 5)) << QStringLiteral("250109,100,90,110,95,1000") << goodRows(kTokyo.mid(6)))
        << QStringList{u8("マザーズ指数.csv 不正な行 250109 (高値が安値より低い)")};
    QTest::newRow("Tokyo: a row dated after today")
        << mothers << tokyo << goodRows(kTokyo + QStringList{"250117"})
        << QStringList{u8("マザーズ指数.csv 不正な行 250117 (日付が今日より後です)")};
    // The file ends at 250110; 250114 and 250115 follow it before today, 250116, which makes two
    // sessions.
    QTest::newRow("Tokyo: stopped two sessions ago")
        << mothers << tokyo << goodRows(kTokyo.mid(0, 7)) << QStringList{u8("マザーズ指数.csv 古い 250110 (2 営業日分なし)")};
    QTest::newRow("Tokyo: no data row")
        << mothers << tokyo << QStringList{} << QStringList{u8("マザーズ指数.csv 古い (データ行がありません)")};
    // One unreadable date gives two lines: the bad row itself and a file with no date to measure
    // staleness from.
    QTest::newRow("Tokyo: no readable date")
        << mothers << tokyo << QStringList{"2501xx,100,110,90,105"}
        << QStringList{u8("マザーズ指数.csv 不正な行 2501xx (日付が正しくありません)"),
                       u8("マザーズ指数.csv 古い (日付の読める行がありません)")};
    QStringList manyBad;
    QStringList manyFound;
    for (int day = 1; day <= 25; ++day) {
        // Dates 241201 to 241225, the day padded to two digits; each row's close is "abc".
        const QString date = QStringLiteral("2412") + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0'));
        manyBad << date + QStringLiteral(",100,110,90,abc");
        // Only the first kBadRowLines bad rows are named; with 25 rows the summary line counts the
        // remaining five.
        if (day <= Audit::kBadRowLines)
            manyFound << u8("マザーズ指数.csv 不正な行 ") + date + u8(" (終値が数値ではありません)");
    }
    // The bad rows still carry readable dates, so staleness runs from 241225: 241226, 241227,
    // 241230 and the seven January sessions up to 250115 make ten.
    manyFound << u8("マザーズ指数.csv 不正な行 (ほか 5 行)")
              << u8("マザーズ指数.csv 古い 241225 (10 営業日分なし)");
    QTest::newRow("Tokyo: bad rows beyond twenty are summed up") << mothers << tokyo << manyBad << manyFound;

    // The closure is known from the list loaded by Audit::loadClosures in initTestCase.
    QTest::newRow("New York: the special closure is no gap")
        << QStringLiteral("AAPL.csv") << newYork << goodRows(kNewYork) << QStringList{};
    QTest::newRow("New York: a session missing")
        << QStringLiteral("AAPL.csv") << newYork << goodRows(without(kNewYork, {"250110"}))
        << QStringList{u8("AAPL.csv 欠損 250110 (1 営業日)")};

    QTest::newRow("fund: two sessions missing")
        << u8("公益株式.csv") << fund << goodRows(without(kTokyo, {"250107", "250108"})) << QStringList{};
    // A fund file passes a gap of two sessions; a third missing one makes it reported.
    QTest::newRow("fund: three sessions missing")
        << u8("公益株式.csv") << fund << goodRows(without(kTokyo, {"250107", "250108", "250109"}))
        << QStringList{u8("公益株式.csv 欠損 250107, 250108, 250109 (3 営業日)")};

    // Every Monday to Friday, holidays included, from 241227 to 250115.
    const QStringList allWeekdays = weekdays(QDate(2024, 12, 27), QDate(2025, 1, 15));
    // A weekday file passes two missing days; five are reported as one range counted in weekdays.
    QTest::newRow("weekdays: two missing")
        << u8("^SSEC.csv") << weekdayFile << goodRows(without(allWeekdays, {"250108", "250109"})) << QStringList{};
    QTest::newRow("weekdays: five missing")
        << u8("^SSEC.csv") << weekdayFile << goodRows(without(allWeekdays, weekdays(QDate(2025, 1, 6), QDate(2025, 1, 10))))
        << QStringList{u8("^SSEC.csv 欠損 250106–250110 (5 平日)")};
    QTest::newRow("weekdays: stopped two weekdays ago")
        << u8("^SSEC.csv") << weekdayFile << goodRows(without(allWeekdays, {"250114", "250115"})) << QStringList{};
    // Without 250113 to 250115 the last row is 250110, three weekdays back, one more than the two
    // tolerated above.
    QTest::newRow("weekdays: stopped three weekdays ago")
        << u8("^SSEC.csv") << weekdayFile << goodRows(without(allWeekdays, {"250113", "250114", "250115"}))
        << QStringList{u8("^SSEC.csv 古い 250110 (3 平日分なし)")};

    // The last 250 weekdays up to 15 January 2025 begin on 1 February 2024:
    // a hole and a bad row before it are no longer looked at.
    QStringList year = weekdays(QDate(2023, 12, 1), QDate(2025, 1, 15));
    // This hole, 240115 to 240119, lies before the 250-weekday window and must not be reported.
    year = without(year, weekdays(QDate(2024, 1, 15), QDate(2024, 1, 19)));
    // This hole, 240205 to 240207, lies inside the window and is expected.
    year = without(year, weekdays(QDate(2024, 2, 5), QDate(2024, 2, 7)));
    QStringList yearRows = goodRows(year);
    // Both rows get high 90 below low 110; only 240202, inside the window, is expected as a bad
    // row.
    yearRows.replaceInStrings(QRegularExpression(QStringLiteral("^(240110|240202),.*$")), QStringLiteral("\\1,100,90,110,95"));
    QTest::newRow("weekdays: the last 250 only")
        << u8("^SSEC.csv") << weekdayFile << yearRows
        << QStringList{u8("^SSEC.csv 欠損 240205, 240206, 240207 (3 平日)"), u8("^SSEC.csv 不正な行 240202 (高値が安値より低い)")};
}

void TestAudit::auditFile()
{
    QFETCH(QString, name);
    QFETCH(int, days);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, found);
    TempPrefix prefix;
    put(prefix.onC(QStringLiteral("data/") + name), dataFile(name, rows));
    const Audit::FileAudit a = Audit::auditFile(QStringLiteral("c:\\data\\") + name, Audit::Days(days), kToday);
    QCOMPARE(lines(a.problems()), found);
}

void TestAudit::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // One text, with a header and 250108 missing, written below in each encoding and line-end
    // form.
    const QStringList text = withHeader(u8("マザーズ指数.csv"), goodRows(without(kTokyo, {"250108"})));
    QTest::newRow("Shift-JIS, CR LF") << Platform::joinLinesCrLf(text);
    QTest::newRow("Shift-JIS, LF") << Platform::toAnsi(text.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // Lines ended by CR alone, and the last line has no line end at all.
    QTest::newRow("Shift-JIS, CR, no end on the last line") << Platform::toAnsi(text.join(QLatin1Char('\r')));
    QTest::newRow("UTF-8 with its mark") << Platform::joinLinesCrLf(text, Platform::TextEncoding::Utf8, true);
    QTest::newRow("UTF-16 LE with its mark") << Platform::joinLinesCrLf(text, Platform::TextEncoding::Utf16LE, true);
    QTest::newRow("UTF-16 BE with its mark") << Platform::joinLinesCrLf(text, Platform::TextEncoding::Utf16BE, true);
    // Read from its end, a long UTF-16 file is cut at an odd byte.
    QStringList longText = withHeader(u8("マザーズ指数.csv"), goodRows(weekdays(QDate(2015, 1, 1), QDate(2024, 12, 26))));
    longText += goodRows(without(kTokyo, {"250108"}));
    // The text alone is an even number of UTF-16 bytes; the trailing 'x' makes the length odd.
    QTest::newRow("UTF-16 LE, ten years") << Platform::joinLinesCrLf(longText, Platform::TextEncoding::Utf16LE, true) + 'x';
}

// Whatever its encoding and line ends, a file reads as Tavrel reads it.
void TestAudit::encodings()
{
    QFETCH(QByteArray, bytes);
    TempPrefix prefix;
    put(prefix.onC(u8("data/マザーズ指数.csv")), bytes);
    const Audit::FileAudit a = Audit::auditFile(u8("c:\\data\\マザーズ指数.csv"), Audit::Days::Tokyo, kToday);
    // Every encoding must give exactly the one line for 250108, as the plain Shift-JIS file does.
    QCOMPARE(lines(a.problems()), QStringList{u8("マザーズ指数.csv 欠損 250108 (1 営業日)")});
}

void TestAudit::badFilesAreReadWithinBounds_data()
{
    QTest::addColumn<QString>("kind"); // a file of `bytes`, a folder or a pipe in its place
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("found");

    // Six mebibytes filled from a generator seeded with 7, so the same bytes come every run.
    QByteArray binary(6 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator random(7);
    random.fillRange(reinterpret_cast<quint32 *>(binary.data()), binary.size() / 4);
    // A line end every 50 bytes, starting at byte 0.
    for (qsizetype i = 0; i < binary.size(); i += 50)
        binary[i] = '\n'; // lines, some of which begin with a digit
    // Byte 0 is a line end, so this makes the first line after it begin with a digit.
    binary[1] = '5';
    QTest::newRow("binary") << "file" << binary << QStringList{};
    // Five mebibytes of '7' with no line end: no row comes of it, and the only problem is that
    // there is no data row.
    QTest::newRow("one line longer than the bound")
        << "file" << QByteArray(5 * 1024 * 1024, '7') << QStringList{u8("X.csv 古い (データ行がありません)")};
    const QStringList notAFile{u8("X.csv 読めない (通常のファイルではありません)")};
    QTest::newRow("a folder") << "folder" << QByteArray() << notAFile;
#ifdef Q_OS_UNIX
    // Opened, a pipe would wait for a writer that never comes.
    QTest::newRow("a pipe") << "pipe" << QByteArray() << notAFile;
#endif
}

// A file that is no text data file ends the audit of that file with what
// it found, a few lines at most, and the audit goes on.
void TestAudit::badFilesAreReadWithinBounds()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, found);
    TempPrefix prefix;
    const QString host = prefix.onC(QStringLiteral("data/X.csv"));
    if (kind == QLatin1String("folder")) {
        QDir().mkpath(host);
    } else if (kind == QLatin1String("pipe")) {
#ifdef Q_OS_UNIX
        QDir().mkpath(prefix.onC(QStringLiteral("data")));
        // mkfifo must succeed with mode 0600, or the pipe row would check an absent file instead.
        QCOMPARE(::mkfifo(QFile::encodeName(host).constData(), 0600), 0);
#endif
    } else {
        put(host, bytes);
    }
    const QStringList problems = lines(Audit::auditFile(QStringLiteral("c:\\data\\X.csv"), Audit::Days::Tokyo, kToday).problems());
    if (found.isEmpty()) {
        // Random bytes: some bad rows, named at most twenty, then the rest
        // summed up, and a file that has no date.
        QVERIFY2(problems.size() <= Audit::kBadRowLines + 2, qPrintable(problems.join(QLatin1Char('\n'))));
        QVERIFY2(problems.last().startsWith(u8("X.csv 古い")), qPrintable(problems.last()));
    } else {
        QCOMPARE(problems, found);
    }
}

// A file of many megabytes is read from its end, no further back than its
// last sessions need: what lies before them, however broken, costs nothing.
void TestAudit::onlyTheEndIsRead()
{
    TempPrefix prefix;
    // Two header lines; the data after them starts with the broken lines.
    QByteArray bytes = Platform::joinLinesCrLf({u8("マザーズ指数.csv"), QStringLiteral("F:DSHLE")});
    const QByteArray broken = "1<td>broken</td>\r\n";
    bytes.reserve(24 * 1024 * 1024);
    // About 24 MiB of lines that begin with a digit yet are no data row.
    while (bytes.size() < 24 * 1024 * 1024)
        bytes += broken;
    // The good rows go at the very end: weekdays 240101 to 250110, then 250114 and 250115,
    // skipping the holiday 250113.
    bytes += Platform::joinLinesCrLf(goodRows(weekdays(QDate(2024, 1, 1), QDate(2025, 1, 10)) << "250114" << "250115"));
    put(prefix.onC(u8("data/マザーズ指数.csv")), bytes);
    const QString path = u8("c:\\data\\マザーズ指数.csv");

    // No problem at all shows that none of the broken lines before the good rows was read.
    QCOMPARE(lines(Audit::auditFile(path, Audit::Days::Tokyo, kToday).problems()), QStringList{});
    // The reader's bound: the newest rows, and not the first line.
    const Audit::FileRows read = Audit::readFile(path);
    QVERIFY(read.readable);
    QVERIFY(!read.whole);
    QCOMPARE(read.rows.last(), goodRow(QStringLiteral("250115")));
    // Each returned row counted at the 18 bytes of a broken line must still fit within kMaxBytes.
    QVERIFY(read.rows.size() * broken.size() <= Audit::kMaxBytes);
}

void TestAudit::check_data()
{
    QTest::addColumn<Files>("text");
    QTest::addColumn<Files>("usa");
    QTest::addColumn<QStringList>("symbols");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("out");

    // NVDA has no file: nothing to audit.
    QTest::newRow("a gap, a bad row and a file that stopped")
        << kTextFiles << kUsaFiles << QStringList{"AAPL", "MSFT", "NVDA", "GOOG"} << 1
        << QStringList{u8("マザーズ指数.csv 欠損 250108 (1 営業日)"), u8("MSFT.csv 不正な行 250113 (高値が安値より低い)"),
                       u8("GOOG.csv 古い 250110 (3 営業日分なし)"),
                       u8("点検 終り\u3000ファイル 5・欠損 1・不正な行 1・古い 1")};
    // Nothing wrong gives exit code 0 and a closing line with the file count and no problems.
    QTest::newRow("a holiday and a special closure")
        << Files{{u8("日経先物.csv"), kTextFiles.value(u8("日経先物.csv"))}}
        << Files{{QStringLiteral("AAPL.csv"), kUsaFiles.value(QStringLiteral("AAPL.csv"))}}
        << QStringList{"AAPL"} << 0 << QStringList{u8("点検 終り\u3000ファイル 2・問題なし")};
}

// Harvex --check without a display: a line per problem, the counts, the
// exit code, and not a byte written anywhere.
void TestAudit::check()
{
    QFETCH(Files, text);
    QFETCH(Files, usa);
    QFETCH(QStringList, symbols);
    QFETCH(int, exitCode);
    QFETCH(QStringList, out);
    TempPrefix prefix;
    makeAuditHome(prefix, text, usa, symbols);
    // A snapshot of every file and its bytes, compared after the run.
    const QMap<QString, QByteArray> before = everything(prefix);

    const HarvexRun r = harvex({QStringLiteral("--check")}, prefix);
    QCOMPARE(r.exitCode, exitCode);
    QCOMPARE(r.lines, out);
    // Nothing goes to standard error when the check itself could run.
    QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    QCOMPARE(everything(prefix), before);
    // The check must not even create the state folder.
    QVERIFY(!QDir(prefix.stateFolder()).exists());
}

void TestAudit::checkCannotStart_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("setting"); // "none": no settings file; "folders": neither folder
    QTest::addColumn<QString>("said");

    QTest::newRow("no settings") << QStringList{"--check"} << "none" << u8("tavrel.ini が見つかりません");
    QTest::newRow("neither folder") << QStringList{"--check"} << "folders" << u8("米国株フォルダー c:\\tavrel\\usa がありません");
    QTest::newRow("with a run") << QStringList{"--check", "--run", "text"} << "" << u8("--check は");
    // Any extra argument besides --check is refused with a message starting "--check は".
    QTest::newRow("with an argument") << QStringList{"--check", "usa"} << "" << u8("--check は");
}

void TestAudit::checkCannotStart()
{
    QFETCH(QStringList, args);
    QFETCH(QString, setting);
    QFETCH(QString, said);
    TempPrefix prefix;
    makeAuditHome(prefix, kTextFiles, kUsaFiles, {"AAPL"});
    if (setting == QLatin1String("none"))
        QFile::remove(prefix.onC(QStringLiteral("tavrel/tavrel.ini")));
    if (setting == QLatin1String("folders")) {
        QDir(prefix.onC(QStringLiteral("tavrel/textdata"))).removeRecursively();
        QDir(prefix.onC(QStringLiteral("tavrel/usa"))).removeRecursively();
    }
    const HarvexRun r = harvex(args, prefix);
    // Exit code 2, apart from the 1 of problems found, and the reason on standard error only.
    QCOMPARE(r.exitCode, 2);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
}

void TestAudit::textRunRemarksOnGaps_data()
{
    QTest::addColumn<QStringList>("before"); // the index file's dates before the run
    QTest::addColumn<QStringList>("warnings");

    // The run writes 10, 14 and 15 January from the page (day count 3).
    QTest::newRow("a gap the day count did not reach")
        << QStringList{"241227", "241230", "250108", "250109"} << QStringList{u8("欠損 2 営業日: 250106, 250107")};
    // The weekdays 241231 to 250103 are absent here yet bring no warning.
    QTest::newRow("holidays only") << QStringList{"241227", "241230", "250106", "250107", "250108", "250109"}
                                   << QStringList{};
    // 30 sessions before 15 January reach back to late November.
    QTest::newRow("a hole of long ago")
        << without(weekdays(QDate(2024, 9, 2), QDate(2025, 1, 9)), {"241001", "241002"}) << QStringList{};
}

// A real text run of row 1 against the local server: the item says what
// its file still lacks near its newest row.
void TestAudit::textRunRemarksOnGaps()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, warnings);
    TempPrefix prefix;
    ScriptedUi ui;
    // Set in this process and left for cleanupTestCase to remove.
    qputenv("HARVEX_TODAY", "2025-01-16");
    makeTextRunHome(prefix);
    // Prices near the page's, so that no close is taken for a jump.
    put(prefix.onC(u8("tavrel/textdata/マザーズ指数.csv")),
        dataFile(u8("マザーズ指数.csv"), goodRows(before, QStringLiteral("670.00,676.40,668.80,675.50,"))));
    // A fresh ParameterType, so nothing from an earlier slot carries over.
    Para = ParameterType();
    Para.TextDataDrive = QStringLiteral("c:\\tavrel\\textdata");
    FakeForm form;
    form.texts[QStringLiteral("HomeFolder")] = QStringLiteral("c:\\tavrel");
    form.texts[QStringLiteral("TextFolder")] = QStringLiteral("c:\\tavrel\\textdata");
    // The day count of 3 that the data rows' comment refers to.
    form.texts[QStringLiteral("SakkyuDate")] = QStringLiteral("3");
    form.NowDate = QStringLiteral("20250115");
    // Only row 1 is checked, so exactly one item is reported.
    form.checked.insert(1);
    // The form is put into its run state before GetTextData reads it.
    form.beginRun();

    GetTextData();

    QCOMPARE(form.report().items().size(), 1);
    const Outcome::Item &item = form.report().items().first();
    // The file must be updated; the remark on gaps comes beside the update, not instead of it.
    QVERIFY2(item.state().startsWith(u8("更新")), qPrintable(item.fullText()));
    QCOMPARE(item.warnings, warnings);
}

// A real US run of one symbol: days the walk did not reach back to are
// named, Martin Luther King Jr. Day (20 January) is not.
void TestAudit::usaRunRemarksOnGaps()
{
    TempPrefix prefix;
    ScriptedUi ui;
    qputenv("HARVEX_TODAY", "2025-02-04");
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/usa")));
    // Rows end on 250127 and skip 250120; 20250128 is given as the start date.
    put(prefix.onC(QStringLiteral("tavrel/usa/AAPL.csv")),
        dataFile(QStringLiteral("AAPL.csv"),
                 goodRows({"250114", "250115", "250116", "250117", "250121", "250122", "250123", "250124", "250127"},
                          QStringLiteral("238,240,236,237.5,1000"))));
    Para = ParameterType();
    Para.UsaDrive = QStringLiteral("c:\\tavrel\\usa");
    FakeForm form;
    form.texts[QStringLiteral("HomeFolder")] = QStringLiteral("c:\\tavrel");
    form.texts[QStringLiteral("UsaStartDate")] = QStringLiteral("20250128");
    form.texts[QStringLiteral("SakkyuDate")] = QStringLiteral("5");
    form.texts[QStringLiteral("meigaraname")] = QStringLiteral("All");
    form.UsaMeigaraList = QStringList{QStringLiteral("AAPL,Apple Inc.")};
    form.beginRun();

    GetUsaData();

    QCOMPARE(form.report().items().size(), 1);
    const Outcome::Item &item = form.report().items().first();
    // Three rows are written; the state line adds its request to check because sessions are still
    // missing.
    QCOMPARE(item.state(), u8("更新 3行（要確認）"));
    // Only 250128 and 250129, right after the last old row, are named as missing.
    QCOMPARE(item.warnings, QStringList{u8("欠損 2 営業日: 250128, 250129")});
}

// Runs the slots under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestAudit)
#include "tst_audit.moc"
