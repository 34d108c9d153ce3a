// The exchange-rate sources against a local server: which of the Exchange's
// daily files the date walk asks for, which records of a file become rows
// (exact bytes), the Investing pages of the eight pairs and what the text
// table shows, and every failure as the user sees it.
#include "ChartDef.h"
#include "DataIO.h"
#include "FakeForm.h"
#include "Fixtures.h"
#include "Kawase.h"
#include "Outcome.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "Text.h"
#include "platform/Ansi.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Entries = QMap<int, QString>;
using Files = QMap<QString, QStringList>; // file name in its folder -> lines

// The home folder typed into the window's HomeFolder box; the temporary file of the Exchange
// downloads lies directly in it.
const QString kHome = QStringLiteral("c:\\tavrel");
// The temporary file as the progress prompts name it: each Exchange prompt starts with this path,
// followed by two blanks and a yyyymmdd day, or by " : " and a yymmdd row date.
const QString kTemp = QStringLiteral("c:\\tavrel\\fct_temp.csv");
// The same temporary file relative to the prefix's drive C, read through Desk::bytes; each
// Exchange case expects "<missing>" for it afterwards.
const QString kTempHost = QStringLiteral("tavrel/fct_temp.csv");
// The Exchange writes into the settings' text data folder, Investing into
// the folder typed in the box: two folders, so a mix-up shows.
const QString kTextDataDrive = QStringLiteral("c:\\tavrel\\textdata");
// The folder the Investing rows go to, typed into the TextFolder box; investingErrorFailsTheRow
// swaps it for a folder that does not exist.
const QString kTextFolderBox = QStringLiteral("c:\\tavrel\\investing");
// The two data folders relative to the prefix's drive C, matching kTextDataDrive and
// kTextFolderBox; Desk creates both, and compareFiles and Desk::written look only at these two.
const QString kDataDir = QStringLiteral("tavrel/textdata");
// Relative form of kTextFolderBox under the prefix's drive C.
const QString kBoxDir = QStringLiteral("tavrel/investing");
// Name of the text table in FakeForm; Desk fills its columns 2 to 4 and the tests read one row of
// it back.
const QString kGrid = QStringLiteral("AddTextGrid");
// The day put into HARVEX_TODAY in ISO form, while the start box takes yyyymmdd; dateWalk cases
// that move today write their own value, and init puts this one back.
const QString kToday = QStringLiteral("2025-01-16");

// The header line of an Exchange daily file, twenty columns, matching the twenty fields of rec()
// in recordsTaken_data; recordsTaken and dayFiles_data prepend it, converted with
// Platform::toAnsi, to the records they serve.
const char *const kTfxHeader = "区分,取引日,立会,通貨ペア,限月,始値時刻,始値,高値時刻,高値,安値時刻,安値,"
                               "終値時刻,終値,前日比,清算値,売気配,買気配,取引数量,建玉,スワップ";
// Body of the 404 page served for every day without a fixture and for /p/notFound; the cases
// expect it to yield no records and no written file.
const QByteArray kExchangeNotFound("<html><head><title>404 Not Found</title></head>"
                                   "<body><h1>お探しのページは見つかりません</h1></body></html>");

// The Investing pairs as the user sees them, and the page each is served.
const QList<QPair<QString, QString>> kPairs = {
    {"USD_JPY", "/currencies/usd-jpy-historical-data"}, {"EUR_JPY", "/currencies/eur-jpy-historical-data"},
    {"GBP_JPY", "/currencies/gbp-jpy-historical-data"}, {"AUD_JPY", "/currencies/aud-jpy-historical-data"},
    {"EUR_USD", "/currencies/eur-usd-historical-data"}, {"NZD_JPY", "/currencies/nzd-jpy-historical-data"},
    {"CAD_JPY", "/currencies/cad-jpy-historical-data"}, {"AUD_USD", "/currencies/aud-usd-historical-data"},
};

// Server path of one day's file, used both to serve it and to count its hits; for example
// "20250113" gives /kawase/document/PRT-010-CSV-003-20250113.CSV.
QString dayPath(const QString &yyyymmdd)
{
    return QStringLiteral("/kawase/document/PRT-010-CSV-003-") + yyyymmdd + QStringLiteral(".CSV");
}

// Reads a fixture from the kawase folder and decodes it as UTF-8, so pages can be edited as text
// before being served.
QString text(const QString &fixtureName) { return QString::fromUtf8(fixture(QStringLiteral("kawase/") + fixtureName)); }

// Takes the page by value, so the caller's text stays as it is; QString::replace changes every
// occurrence, not just the first.
QString replaced(QString page, const QString &what, const QString &by) { return page.replace(what, by); }

// Investing pages by name for the single-pair cases.
const QMap<QString, QString> &pages()
{
    // Built once on the first call and kept for the run; initTestCase serves every key at
    // /p/<key>, and pageUrl turns a key back into that address.
    static const QMap<QString, QString> p = [] {
        QMap<QString, QString> m;
        m[QStringLiteral("usd")] = text(QStringLiteral("investing-usd-jpy.html"));
        // Writes the newest day's date with slashes instead of the Japanese form; investingPage
        // expects such ten-character dates to write no rows at all.
        m[QStringLiteral("usdSlashedDate")] =
            replaced(m[QStringLiteral("usd")], QStringLiteral("2025年01月15日"), QStringLiteral("2025/01/15"));
        // Adds a second class to the change header so its exact markup no longer matches;
        // investingFailures expects this page to show nothing, beep nothing and write nothing.
        m[QStringLiteral("usdNoChangeColumn")] =
            replaced(m[QStringLiteral("usd")], QStringLiteral("<th data-col-name=\"change\" class=\"noWrap\">"),
                     QStringLiteral("<th data-col-name=\"change\" class=\"noWrap pointer\">"));
        // An empty body; investingFailures expects the no-data prompt, one beep and one error box
        // for it.
        m[QStringLiteral("empty")] = QString();
        // The second day, 14 January 2025, broken three ways.
        const QString usd = m[QStringLiteral("usd")];
        // Each broken variant must find its text in the fixture, otherwise qFatal ends the whole
        // run, so a changed fixture cannot pass as a broken page that is in fact intact.
        const auto broken = [&usd](const QString &what, const QString &by) {
            if (!usd.contains(what))
                qFatal("fixture lacks %s", qPrintable(what));
            return replaced(usd, what, by);
        };
        // Drops the high 158.38, the low 157.27 and the change cell of the 250114 row, leaving the
        // date, close and open.
        m[QStringLiteral("usdCutAfterOpen")] =
            broken(QStringLiteral("<td data-real-value=\"158.38\">158.38</td>\n<td data-real-value=\"157.27\">157.27</td>\n"
                                  "<td class=\"bold greenFont\">0.37%</td>\n"),
                   QString());
        // Drops the close cell 158.07 of the 250114 row, so the later cells would move one place
        // to the left if they were read by position.
        m[QStringLiteral("usdNoClose")] =
            broken(QStringLiteral("<td class=\"greenFont\" data-real-value=\"158.07\">158.07</td>\n"), QString());
        // Turns the high 158.38 of the 250114 row into 157.00, below that row's low of 157.27.
        m[QStringLiteral("usdHighBelowLow")] = broken(QStringLiteral(">158.38<"), QStringLiteral(">157.00<"));
        return m;
    }();
    return p;
}

