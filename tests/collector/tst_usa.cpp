// The US stock run against the local server, through the plain form: the
// walk back over the days, the rows written into each symbol's text data
// file, the US table, the progress and error texts. The whole run through
// the real window's button is tests/collector/tst_usa_window.cpp.
#include "ChartDef.h"
#include "FakeForm.h"
#include "Fixtures.h"
#include "RecordingShell.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "Usa.h"
#include "UsaFixtures.h"
#include "platform/Ansi.h"

#include <QDir>
#include <QTemporaryFile>
#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// A history row as the page writes it: the date text, then the open, high,
// low, close and adjusted close cells, all `price` unless the adjusted close
// is given, and the volume. A row written shows by its price which place
// of the page it was read from.
QByteArray historyRow(const char *date, const char *price, const char *adjusted = nullptr)
{
    const QByteArray cell = QByteArrayLiteral("<td class=\"Py(10px) Pstart(10px)\"><span>%1</span></td>");
    QByteArray row = QByteArrayLiteral("<tr class=\"BdT\"><td class=\"Py(10px) Ta(start) Pend(10px)\"><span>") + date
                     + "</span></td>";
    for (int i = 0; i < 4; ++i)
        row += QByteArray(cell).replace("%1", price);
    row += QByteArray(cell).replace("%1", adjusted ? adjusted : price);
    return row + QByteArray(cell).replace("%1", "1,000") + "</tr>\n";
}

// A row of historyRow() whose cell `n` (0: open, 1: high, ...) shows
// `value` instead.
QByteArray withCell(QByteArray row, int n, const char *value)
{
    const QByteArray cell = QByteArrayLiteral("Pstart(10px)\"><span>");
    qsizetype at = row.indexOf(cell);
    for (int i = 0; i < n; ++i)
        at = row.indexOf(cell, at + 1);
    at += cell.size();
    return row.replace(at, row.indexOf('<', at) - at, value);
}

// The row written for `day` (yymmdd) from a row of historyRow().
QString rowOf(const char *day, const char *price)
{
    return QStringLiteral("%1,%2,%2,%2,%2,1000").arg(QLatin1String(day), QLatin1String(price));
}

// A history page around `rows`, with page enough after them for the last
// row to be read.
QByteArray historyPage(const QByteArray &rows, const QByteArray &beforeTable = QByteArray())
{
    return "<html><body>" + beforeTable + "<table><tbody>\n" + rows + "</tbody></table>\n<p>"
           + QByteArray(1100, 'x') + "</p></body></html>\n";
}

} // namespace

class TestUsa : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void changeMonthName_data();
    void changeMonthName();
    void pageDatesFindWhatASearchFinds_data();
    void pageDatesFindWhatASearchFinds();
    void walk_data();
    void walk();
    void walkOnUnusualPages_data();
    void walkOnUnusualPages();
    void symbolsNoFileCanHold_data();
    void symbolsNoFileCanHold();
    void stopBetweenSymbols_data();
    void stopBetweenSymbols();

private:
    TestServer m_server;
    QTemporaryFile m_sites;
};

void TestUsa::initTestCase()
{
    QVERIFY(m_server.isRunning());
    QVERIFY(m_sites.open());
    m_sites.write("[sites]\nYahooFinance=" + m_server.url(QString()).toUtf8() + "\n");
    m_sites.flush();
    qputenv("HARVEX_SITES", m_sites.fileName().toLocal8Bit());
    Sites::reload();
    serveUsaHistory(m_server);
}

void TestUsa::cleanupTestCase()
{
    qunsetenv("HARVEX_SITES");
    qunsetenv("HARVEX_TODAY");
    Sites::reload();
}

void TestUsa::init()
{
    Para = ParameterType();
    // A Tuesday: yesterday is Monday 3 February, the weekend before it is
    // missing from the pages.
    qputenv("HARVEX_TODAY", "2025-02-04");
}

void TestUsa::changeMonthName_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("onPage");
    QTest::newRow("January") << "2025-01-15" << "Jan 15, 2025";
    QTest::newRow("first day of a month") << "2025-02-01" << "Feb 01, 2025";
    QTest::newRow("December") << "2024-12-31" << "Dec 31, 2024";
}

void TestUsa::changeMonthName()
{
    QFETCH(QString, date);
    QFETCH(QString, onPage);
    QCOMPARE(ChangeMonthName(date), onPage);
}