// A local address on a port TestServer reports unused, so every request to it fails; it serves as
// the sites base and as page addresses for the unreachable cases.
QString unreachableBase() { return QStringLiteral("http://127.0.0.1:%1").arg(TestServer::unusedPort()); }



// A prefix with the home folder and both data folders, a window whose text
// table shows "old" in its price columns, and the settings' data folder.
struct Desk {
    // Maps the Windows paths the code under test uses onto a temporary host folder; onC turns a
    // path relative to drive C into its host path.
    TempPrefix prefix;
    // Stands in for the window: box texts, grid cells and the prompts shown, with their sleep and
    // colour.
    FakeForm form;
    // Records the message boxes and beeps; most cases expect no text and no beeps.
    ScriptedUi ui;

    // A fresh Desk per case gives empty data folders, default boxes and a grid of "old", so each
    // case sees only its own source's writes.
    Desk()
    {
        QDir().mkpath(prefix.onC(kDataDir));
        QDir().mkpath(prefix.onC(kBoxDir));
        form.texts[QStringLiteral("HomeFolder")] = kHome;
        form.texts[QStringLiteral("TextFolder")] = kTextFolderBox;
        // Default start box; dateWalk sets its own value, and the other Exchange cases rely on
        // this day.
        form.texts[QStringLiteral("TextStartDate")] = QStringLiteral("20250113");
        // Para is global state, so every Desk sets it anew; exchangeErrors points it at a folder
        // that does not exist, and the next Desk puts it back.
        Para.TextDataDrive = AnsiStr<100>(kTextDataDrive);
        // Rows 1 to 10, columns 2 to 4 hold "old": a cell still showing "old" after a call was not
        // written by it. The cases pass row 5 to the code under test.
        for (int row = 1; row <= 10; ++row)
            for (int col = 2; col <= 4; ++col)
                form.setCell(kGrid, col, row, QStringLiteral("old"));
    }

    // Writes bytes to a path under the prefix's drive C, for stale temporary files, existing data
    // files or saved pages.
    void put(const QString &rel, const QByteArray &bytes) const { ::put(prefix.onC(rel), bytes); }

    // "folder/name" of every file in the two data folders.
    QStringList written() const { return filesBelow(prefix.driveC(), {kDataDir, kBoxDir}); }

    // The bytes of a file under the prefix's drive C, compared with fileBytes of the expected
    // lines.
    QByteArray bytes(const QString &rel) const { return hostBytes(prefix.onC(rel)); }

    // The cells of one text-table row as FakeForm reports them.
    QStringList gridCells(int row) const { return form.textTableRow(row); }
};

// Checks that exactly `expected` lie in `folder` with those lines.
void compareFiles(const Desk &desk, const QString &folder, const Files &expected)
{
    // Builds the sorted "folder/name" list, so a missing or an extra file in either data folder
    // fails the comparison before any bytes are checked.
    QStringList names;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        names << folder + QLatin1Char('/') + it.key();
    names.sort();
    // QCOMPARE returns only from compareFiles, so the callers check QTest::currentTestFailed
    // before going on.
    QCOMPARE(desk.written(), names);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(desk.bytes(folder + QLatin1Char('/') + it.key()), fileBytes(it.value()));
}

} // namespace

// One local server and one set of sites files serve all cases; Qt Test runs the slots in the order
// declared, with init before each data row.
class TestKawase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void dateWalk_data();
    void dateWalk();
    void recordsTaken_data();
    void recordsTaken();
    void dayFiles_data();
    void dayFiles();
    void exchangeErrors();

    void investingPage_data();
    void investingPage();
    void investingBrokenRowsAreNamedNotShifted_data();
    void investingBrokenRowsAreNamedNotShifted();
    void investingFailures_data();
    void investingFailures();
    void investingSavedCopy_data();
    void investingSavedCopy();
    void investingPairsInOrder();
    void investingErrorFailsTheRow();

private:
    void pointSites(const QString &base);
    // Address of one of the pages() variants, served under /p/ on the local server.
    QString pageUrl(const QString &name) const { return m_server.url(QStringLiteral("/p/") + name); }
    // Hit counts per path at this moment; the server lives for the whole run, so counts add up
    // across cases and only the differences from a snapshot tell what one call asked for.
    QHash<QString, int> hitsNow(const QStringList &paths) const;
    // The paths asked for since `before`, once per request, in `paths` order.
    QStringList requested(const QStringList &paths, const QHash<QString, int> &before) const;

    // Started once for the run; every served path keeps its body until it is served again.
    TestServer m_server;
    // Holds one sites file per base address, named by qHash of the base.
    QTemporaryDir m_sitesDir;
    // Filled by initTestCase from two inclusive date ranges; dateWalk counts hits on exactly these
    // days.
    QStringList m_days; // every yyyymmdd the Exchange answers for
    // Raised by each recordsTaken row, so no two rows share a day path.
    int m_recordDay = 0;
};

void TestKawase::initTestCase()
{
    // Without a running server every case would fail for the wrong reason, so the run stops here.
    QVERIFY(m_server.isRunning());
    QVERIFY(m_sitesDir.isValid());
    qputenv("HARVEX_TODAY", kToday.toLatin1());

    // The Exchange answers every day around the walks: with the file where
    // there is one, with its error page elsewhere.
    const auto serveRange = [this](QDate from, QDate to) {
        // Inclusive of both ends: the range from 20241225 to 20250131 gives 38 days.
        for (QDate d = from; d <= to; d = d.addDays(1))
            m_days << d.toString(QStringLiteral("yyyyMMdd"));
    };
    // Covers the January walks, including the one across the year's end.
    serveRange(QDate(2024, 12, 25), QDate(2025, 1, 31));
    // Covers the walk back over the leap day 20240229.
    serveRange(QDate(2024, 2, 25), QDate(2024, 3, 6));
    // A day with a fixture file is served as CSV, any other day gets the 404 page, so the walks
    // can ask for any of these days.
    for (const QString &day : std::as_const(m_days)) {
        const QString name = QStringLiteral("kawase/tfx-") + day + QStringLiteral(".csv");
        if (QFile::exists(QStringLiteral(HARVEX_FIXTURES "/") + name))
            m_server.serve(dayPath(day), fixture(name), "text/csv");
        else
            m_server.serve(dayPath(day), kExchangeNotFound, "text/html", 404);
    }

    // USD_JPY, the first pair, and AUD_USD, the last, get pages of their own.
    m_server.serve(kPairs.first().second, fixture(QStringLiteral("kawase/investing-usd-jpy.html")),
                   "text/html; charset=UTF-8");
    m_server.serve(kPairs.last().second, fixture(QStringLiteral("kawase/investing-aud-usd.html")),
                   "text/html; charset=UTF-8");
    // The six pairs between the first and the last share one page, which is why
    // investingPairsInOrder expects the same rows for all of them.
    for (qsizetype i = 1; i + 1 < kPairs.size(); ++i)
        m_server.serve(kPairs[i].second, fixture(QStringLiteral("kawase/investing-cross.html")),
                       "text/html; charset=UTF-8");
    // Each pages() variant is served under /p/ with its key.
    for (auto it = pages().cbegin(); it != pages().cend(); ++it)
        m_server.serve(QStringLiteral("/p/") + it.key(), it.value().toUtf8(), "text/html; charset=UTF-8");
    m_server.serve(QStringLiteral("/p/notFound"), kExchangeNotFound, "text/html", 404);
}

// Runs before every data row: puts the sites back on the live server after a case pointed them
// elsewhere, resets the day a dateWalk row moved, and clears the global closes and the global day
// count the Investing cases check.
void TestKawase::init()
{
    pointSites(m_server.url(QString()));
    qputenv("HARVEX_TODAY", kToday.toLatin1());
    getLatestTextData.fill(QString());
    DLnumTemp = 0;
}

void TestKawase::cleanupTestCase() { qunsetenv("HARVEX_TODAY"); }

void TestKawase::pointSites(const QString &base)
{
    // One file per base, written once: the settings reader keeps what it has
    // read of a file as long as its size and time look unchanged.
    const QString sites = m_sitesDir.filePath(QString::number(qHash(base)) + QStringLiteral(".ini"));
    // An existing file is left untouched, so its size and time stay as the settings reader last
    // saw them.
    if (!QFile::exists(sites)) {
        QFile f(sites);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[sites]\nTFX=" + base.toUtf8() + "\nInvesting=" + base.toUtf8() + "\n");
    }
    // The code under test finds its sites file through this variable; Sites::reload makes it take
    // effect for the next request.
    qputenv("HARVEX_SITES", sites.toLocal8Bit());
    Sites::reload();
}

QHash<QString, int> TestKawase::hitsNow(const QStringList &paths) const
{
    // Snapshot for requested(): one count per path.
    QHash<QString, int> h;
    for (const QString &p : paths)
        h[p] = m_server.hits(p);
    return h;
}

QStringList TestKawase::requested(const QStringList &paths, const QHash<QString, int> &before) const
{
    // Lists each path once per hit since the snapshot, in the order of `paths`, not in the order
    // asked; a path asked twice appears twice, so comparing with an expected list also proves each
    // day was asked exactly once.
    QStringList r;
    for (const QString &p : paths)
        for (int n = before.value(p); n < m_server.hits(p); ++n)
            r << p;
    return r;
}

// ---- The Exchange's daily files ----

void TestKawase::dateWalk_data()
{
    QTest::addColumn<QString>("startBox");
    QTest::addColumn<QString>("today");
    QTest::addColumn<int>("numC");
    // The days whose files the walk must ask for; the weekend days and the days after today are
    // left out.
    QTest::addColumn<QStringList>("days"); // the daily files asked for

    // The walk begins two days before the start box and covers numC calendar days, weekends
    // included in the count: 20250113 with 5 covers 20250111 to 20250115, of which the Saturday
    // and Sunday are not asked.
    QTest::newRow("weekend passed over, the fifth day ends it")
        << "20250113" << kToday << 5 << QStringList{"20250113", "20250114", "20250115"};
    // With today set to 20250114, the walk stops there although its fifth day would be 20250115.
    QTest::newRow("never a day after today") << "20250113" << "2025-01-14" << 5 << QStringList{"20250113", "20250114"};
    // Begins at Sunday 20250112; the days 20250113 to 20250116 are asked, the last one being
    // today.
    QTest::newRow("today itself is tried")
        << "20250114" << kToday << 5 << QStringList{"20250113", "20250114", "20250115", "20250116"};
    // Begins at 20241231; the fifth day, 20250104, is a Saturday, and the holiday 20250101 is
    // still asked.
    QTest::newRow("across the year's end")
        << "20250102" << kToday << 5 << QStringList{"20241231", "20250101", "20250102", "20250103"};
    // From 20240302 the walk begins at 20240229 and covers 20240229 to 20240304, skipping the
    // weekend 20240302 and 20240303.
    QTest::newRow("back over a leap day") << "20240302" << "2024-03-10" << 5
                                          << QStringList{"20240229", "20240301", "20240304"};
    // One day from 20250115 is 20250113.
    QTest::newRow("one day") << "20250115" << kToday << 1 << QStringList{"20250113"};
    // One day from 20250113 is Saturday 20250111, so nothing is asked.
    QTest::newRow("one day on a Saturday") << "20250113" << kToday << 1 << QStringList();
    QTest::newRow("day count 0") << "20250113" << kToday << 0 << QStringList();
    // The first day, 20250120, already lies after today.
    QTest::newRow("start date ahead of today") << "20250122" << kToday << 5 << QStringList();
    // A start box that is not eight valid yyyymmdd digits asks for nothing and shows no prompt.
    QTest::newRow("empty start box") << "" << kToday << 5 << QStringList();
    QTest::newRow("slashed start date") << "2025/01/13" << kToday << 5 << QStringList();
    QTest::newRow("no such day") << "20250230" << kToday << 5 << QStringList();
    QTest::newRow("no digits") << "yyyymmdd" << kToday << 5 << QStringList();
}