void TestUsa::pageDatesFindWhatASearchFinds_data()
{
    QTest::addColumn<QString>("page");
    for (const char *name : {"usa/aapl-history.html", "usa/msft-history.html", "usa/dji-history.html"})
        QTest::newRow(name) << QString::fromUtf8(fixture(QString::fromLatin1(name)));
    QTest::newRow("no page") << QString();
    QTest::newRow("only a date") << "Feb 3, 2025";
    QTest::newRow("both forms, again and again") << "Feb 3, 2025Feb 03, 2025Feb 3, 2025 Feb 03, 2025";
    QTest::newRow("dates within other text") << "xFeb 3, 20251, Feb 03, 20250,Jan 131, 2025 Jan 1, 2025,";
    QTest::newRow("commas close together") << ", 2025 Jan 3, 2025, Jan 03, 2025, 2025,, , 2025";
    QTest::newRow("not quite dates")
        << u8("Feb 13, 2025 Feb 3, 2024 FEB 3, 2025 Feb 3,2025 Feb  3, 2025 Feb ３, 2025 Feb 3, 2O25 Jan 31, 2025");
    QTest::newRow("a date cut off by the end") << "Jan 31, 2025 and Jan 3, 202";
}

// The places of the dates of a page are where a search through the page
// from each place finds each date text, for texts of either form, of
// days on the page and not on it, and for other text.
void TestUsa::pageDatesFindWhatASearchFinds()
{
    QFETCH(QString, page);
    QStringList texts{QStringLiteral("Feb 3, 2024"), QStringLiteral("Feb 3"), QStringLiteral("2025"),
                      QStringLiteral("Jan 31, 20251"), QStringLiteral(", 2025")};
    for (QDate day(2025, 1, 1); day <= QDate(2025, 2, 15); day = day.addDays(1)) {
        const QString text = ChangeMonthName(day.toString(Qt::ISODate));
        texts << text;
        if (day.day() < 10)
            texts << QString(text).remove(4, 1);
    }
    const PageDates dates(page);
    for (const QString &text : std::as_const(texts)) {
        for (qsizetype from = -2; from <= page.size() + 1; ++from) {
            if (dates.indexOf(text, from) != page.indexOf(text, from))
                QFAIL(qPrintable(QStringLiteral("\"%1\" from %2: %3, not %4")
                                     .arg(text)
                                     .arg(from)
                                     .arg(dates.indexOf(text, from))
                                     .arg(page.indexOf(text, from))));
        }
    }
}