void TestKawase::dateWalk()
{
    QFETCH(QString, startBox);
    QFETCH(QString, today);
    QFETCH(int, numC);
    QFETCH(QStringList, days);

    Desk desk;
    desk.form.texts[QStringLiteral("TextStartDate")] = startBox;
    // Overrides the day set in init for this row only.
    qputenv("HARVEX_TODAY", today.toLatin1());
    QStringList paths;
    // Counts hits on every served day, so any day asked outside the expected list shows up in the
    // comparison.
    for (const QString &d : std::as_const(m_days))
        paths << dayPath(d);
    const auto before = hitsNow(paths);

    GetKawaseDataFromTFX(numC);

    QStringList expectedPaths;
    for (const QString &d : std::as_const(days))
        expectedPaths << dayPath(d);
    // requested() lists in m_days order, so both sides are sorted before comparing.
    expectedPaths.sort();
    QStringList got = requested(paths, before);
    got.sort();
    QCOMPARE(got, expectedPaths);

    // Only 13 to 15 January have files; every other day's answer is an
    // error page, which writes nothing.
    const QMap<QString, QString> usdRows{{"20250113", "250113,157.61,157.98,157.20,157.43,18234"},
                                         {"20250114", "250114,157.45,158.20,157.30,158.02,20112"},
                                         {"20250115", "250115,158.00,158.35,156.10,156.52,25410"}};
    // Rows come out oldest first, the order of the days asked.
    QStringList rows;
    for (const QString &d : std::as_const(days))
        if (usdRows.contains(d))
            rows << usdRows[d];
    // A walk that reaches no day with a file must not create USD_JPY.csv at all.
    if (rows.isEmpty())
        QCOMPARE(desk.written().filter(QStringLiteral("USD_JPY")), QStringList());
    else
        QCOMPARE(desk.bytes(kDataDir + QStringLiteral("/USD_JPY.csv")), fileBytes(withHeader("USD_JPY.csv", rows)));
    // Prompts are checked only when nothing was asked: then there must be none.
    if (days.isEmpty())
        QCOMPARE(desk.form.promptTexts(), QStringList());
    // The temporary file must not remain after the walk.
    QCOMPARE(desk.bytes(kTempHost), QByteArray("<missing>"));
    QCOMPARE(desk.ui.texts(), QStringList());
}

void TestKawase::recordsTaken_data()
{
    QTest::addColumn<QString>("record");
    QTest::addColumn<QString>("file"); // empty: the record is skipped
    QTest::addColumn<QString>("row");

    // Builds a twenty-field record with the given kind, session and pair; the other fields stay
    // fixed.
    const auto rec = [](const char *kind, const char *session, const char *pair) {
        return QStringLiteral("%1,20250113,%2,%3,CLK,0900,157.61,1012,157.98,1530,157.20,2359,157.43,-0.12,157.43,"
                              "157.42,157.44,18234,52110,143")
            .arg(QLatin1String(kind), QLatin1String(session), QLatin1String(pair));
    };
    // A row takes the date as yymmdd and fields 7, 9, 11, 13 and 18 of the record: 20250113
    // becomes 250113, followed by 157.61, 157.98, 157.20, 157.43 and 18234.
    const QString usdRow = QStringLiteral("250113,157.61,157.98,157.20,157.43,18234");

    // The file name is the pair with its slash turned into an underscore: USD/JPY gives
    // USD_JPY.csv.
    QTest::newRow("USD/JPY") << rec("D01", "01", "USD/JPY") << "USD_JPY.csv" << usdRow;
    QTest::newRow("EUR/JPY") << rec("D01", "01", "EUR/JPY") << "EUR_JPY.csv" << usdRow;
    QTest::newRow("any other pair") << rec("D01", "01", "ZAR/JPY") << "ZAR_JPY.csv" << usdRow;
    // JPY/TRY is taken while TRY/JPY is skipped: the pair's order decides.
    QTest::newRow("lira first only") << rec("D01", "01", "JPY/TRY") << "JPY_TRY.csv" << usdRow;
    // Blanks and a tab around the record do not stop it from being taken.
    QTest::newRow("blanks around the record") << "  " + rec("D01", "01", "USD/JPY") + "\t " << "USD_JPY.csv" << usdRow;
    QTest::newRow("TRY/JPY") << rec("D01", "01", "TRY/JPY") << "" << "";
    QTest::newRow("SEK/JPY") << rec("D01", "01", "SEK/JPY") << "" << "";
    QTest::newRow("MXN/JPY") << rec("D01", "01", "MXN/JPY") << "" << "";
    // Only the kind D01 and the session 01 are taken, matched exactly: D02, d01, 02 and 1 are all
    // skipped without a word.
    QTest::newRow("kind D02") << rec("D02", "01", "USD/JPY") << "" << "";
    QTest::newRow("kind d01") << rec("d01", "01", "USD/JPY") << "" << "";
    QTest::newRow("session 02") << rec("D01", "02", "USD/JPY") << "" << "";
    QTest::newRow("session 1") << rec("D01", "1", "USD/JPY") << "" << "";
    // Nine fields are skipped without a refusal, while ten fields below are refused: the two
    // shortest cases differ.
    QTest::newRow("nine fields") << "D01,20250113,01,GBP/JPY,CLK,0900,192.30,1000,193.10" << "" << "";
    // Too short for the values a row takes: named, and nothing written.
    QTest::newRow("ten fields") << "D01,20250113,01,AUD/JPY,CLK,0900,97.80,1000,98.10,1500" << "" << "refused";
    QTest::newRow("cut off before the volume")
        << "D01,20250113,01,USD/JPY,CLK,0900,157.61,1012,157.98,1530,157.20,2359,157.43,-0.12,157.43" << ""
        << "refused";
}