void TestUsa::walk_data()
{
    QTest::addColumn<QString>("today");
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("startDate");
    QTest::addColumn<int>("dayCount");
    QTest::addColumn<QStringList>("rows");      // written into a new file
    QTest::addColumn<QStringList>("table");     // close, change, per cent
    QTest::addColumn<QStringList>("progress");  // prompt lines

    const QString monday = QStringLiteral("2025-02-03");
    const QString tuesday = QStringLiteral("2025-02-04");
    // Sunday and Saturday cost two counts; Friday is found and takes the
    // last one.
    QTest::newRow("day count 3 on a Monday")
        << monday << "AAPL" << "20250128" << 3 << QStringList{kAaplRows[1]} << QStringList{" 236.00", "", ""}
        << QStringList{"2/7  AAPL  250131"};
    // The page writes the first days of a month without a leading zero.
    QTest::newRow("days written without a leading zero")
        << tuesday << "AAPL" << "20250128" << 5 << kAaplRows << QStringList{" 228.01", "  -7.99", " -3.39"}
        << QStringList{"2/7  AAPL  250203", "2/7  AAPL  250131", "2/7  AAPL  250130"};
    QTest::newRow("days written with a leading zero")
        << tuesday << "MSFT" << "20250128" << 5 << kMsftRows << QStringList{" 410.92", "  -4.14", " -1.00"}
        << QStringList{"2/7  MSFT  250203", "2/7  MSFT  250131", "2/7  MSFT  250130"};
    // Yesterday is found; the weekend before it lies before the day before
    // the start date and ends the walk, whatever the count says.
    QTest::newRow("start date yesterday")
        << tuesday << "AAPL" << "20250203" << 10 << QStringList{kAaplRows[2]} << QStringList{" 228.01", "", ""}
        << QStringList{"2/7  AAPL  250203"};
    // Days missing from the page cost a count each but end the walk only
    // before the start date: with a count of 0, every day found back to the
    // first missing day before the start (here Monday 27) is written.
    QTest::newRow("day count 0 walks back to the start date")
        << tuesday << "AAPL" << "20250201" << 0
        << QStringList{"250127,224.02,232.15,224,229.86,94863400", "250128,230.85,240.19,230.81,238.26,75707600",
                       "250129,234.12,239.86,234.01,239.36,45486100"}
            + kAaplRows
        << QStringList{" 228.01", "  -7.99", " -3.39"}
        << QStringList{"2/7  AAPL  250203", "2/7  AAPL  250131", "2/7  AAPL  250130", "2/7  AAPL  250129",
                       "2/7  AAPL  250128", "2/7  AAPL  250127"};
    // Without a start date the walk goes back no further than the count.
    QTest::newRow("no start date") << tuesday << "AAPL" << "" << 2 << QStringList{kAaplRows[2]}
                                   << QStringList{" 228.01", "", ""} << QStringList{"2/7  AAPL  250203"};
    QTest::newRow("start date that is not a date")
        << tuesday << "AAPL" << "abc" << 0 << QStringList{kAaplRows[2]} << QStringList{" 228.01", "", ""}
        << QStringList{"2/7  AAPL  250203"};
    QTest::newRow("rows too near the end of the page")
        << tuesday << "BARE" << "20250128" << 5 << QStringList{} << QStringList{"   0.00", "", ""} << QStringList{};
    // The error page's body is the page: no day on it, nothing written.
    QTest::newRow("page not found") << tuesday << "GONE" << "20250128" << 5 << QStringList{}
                                    << QStringList{"   0.00", "", ""} << QStringList{};
    QTest::newRow("page cut short")
        << tuesday << "CUT" << "20250128" << 5 << QStringList{} << QStringList{"", "", ""}
        << QStringList{u8("再試行 1/2 127.0.0.1 接続が切れました"),
                       u8("再試行 2/2 127.0.0.1 接続が切れました"), u8("Load Error： CUT")};
    // A symbol is a file name in the US folder: one that reaches elsewhere
    // is refused before anything is fetched.
    QTest::newRow("symbol naming another folder")
        << tuesday << "..\\..\\AAPL" << "20250128" << 5 << QStringList{} << QStringList{"", "", ""}
        << QStringList{u8("Load Error： ..\\..\\AAPL")};
}

void TestUsa::walk()
{
    QFETCH(QString, today);
    QFETCH(QString, symbol);
    QFETCH(QString, startDate);
    QFETCH(int, dayCount);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, table);
    QFETCH(QStringList, progress);
    qputenv("HARVEX_TODAY", today.toLatin1());
    TempPrefix prefix;
    ScriptedUi ui;
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/usa")));
    Para.UsaDrive = QStringLiteral("c:\\tavrel\\usa");
    Para.MaxUSAmeigaraNum = 7;
    FakeForm form;
    const int hits = m_server.hits(QStringLiteral("/quote/AAPL/history"));

    const bool ok = DLAndGetHistricalDataFromUsaYahoo(QString(), 1, false, symbol, startDate, dayCount);

    QCOMPARE(ok, !progress.value(progress.size() - 1).startsWith(QStringLiteral("Load Error")));
    QVERIFY2(form.promptTexts() == progress, qPrintable(form.promptTexts().join(QLatin1Char('|'))));
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.texts().join(QLatin1Char('|'))));
    if (!ok)
        QCOMPARE(form.prompts.last().color, clRed);
    QCOMPARE(usaFile(prefix, symbol),
             rows.isEmpty() ? QByteArray("<missing>") : fileBytes(withHeader(symbol + QStringLiteral(".csv"), rows)));
    QCOMPARE((QStringList{form.cell(kUsaGrid, 3, 2), form.cell(kUsaGrid, 4, 2), form.cell(kUsaGrid, 5, 2)}), table);
    // Nothing was written anywhere else.
    QCOMPARE(filesBelow(prefix.driveC(), {QStringLiteral("."), QStringLiteral("tavrel"), QStringLiteral("tavrel/usa")}),
             rows.isEmpty() ? QStringList{} : QStringList{QStringLiteral("tavrel/usa/") + symbol + QStringLiteral(".csv")});
    if (symbol.contains(QLatin1Char('\\')))
        QCOMPARE(m_server.hits(QStringLiteral("/quote/AAPL/history")), hits);
    // A page without a single price cell is kept beside the run log.
    const QStringList kept = QDir(prefix.stateFolder() + QStringLiteral("/pages")).entryList(QDir::Files);
    if (symbol == QLatin1String("GONE")) {
        QCOMPARE(kept.size(), 1);
        QVERIFY2(kept[0].startsWith(QStringLiteral("yahoo-GONE-")), qPrintable(kept[0]));
        QCOMPARE(hostBytes(prefix.stateFolder() + QStringLiteral("/pages/") + kept[0]),
                 QByteArray("<html><body>Not Found</body></html>"));
        const QString log = QString::fromUtf8(hostBytes(prefix.stateFolder() + QStringLiteral("/harvex.log")));
        QVERIFY(log.contains(QStringLiteral("yahoo-GONE: ") + u8("目印が見つかりません「Pstart(10px)\"><span>」")));
    } else {
        QCOMPARE(kept, QStringList());
    }
}

void TestUsa::walkOnUnusualPages_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<int>("dayCount");
    QTest::addColumn<QStringList>("rows");  // written into a new file
    QTest::addColumn<QStringList>("days");  // found, in the walk's order
    QTest::addColumn<QStringList>("table"); // close, change, per cent
    QTest::addColumn<QStringList>("refused"); // days named and not written

    const QStringList closes{" 101.25", "  -2.00", " -1.94"};
    // Walked from Monday 3 February 2025 back to the start date, 28
    // January, unless the count ends it first. A day is looked for from
    // where the walk is on the page: a row it passed no longer counts.
    QTest::newRow("a date written again after the walk passed it")
        << historyPage(historyRow("Feb 3, 2025", "101.25") + historyRow("Jan 30, 2025", "102.25")
                       + historyRow("Jan 31, 2025", "103.25") + historyRow("Jan 30, 2025", "104.25")
                       + historyRow("Jan 29, 2025", "105.25") + historyRow("Jan 28, 2025", "106.25"))
        << 0
        << QStringList{rowOf("250128", "106.25"), rowOf("250129", "105.25"), rowOf("250130", "104.25"),
                       rowOf("250131", "103.25"), rowOf("250203", "101.25")}
        << QStringList{"250203", "250131", "250130", "250129", "250128"} << closes << QStringList{};
    QTest::newRow("dates out of order")
        << historyPage(historyRow("Feb 3, 2025", "101.25") + historyRow("Jan 30, 2025", "102.25")
                       + historyRow("Jan 31, 2025", "103.25") + historyRow("Jan 29, 2025", "104.25"))
        << 0 << QStringList{rowOf("250129", "104.25"), rowOf("250131", "103.25"), rowOf("250203", "101.25")}
        << QStringList{"250203", "250131", "250129"} << closes << QStringList{};
    QTest::newRow("days named before the table")
        << historyPage(historyRow("Feb 3, 2025", "101.25") + historyRow("Jan 31, 2025", "103.25")
                           + historyRow("Jan 30, 2025", "104.25"),
                       "<p>Closed Feb 1, 2025 and Feb 02, 2025; last update Jan 31, 2025</p>")
        << 0 << QStringList{rowOf("250130", "104.25"), rowOf("250131", "103.25"), rowOf("250203", "101.25")}
        << QStringList{"250203", "250131", "250130"} << closes << QStringList{};
    // A day found inside a cell of another row has no row of its own: its
    // cells are not inside the row it is found in, and it is named instead
    // of written with the next row's figures; the walk goes on at the next
    // row.
    QTest::newRow("a date inside a cell of a later row")
        << historyPage(historyRow("Feb 3, 2025", "101.25") + historyRow("Jan 31, 2025", "103.25", "Feb 2, 2025")
                       + historyRow("Jan 30, 2025", "104.25") + historyRow("Jan 29, 2025", "105.25"))
        << 0 << QStringList{rowOf("250129", "105.25"), rowOf("250130", "104.25"), rowOf("250203", "101.25")}
        << QStringList{"250203", "250202", "250130", "250129"} << QStringList{"", "", ""}
        << QStringList{"250202"};
    // A row without its volume cell is not given the next row's open as
    // its volume, and the next day is not lost.
    QTest::newRow("a row without its volume cell")
        << historyPage(historyRow("Feb 3, 2025", "101.25")
                       + QByteArray(historyRow("Jan 31, 2025", "103.25"))
                             .replace("<td class=\"Py(10px) Pstart(10px)\"><span>1,000</span></td></tr>", "</tr>")
                       + historyRow("Jan 30, 2025", "104.25"))
        << 0 << QStringList{rowOf("250130", "104.25"), rowOf("250203", "101.25")}
        << QStringList{"250203", "250131", "250130"} << QStringList{"", "", ""} << QStringList{"250131"};
    // A dividend row of a day stands beside the day's prices: the prices
    // are read, from whichever comes second.
    QTest::newRow("a dividend row before the day's prices")
        << historyPage(historyRow("Feb 3, 2025", "101.25")
                       + "<tr class=\"BdT\"><td class=\"Py(10px) Ta(start) Pend(10px)\"><span>Jan 31, 2025</span></td>"
                         "<td colspan=\"6\"><strong>0.25</strong> <span>Dividend</span></td></tr>\n"
                       + historyRow("Jan 31, 2025", "103.25") + historyRow("Jan 30, 2025", "104.25"))
        << 0 << QStringList{rowOf("250130", "104.25"), rowOf("250131", "103.25"), rowOf("250203", "101.25")}
        << QStringList{"250203", "250131", "250130"} << closes << QStringList{};
    // Prices that cannot be a day's (the high below the low) are kept out.
    QTest::newRow("a high below its low")
        << historyPage(historyRow("Feb 3, 2025", "101.25")
                       + withCell(historyRow("Jan 31, 2025", "103.25"), 1, "90.00")
                       + historyRow("Jan 30, 2025", "104.25"))
        << 0 << QStringList{rowOf("250130", "104.25"), rowOf("250203", "101.25")}
        << QStringList{"250203", "250131", "250130"} << QStringList{"", "", ""} << QStringList{"250131"};
    QTest::newRow("a date inside a cell of a row read")
        << historyPage(historyRow("Feb 3, 2025", "101.25", "Jan 30, 2025") + historyRow("Jan 31, 2025", "103.25")
                       + historyRow("Jan 30, 2025", "104.25"))
        << 0 << QStringList{rowOf("250130", "104.25"), rowOf("250131", "103.25"), rowOf("250203", "101.25")}
        << QStringList{"250203", "250131", "250130"} << closes << QStringList{};
    // Of the two ways of writing an early day of a month, the one that
    // comes first on the rest of the page is taken.
    QTest::newRow("both forms of a day, the short one first")
        << historyPage(historyRow("Feb 3, 2025", "101.25") + historyRow("Feb 03, 2025", "102.25")
                       + historyRow("Jan 31, 2025", "103.25"))
        << 0 << QStringList{rowOf("250131", "103.25"), rowOf("250203", "101.25")} << QStringList{"250203", "250131"}
        << closes << QStringList{};
    QTest::newRow("both forms of a day, the long one first")
        << historyPage(historyRow("Feb 03, 2025", "102.25") + historyRow("Feb 3, 2025", "101.25")
                       + historyRow("Jan 31, 2025", "103.25"))
        << 0 << QStringList{rowOf("250131", "103.25"), rowOf("250203", "102.25")} << QStringList{"250203", "250131"}
        << QStringList{" 102.25", "  -1.00", " -0.97"} << QStringList{};
    QTest::newRow("both forms of a day, one count")
        << historyPage(historyRow("Feb 03, 2025", "102.25") + historyRow("Feb 3, 2025", "101.25")) << 1
        << QStringList{rowOf("250203", "102.25")} << QStringList{"250203"} << QStringList{" 102.25", "", ""} << QStringList{};
    // The date is looked for as text: inside a longer text it is found,
    // the same day of another year or written otherwise is not.
    QTest::newRow("dates within other text")
        << historyPage(historyRow("Feb 3, 2024", "201.25") + historyRow("FEB 3, 2025", "202.25")
                       + historyRow("Feb 3,2025", "203.25") + historyRow("Feb 3, 20250", "101.25")
                       + historyRow("xJan 31, 2025", "103.25") + historyRow("Jan 131, 2025", "204.25")
                       + historyRow("Jan 30, 2025", "104.25"))
        << 0 << QStringList{rowOf("250130", "104.25"), rowOf("250131", "103.25"), rowOf("250203", "101.25")}
        << QStringList{"250203", "250131", "250130"} << closes << QStringList{};
    // The room a row needs is counted from where the walk stands: a day
    // found at the very end of the page, outside any row, is named and not
    // written.
    QTest::newRow("a day at the very end of the page")
        << historyPage(historyRow("Feb 3, 2025", "101.25") + historyRow("Jan 31, 2025", "103.25"))
               .replace("</body>", "Jan 30, 2025</body>")
        << 0 << QStringList{rowOf("250131", "103.25"), rowOf("250203", "101.25")}
        << QStringList{"250203", "250131", "250130"} << QStringList{"", "", ""} << QStringList{"250130"};
}