void TestKawase::recordsTaken()
{
    QFETCH(QString, record);
    QFETCH(QString, file);
    QFETCH(QString, row);

    // A day of its own for every record, far from the walks' days.
    const QString day = QStringLiteral("202503%1").arg(++m_recordDay, 2, 10, QLatin1Char('0'));
    // Header and record with CRLF endings, converted with Platform::toAnsi like a real daily file.
    m_server.serve(dayPath(day), Platform::toAnsi(QString::fromUtf8(kTfxHeader) + "\r\n" + record + "\r\n"),
                   "text/csv");
    Desk desk;

    QStringList refused;
    {
        // The refusals are read while the scope is still open, since the item belongs to it.
        const Outcome::ItemScope item(QStringLiteral("TFX"));
        DLTextDataFromTFX(day);
        refused = item.item().refused;
    }

    // The refusal names the row date 250113 with the same text the Investing rows use for missing
    // values.
    QCOMPARE(refused, row == QLatin1String("refused") ? QStringList{QStringLiteral("250113: 値が行の中にありません")}
                                                      : QStringList());
    // The fetch prompt comes first; a row prompt follows for a taken record and also for a refused
    // one, since "refused" is a non-empty row.
    QStringList prompts{kTemp + QStringLiteral("  ") + day};
    Files files;
    if (!row.isEmpty())
        prompts << kTemp + QStringLiteral(" : 250113");
    // withHeader supplies the file's header lines for the given file name.
    if (!file.isEmpty())
        files[file] = withHeader(file, {row});
    compareFiles(desk, kDataDir, files);
    // Stops here when compareFiles failed, since its QCOMPARE could not end this function.
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(desk.form.promptTexts(), prompts);
    QCOMPARE(desk.bytes(kTempHost), QByteArray("<missing>"));
}

void TestKawase::dayFiles_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QByteArray>("oldTemp");  // fct_temp.csv before; empty: none
    QTest::addColumn<QByteArray>("existing"); // USD_JPY.csv before; empty: none
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("prompts");

    // A fetch prompt: the temporary path, two blanks and the day; a row prompt: the path, " : "
    // and the record's yymmdd date.
    const QString fetched = kTemp + QStringLiteral("  ");
    const QString row = kTemp + QStringLiteral(" : ");

    // Three records of three pairs give three files and one row prompt per record.
    QTest::newRow("a day of every kind of record")
        << "20250113" << true << QByteArray() << QByteArray()
        << Files{{"USD_JPY.csv", withHeader("USD_JPY.csv", {"250113,157.61,157.98,157.20,157.43,18234"})},
                 {"EUR_JPY.csv", withHeader("EUR_JPY.csv", {"250113,161.10,161.55,160.72,161.02,5120"})},
                 {"ZAR_JPY.csv", withHeader("ZAR_JPY.csv", {"250113,8.33,8.37,8.30,8.35,9120"})}}
        << QStringList{fetched + "20250113", row + "250113", row + "250113", row + "250113"};
    // Two USD/JPY records give one USD_JPY row, from the record higher in the file, yet three row
    // prompts, so the second record is still announced.
    QTest::newRow("one pair twice: the upper record stays")
        << "20250114" << true << QByteArray() << QByteArray()
        << Files{{"USD_JPY.csv", withHeader("USD_JPY.csv", {"250114,157.45,158.20,157.30,158.02,20112"})},
                 {"EUR_JPY.csv", withHeader("EUR_JPY.csv", {"250114,161.00,161.80,160.90,161.63,6002"})}}
        << QStringList{fetched + "20250114", row + "250114", row + "250114", row + "250114"};
    // The existing 250115 row is replaced in its place, while the header lines and the rows of
    // other days keep their bytes, trailing commas included.
    QTest::newRow("a row of the same day replaced, the others kept")
        << "20250115" << true << QByteArray()
        << fileBytes({"USD/JPY", "F:DSHLE", "250114,157.4,158.1,157.2,158.0,", "250115,1,1,1,1,", "250116,2,2,2,2,"})
        << Files{{"USD_JPY.csv",
                  {"USD/JPY", "F:DSHLE", "250114,157.4,158.1,157.2,158.0,", "250115,158.00,158.35,156.10,156.52,25410",
                   "250116,2,2,2,2,"}},
                 {"EUR_JPY.csv", withHeader("EUR_JPY.csv", {"250115,161.60,162.00,160.80,161.08,7030"})}}
        << QStringList{fetched + "20250115", row + "250115", row + "250115"};

    // A stale temporary file holding a 20250110 record; if it were read, a 250110 row would
    // appear.
    const QByteArray oldTemp = Platform::toAnsi(QString::fromUtf8(kTfxHeader))
        + "\r\nD01,20250110,01,USD/JPY,CLK,0900,1,1,1,1,1,1,1,1,1,1,1,1,1,1\r\n";
    // 20250118 has no fixture, so the 404 page comes back with no records and only the fetch
    // prompt is shown.
    QTest::newRow("no file for the day: the error page has no records")
        << "20250118" << true << oldTemp << QByteArray() << Files() << QStringList{fetched + "20250118"};
    // Only the retry notes are shown, and the stale file is neither read nor left behind.
    QTest::newRow("Exchange unreachable: an old temporary file is not read")
        << "20250115" << false << oldTemp << QByteArray() << Files() << retryNotes();
}

void TestKawase::dayFiles()
{
    QFETCH(QString, day);
    QFETCH(bool, reachable);
    QFETCH(QByteArray, oldTemp);
    QFETCH(QByteArray, existing);
    QFETCH(Files, files);
    QFETCH(QStringList, prompts);

    Desk desk;
    if (!oldTemp.isEmpty())
        desk.put(kTempHost, oldTemp);
    if (!existing.isEmpty())
        desk.put(kDataDir + QStringLiteral("/USD_JPY.csv"), existing);
    // The next row's init points the sites back at the live server.
    if (!reachable)
        pointSites(unreachableBase());
    // Markers the Exchange must leave alone: a close at index 5 and the day count.
    getLatestTextData[5] = QStringLiteral("kept");
    DLnumTemp = 77;

    DLTextDataFromTFX(day);

    compareFiles(desk, kDataDir, files);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(desk.form.promptTexts(), prompts);
    // Each prompt other than the retry notes is shown for 100 with the window text colour.
    for (const FakeForm::Prompt &p : std::as_const(desk.form.prompts)) {
        if (retryNotes().contains(p.text))
            continue;
        QCOMPARE(p.sleep, 100);
        QCOMPARE(p.color, clWindowText);
    }
    QCOMPARE(desk.bytes(kTempHost), QByteArray("<missing>"));
    // The text table and the closes belong to the other sources.
    QCOMPARE(desk.gridCells(5), (QStringList{"old", "old", "old"}));
    QCOMPARE(getLatestTextData[5], QStringLiteral("kept"));
    QCOMPARE(DLnumTemp, 77);
    QCOMPARE(desk.ui.texts(), QStringList());
    QCOMPARE(desk.ui.beeps, 0);
}

void TestKawase::exchangeErrors()
{
    // A data folder that cannot be created: one day's reading passes the
    // error on, while the walk ends at that day without a word.
    Desk desk;
    // A folder under a drive path the prefix never created, so making the day's file fails.
    Para.TextDataDrive = AnsiStr<100>(QStringLiteral("c:\\missing\\textdata"));
    try {
        DLTextDataFromTFX(QStringLiteral("20250113"));
        // Reached only when no DataIOError left the call.
        QFAIL("the error did not reach the caller");
    } catch (const DataIOError &e) {
        QCOMPARE(e.typeName(), QString::fromLatin1(kFileCreateError));
    }

    // The fetch prompt and the one row prompt shown before the failed write.
    const QStringList upToTheError{kTemp + QStringLiteral("  20250113"), kTemp + QStringLiteral(" : 250113")};
    QCOMPARE(desk.form.promptTexts(), upToTheError);

    // The three days the default start box covers that have files.
    const QStringList paths{dayPath("20250113"), dayPath("20250114"), dayPath("20250115")};
    const auto before = hitsNow(paths);
    // Cleared so that the walk's prompts are compared on their own.
    desk.form.prompts.clear();
    GetKawaseDataFromTFX(5);
    // From the default start box the walk covers 20250111 to 20250115, yet only 20250113 is asked
    // before the error ends it, and no exception reaches this case.
    QCOMPARE(requested(paths, before), QStringList{dayPath("20250113")});
    QCOMPARE(desk.form.promptTexts(), upToTheError);
    QCOMPARE(desk.written(), QStringList());
    QCOMPARE(desk.ui.texts(), QStringList());
}

// ---- Investing ----

void TestKawase::investingPage_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("days");
    // Indexes into getLatestTextData and the values set before the call.
    QTest::addColumn<Entries>("before");      // closes left by earlier sources
    QTest::addColumn<QByteArray>("existing"); // USD_JPY.csv before; empty: none
    QTest::addColumn<QStringList>("lines");   // USD_JPY.csv after; empty: no file
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("grid"); // close, change, change in per cent
    QTest::addColumn<Entries>("after");

    // The page's four rows, oldest first, as the file should hold them; the prompts below run
    // newest first.
    const QStringList rows{"250110,158.18,158.87,157.23,157.73", "250113,157.74,158.21,157.02,157.48",
                           "250114,157.48,158.38,157.27,158.07", "250115,158.07,158.29,156.06,156.48"};
    const QStringList prompts{"USD_JPY  250115", "USD_JPY  250114", "USD_JPY  250113", "USD_JPY  250110"};
    // The close of the newest day, its change and its change in per cent: 156.48 minus 158.07 is
    // -1.59, and -1.59 / 158.07 × 100 ≈ -1.006, shown as -1.01.
    const QStringList grid{"  156.48", "  -1.59", "  -1.01"};

    // Two days give the two newest rows and two prompts; the newest close goes to index 2 and the
    // next to index 1, while index 0, set before, comes out empty.
    QTest::newRow("the two newest days") << "usd" << 2 << Entries{{0, "kept"}} << QByteArray()
                                         << withHeader("USD_JPY.csv", rows.mid(2)) << prompts.mid(0, 2) << grid
                                         << Entries{{2, "156.48"}, {1, "158.07"}, {0, ""}};
    // Asking for ten days takes the four rows the page has: their closes go to indexes 10 down to
    // 7, and index 6 comes out empty.
    QTest::newRow("day count beyond the table") << "usd" << 10 << Entries{{6, "kept"}} << QByteArray()
                                                << withHeader("USD_JPY.csv", rows) << prompts << grid
                                                << Entries{{10, "156.48"}, {9, "158.07"}, {8, "157.48"},
                                                           {7, "157.73"}, {6, ""}};
    // Zero days still writes the newest row and its close at index 0, but leaves the two change
    // cells empty.
    QTest::newRow("day count 0 still takes the newest day")
        << "usd" << 0 << Entries{} << QByteArray() << withHeader("USD_JPY.csv", rows.mid(3)) << prompts.mid(0, 1)
        << QStringList{"  156.48", "", ""} << Entries{{0, "156.48"}};
    // The existing header lines stay; the page's 250114 row replaces the old one, 250115 is added
    // in date order, and 250116 keeps its bytes.
    QTest::newRow("rows placed among the rows already held")
        << "usd" << 2 << Entries{} << fileBytes({"米ドル円", "F:DSHLE", "250114,1,1,1,1,5", "250116,2,2,2,2,6"})
        << QStringList{"米ドル円", "F:DSHLE", rows[2], rows[3], "250116,2,2,2,2,6"} << prompts.mid(0, 2) << grid
        << Entries{{2, "156.48"}, {1, "158.07"}};
    // Slashed dates write no file and show no prompt; the close cell shows only blanks, and the
    // earlier closes at indexes 3 and 2 are cleared.
    QTest::newRow("a ten-character date writes nothing")
        << "usdSlashedDate" << 3 << Entries{{3, "100"}, {2, "80"}} << QByteArray() << QStringList() << QStringList()
        << QStringList{"  ", "", ""} << Entries{{3, ""}, {2, ""}};
}