// The walk over pages whose dates are not one row each, newest first: the
// rows, the days and the closes are those of a search for each day through
// the rest of the page.
void TestUsa::walkOnUnusualPages()
{
    QFETCH(QByteArray, page);
    QFETCH(int, dayCount);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, days);
    QFETCH(QStringList, table);
    QFETCH(QStringList, refused);
    TempPrefix prefix;
    ScriptedUi ui;
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/usa")));
    put(prefix.onC(QStringLiteral("history.html")), page);
    Para.UsaDrive = QStringLiteral("c:\\tavrel\\usa");
    Para.MaxUSAmeigaraNum = 7;
    FakeForm form;

    {
        Outcome::ItemScope item(QStringLiteral("ODD"), kUsaGrid, 2);
        QVERIFY(DLAndGetHistricalDataFromUsaYahoo(QStringLiteral("c:\\history.html"), 1, false,
                                                  QStringLiteral("ODD"), QStringLiteral("20250128"), dayCount));
    }
    QCOMPARE(form.report().items().size(), 1);
    const Outcome::Item &outcome = form.report().items().first();
    QStringList refusedDays;
    for (const QString &r : outcome.refused)
        refusedDays << r.left(6);
    QCOMPARE(refusedDays, refused);
    QCOMPARE(outcome.result == Outcome::Result::Failed, !refused.isEmpty());

    QStringList progress;
    for (const QString &day : days)
        progress << QStringLiteral("2/7  ODD  ") + day;
    QVERIFY2(form.promptTexts() == progress, qPrintable(form.promptTexts().join(QLatin1Char('|'))));
    QCOMPARE(usaFile(prefix, QStringLiteral("ODD")), fileBytes(withHeader(QStringLiteral("ODD.csv"), rows)));
    QCOMPARE((QStringList{form.cell(kUsaGrid, 3, 2), form.cell(kUsaGrid, 4, 2), form.cell(kUsaGrid, 5, 2)}), table);
    QVERIFY2(ui.shown.isEmpty(), qPrintable(ui.texts().join(QLatin1Char('|'))));
}