void TestKawase::investingPage()
{
    QFETCH(QString, page);
    QFETCH(int, days);
    QFETCH(Entries, before);
    QFETCH(QByteArray, existing);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, grid);
    QFETCH(Entries, after);

    Desk desk;
    if (!existing.isEmpty())
        desk.put(kBoxDir + QStringLiteral("/USD_JPY.csv"), existing);
    // Presets the closes an earlier source would have left.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        getLatestTextData[size_t(it.key())] = it.value();

    // Row 5, no saved copy, the pair's name, the page's address and the day count.
    GetKawaseDataFromInvestingSub(5, QString(), QStringLiteral("USD_JPY"), pageUrl(page), days);

    compareFiles(desk, kBoxDir, lines.isEmpty() ? Files() : Files{{"USD_JPY.csv", lines}});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(desk.form.promptTexts(), prompts);
    for (const FakeForm::Prompt &p : std::as_const(desk.form.prompts)) {
        if (retryNotes().contains(p.text))
            continue;
        QCOMPARE(p.sleep, 100);
        QCOMPARE(p.color, clWindowText);
    }
    QCOMPARE(desk.gridCells(5), grid);
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        QCOMPARE(getLatestTextData[size_t(it.key())], it.value());
    // The day count asked for is left in DLnumTemp.
    QCOMPARE(DLnumTemp, days);
    QCOMPARE(desk.ui.texts(), QStringList());
    QCOMPARE(desk.ui.beeps, 0);
}

void TestKawase::investingBrokenRowsAreNamedNotShifted_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("refused");

    // The same refusal text as the Exchange's short record.
    QTest::newRow("a row cut off after its open")
        << "usdCutAfterOpen" << QStringList{QStringLiteral("250114: 値が行の中にありません")};
    // Any cell of the row stands for any price: the change cell moves up
    // into the low's place, and the row's checks refuse it.
    QTest::newRow("a row without its close")
        << "usdNoClose" << QStringList{QStringLiteral("250114: 安値が数値ではありません")};
    // The cells are all there, but the high is below the low, and the row is refused for that.
    QTest::newRow("a high below its low") << "usdHighBelowLow" << QStringList{QStringLiteral("250114: 高値が安値より低い")};
}

// A broken row of the three newest is named in the item, which fails, and
// is not written; the rows around it are written as the page shows them,
// none of them moved by a cell the broken one lacked.
void TestKawase::investingBrokenRowsAreNamedNotShifted()
{
    QFETCH(QString, page);
    QFETCH(QStringList, refused);

    Desk desk;
    {
        // The call's outcome is collected in this item; the report is read after the scope ends.
        const Outcome::ItemScope item(QStringLiteral("USD_JPY"));
        GetKawaseDataFromInvestingSub(5, QString(), QStringLiteral("USD_JPY"), pageUrl(page), 3);
    }

    // The one item from the scope, and its result is Failed.
    QCOMPARE(desk.form.report().items().size(), 1);
    const Outcome::Item &outcome = desk.form.report().items().first();
    QCOMPARE(outcome.refused, refused);
    QCOMPARE(outcome.result, Outcome::Result::Failed);
    // Three days cover 250113 to 250115; only the refused 250114 is missing, and its neighbours
    // hold their own values.
    compareFiles(desk, kBoxDir,
                 Files{{"USD_JPY.csv", withHeader("USD_JPY.csv", {"250113,157.74,158.21,157.02,157.48",
                                                                  "250115,158.07,158.29,156.06,156.48"})}});
}

void TestKawase::investingFailures_data()
{
    QTest::addColumn<QString>("address");
    // The prompt expected last, in red for a second.
    QTest::addColumn<QString>("shown"); // in red for a second; empty: nothing
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QStringList>("boxes");

    // An empty page shows the no-data prompt, beeps once and opens one error box.
    QTest::newRow("empty page") << pageUrl(QStringLiteral("empty")) << "USD_JPYのデータなし。" << 1
                                << QStringList{"データ取得エラー"};
    // An unreachable site shows the same prompt after the retry notes, with no beep and no box.
    QTest::newRow("site unreachable") << unreachableBase() + QStringLiteral("/currencies/usd-jpy-historical-data")
                                      << "USD_JPYのデータなし。" << 0 << QStringList();
    // A page without the expected change header, and a 404 page, show nothing at all.
    QTest::newRow("no change column") << pageUrl(QStringLiteral("usdNoChangeColumn")) << "" << 0 << QStringList();
    QTest::newRow("an error page") << pageUrl(QStringLiteral("notFound")) << "" << 0 << QStringList();
}

void TestKawase::investingFailures()
{
    QFETCH(QString, address);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    QFETCH(QStringList, boxes);

    Desk desk;
    // Markers that a failed page must not touch.
    getLatestTextData[3] = QStringLiteral("kept");
    DLnumTemp = 77;

    GetKawaseDataFromInvestingSub(5, QString(), QStringLiteral("USD_JPY"), address, 3);

    // A site that is not there is tried twice more first.
    const QStringList retries =
        QLatin1String(QTest::currentDataTag()) == QLatin1String("site unreachable") ? retryNotes() : QStringList();
    QCOMPARE(desk.form.promptTexts(), retries + (shown.isEmpty() ? QStringList() : QStringList{shown}));
    if (!shown.isEmpty()) {
        // The final prompt stays up for 1000 in red.
        QCOMPARE(desk.form.prompts.last().sleep, 1000);
        QCOMPARE(desk.form.prompts.last().color, clRed);
    }
    QCOMPARE(desk.ui.beeps, beeps);
    QCOMPARE(desk.ui.texts(), boxes);
    // A failure writes no file, leaves the grid showing "old" and keeps both globals.
    QCOMPARE(desk.written(), QStringList());
    QCOMPARE(desk.gridCells(5), (QStringList{"old", "old", "old"}));
    QCOMPARE(getLatestTextData[3], QStringLiteral("kept"));
    QCOMPARE(DLnumTemp, 77);
}

void TestKawase::investingSavedCopy_data()
{
    QTest::addColumn<QByteArray>("saved"); // empty: the named copy does not exist
    QTest::addColumn<QString>("address");

    // The served USD_JPY page as bytes, the content of the saved copy.
    const QByteArray page = pages()[QStringLiteral("usd")].toUtf8();
    // An address that cannot be reached, so the row can only come from the saved copy.
    const QString nowhere = unreachableBase() + QStringLiteral("/p/usd");
    QTest::newRow("UTF-8") << page << nowhere;
    // The same page with a UTF-8 byte order mark in front.
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF" + page) << nowhere;
    // Without the named file the page is fetched from the address.
    QTest::newRow("no copy: the web") << QByteArray() << pageUrl(QStringLiteral("usd"));
}

void TestKawase::investingSavedCopy()
{
    QFETCH(QByteArray, saved);
    QFETCH(QString, address);

    Desk desk;
    // An empty `saved` leaves no file at the named path.
    if (!saved.isEmpty())
        desk.put(QStringLiteral("tavrel/saved.html"), saved);

    // One day, so only the newest row is written.
    GetKawaseDataFromInvestingSub(5, QStringLiteral("c:\\tavrel\\saved.html"), QStringLiteral("USD_JPY"), address, 1);

    compareFiles(desk, kBoxDir,
                 Files{{"USD_JPY.csv", withHeader("USD_JPY.csv", {"250115,158.07,158.29,156.06,156.48"})}});
}

void TestKawase::investingPairsInOrder()
{
    Desk desk;
    QStringList paths;
    for (const auto &p : kPairs)
        paths << p.second;
    const auto before = hitsNow(paths);

    // Row 5 and two days, for all eight pairs.
    GetKawaseDataFromInvesting(5, 2);

    // requested() lists in kPairs order, so this proves each page was fetched exactly once; the
    // prompt comparison below proves the order the pairs were handled in.
    QCOMPARE(requested(paths, before), paths);
    QStringList prompts;
    Files files;
    // The two newest rows of the shared page used by the six middle pairs.
    const QStringList cross{"250114,161.00,161.80,160.90,161.63", "250115,161.60,162.00,160.80,161.08"};
    for (const auto &p : kPairs) {
        // Each pair prompts its two days, newest first.
        prompts << p.first + QStringLiteral("  250115") << p.first + QStringLiteral("  250114");
        files[p.first + QStringLiteral(".csv")] = withHeader(p.first + QStringLiteral(".csv"), cross);
    }
    files["USD_JPY.csv"] =
        withHeader("USD_JPY.csv", {"250114,157.48,158.38,157.27,158.07", "250115,158.07,158.29,156.06,156.48"});
    files["AUD_USD.csv"] =
        withHeader("AUD_USD.csv", {"250114,0.6178,0.6215,0.6172,0.6196", "250115,0.6196,0.6233,0.6192,0.6222"});
    QCOMPARE(desk.form.promptTexts(), prompts);
    compareFiles(desk, kBoxDir, files);
    if (QTest::currentTestFailed())
        return;
    // All pairs share the row: the last one is what stays on show.
    QCOMPARE(desk.gridCells(5), (QStringList{"  0.6222", "   0.00", "   0.42"}));
    // The day count asked for is left in DLnumTemp.
    QCOMPARE(DLnumTemp, 2);
    // The pages pass through the line file on the text folder's drive.
    QCOMPARE(desk.bytes(QStringLiteral("tavrel/line.txt")),
             Platform::toAnsi(QString::fromUtf8(fixture(QStringLiteral("kawase/investing-aud-usd.html")))) + "\r\n");
}

// A pair whose file cannot be made fails the row with that reason; the
// error stops neither the other pairs nor the run.
void TestKawase::investingErrorFailsTheRow()
{
    Desk desk;
    // A text folder that does not exist, so no pair's file can be made.
    desk.form.texts[QStringLiteral("TextFolder")] = QStringLiteral("c:\\tavrel\\missing\\fx");
    QStringList paths;
    for (const auto &p : kPairs)
        paths << p.second;
    const auto before = hitsNow(paths);

    QString reason;
    {
        // The reason is read while the scope is still open.
        const Outcome::ItemScope item(QStringLiteral("row 5"));
        GetKawaseDataFromInvesting(5, 2);
        reason = item.item().reason;
    }
    // The reason names the file of USD_JPY, the first pair.
    QCOMPARE(reason, QString::fromUtf8("ファイルに書けません c:\\tavrel\\missing\\fx\\USD_JPY.csv"));
    // All eight pages are still fetched after the first pair's failure.
    QCOMPARE(requested(paths, before), paths);
    // The failed row keeps "old" in its price cells.
    QCOMPARE(desk.gridCells(5), (QStringList{"old", "old", "old"}));
}

// Runs without a GUI application; the moc include is needed because the Q_OBJECT class is declared
// in this file.
QTEST_GUILESS_MAIN(TestKawase)
#include "tst_kawase.moc"