void TestUsa::symbolsNoFileCanHold_data()
{
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("reason");
    QTest::newRow("device name") << "CON" << u8("Windowsで使えない名前 CON");
    QTest::newRow("device name in lower case") << "prn" << u8("Windowsで使えない名前 prn");
    QTest::newRow("numbered device with an extension") << "LPT1.X" << u8("Windowsで使えない名前 LPT1.X");
    QTest::newRow("ending in a dot") << "BRK." << u8("Windowsで使えない名前 BRK.");
    QTest::newRow("ending in a blank") << "BRK " << u8("Windowsで使えない名前 BRK ");
    QTest::newRow("naming a drive") << "C:X" << u8("ファイル名に使えない銘柄です");
}

// A symbol that cannot name its data file where Tavrel reads it fails with
// the reason before anything is fetched or written; the rest of the list is
// collected.
void TestUsa::symbolsNoFileCanHold()
{
    QFETCH(QString, symbol);
    QFETCH(QString, reason);
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    const QStringList list{symbol + QStringLiteral(",Listed"), QStringLiteral("AAPL,Apple Inc.")};
    makeUsaHome(prefix, list, 5);
    Para.UsaDrive = QStringLiteral("c:\\tavrel\\usa");
    FakeForm form;
    form.texts[QStringLiteral("HomeFolder")] = QStringLiteral("c:\\tavrel");
    form.texts[QStringLiteral("UsaStartDate")] = QStringLiteral("20250128");
    form.texts[QStringLiteral("SakkyuDate")] = QStringLiteral("5");
    form.texts[QStringLiteral("meigaraname")] = QStringLiteral("All");
    form.UsaMeigaraList = list;
    form.beginRun();
    const QStringList before = m_server.requestedTargets();

    GetUsaData();

    QCOMPARE(m_server.requestedTargets().mid(before.size()), QStringList{QStringLiteral("/quote/AAPL/history?p=AAPL")});
    QCOMPARE(filesBelow(prefix.driveC(), {QStringLiteral("tavrel/usa")}),
             (QStringList{QStringLiteral("tavrel/usa/AAPL.csv"), QStringLiteral("tavrel/usa/^DJI.csv")}));
    QCOMPARE(usaFile(prefix, QStringLiteral("AAPL")), fileBytes(withHeader(QStringLiteral("AAPL.csv"), kAaplRows)));
    QStringList outcomes;
    for (const Outcome::Item &item : form.report().items())
        outcomes << item.name + QLatin1Char(' ') + item.state();
    QCOMPARE(outcomes, (QStringList{symbol.trimmed() + u8(" 失敗: ") + reason, u8("AAPL 更新 3行")}));
    QCOMPARE(form.cell(kUsaGrid, kUsaGridStateColumn, 1), u8("失敗: ") + reason);
}

void TestUsa::stopBetweenSymbols_data()
{
    QTest::addColumn<int>("stopDuring"); // the symbol in progress when the user stops
    QTest::addColumn<int>("done");       // symbols whose files were written
    QTest::addColumn<QString>("last");   // the last prompt line
    QTest::newRow("during the first") << 1 << 1 << u8("中止しました 1/3　更新 1");
    QTest::newRow("during the second") << 2 << 2 << u8("中止しました 2/3　更新 2");
    QTest::newRow("during the last: nothing is left to stop") << 3 << 3 << u8("米国株取得　終了");
}

// The stop is taken between symbols: the symbol in progress is finished and
// no later one is fetched.
void TestUsa::stopBetweenSymbols()
{
    QFETCH(int, stopDuring);
    QFETCH(int, done);
    QFETCH(QString, last);
    struct StoppingForm : FakeForm {
        int stopDuring = 0;
        QStringList progress;
        void showProgress(int current, int total) override
        {
            progress << QStringLiteral("%1/%2").arg(current).arg(total);
            if (current == stopDuring)
                requestStop();
        }
    };
    TempPrefix prefix;
    ScriptedUi ui;
    RecordingShell shell;
    makeUsaHome(prefix, {QStringLiteral("AAPL,Apple Inc."), QStringLiteral("MSFT,Microsoft"), u8("^DJI,ダウ平均")}, 5);
    Para.UsaDrive = QStringLiteral("c:\\tavrel\\usa");
    StoppingForm form;
    form.stopDuring = stopDuring;
    form.texts[QStringLiteral("HomeFolder")] = QStringLiteral("c:\\tavrel");
    form.texts[QStringLiteral("UsaStartDate")] = QStringLiteral("20250128");
    form.texts[QStringLiteral("SakkyuDate")] = QStringLiteral("5");
    form.texts[QStringLiteral("meigaraname")] = QStringLiteral("All");
    form.UsaMeigaraList = QStringList{QStringLiteral("AAPL,Apple Inc."), QStringLiteral("MSFT,Microsoft"), u8("^DJI,ダウ平均")};
    form.beginRun();

    GetUsaData();

    const bool stopped = done < 3;
    QCOMPARE(form.progress, (QStringList{"1/3", "2/3", "3/3"}.mid(0, done)));
    QCOMPARE(usaFile(prefix, QStringLiteral("AAPL")), fileBytes(withHeader(QStringLiteral("AAPL.csv"), kAaplRows)));
    QCOMPARE(usaFile(prefix, QStringLiteral("MSFT")),
             done >= 2 ? fileBytes(withHeader(QStringLiteral("MSFT.csv"), kMsftRows)) : QByteArray("<missing>"));
    QCOMPARE(usaFile(prefix, QStringLiteral("^DJI")),
             fileBytes(withHeader(QStringLiteral("^DJI.csv"), done == 3 ? kDjiOld + kDjiNew : kDjiOld)));
    QCOMPARE(form.promptTexts().last(), last);
    QCOMPARE(form.prompts.last().color, clRed);
    QCOMPARE(form.runStopped(), stopped);
    // A stopped run ends without its closing sound (the beep stands in for
    // it here).
    QCOMPARE(ui.beeps, stopped ? 0 : 1);
    QVERIFY(ui.shown.isEmpty());
}

QTEST_GUILESS_MAIN(TestUsa)
#include "tst_usa.moc"
