// The index and fund sources against a local server: the rows each writes
// (exact bytes), how far each walk goes, what the text table shows, the line
// file of the fund pages, and every failure as the user sees it.
#include "DataIO.h"
#include "FakeForm.h"
#include "Fixtures.h"
#include "Outcome.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "Text.h"
#include "TextSources.h"
#include "platform/Ansi.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Selects which of the three collector functions run() calls. Data tables store it in an int
// column and the test casts it back with Source(source).
enum Source { Nikkei, Minkabu, Monex };

using Entries = QMap<int, QString>;

// The text folder box value that Desk puts into the form. The Nikkei and Monex sources write their
// files under tavrel/textdata on the prefix's drive C.
const QString kTextFolder = QStringLiteral("c:\\tavrel\\textdata");
// The index source writes where the run tells it, not into the text folder box.
const QString kMinkabuDrive = QStringLiteral("c:\\tavrel\\ssec");
// Name of the table whose rows show close, change and change in per cent in columns 2 to 4.
const QString kGrid = QStringLiteral("AddTextGrid");
// The title heading the minkabuNoTitle page loses. The failure case for ^SSEC expects this exact
// text quoted in its red prompt.
const QString kTitleMarker = QStringLiteral("<h1 title=\"上海総合指数の株価時系列データ\" class=\"title_box\">");
// The volume header that the minkabuNoVolumeHeader page replaces. The failure for another name
// such as 上海総合 quotes it.
const QString kVolumeHeader = QStringLiteral("<th width=\"120\">売買高(株)</th>");
// Bytes Desk writes into line.txt before each case. A source that leaves the line file alone keeps
// exactly these bytes, so comparing with them shows the file was not touched.
const QByteArray kOldLineFile("old page\r\n");

// Reads a fixture under sources/ and takes its bytes as UTF-8.
QString text(const QString &fixtureName)
{
    return QString::fromUtf8(fixture(QStringLiteral("sources/") + fixtureName));
}

// Takes the page by value, so the caller's copy stays unchanged. Every occurrence of `what` is
// replaced.
QString replaced(QString page, const QString &what, const QString &by) { return page.replace(what, by); }

// The fixture `fixtureName` with `what`, which it must hold, written as `by`.
QString broken(const QString &fixtureName, const QString &what, const QString &by)
{
    const QString page = text(fixtureName);
    // Aborts the whole test when the text to break is gone from the fixture. Without this, an
    // edited fixture would serve the unbroken page and the case would test nothing.
    if (!page.contains(what))
        qFatal("%s lacks %s", qPrintable(fixtureName), qPrintable(what));
    return replaced(page, what, by);
}

// The page as a site written with CR LF gives it, each value on a line of
// its own inside its cell.
QString crLfCells(QString page, const QStringList &cellStarts, const QString &cellEnd)
{
    // Line ends become CR LF first. If this ran after the insertions below, their own CR LF would
    // turn into CR CR LF.
    page.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    // After each cell start a line break and four blanks are added, so the value begins on the
    // next line.
    for (const QString &start : cellStarts)
        page.replace(start, start + QStringLiteral("\r\n    "));
    // Every occurrence of cellEnd in the whole page gets a line break and two blanks before it,
    // not only those closing the cells named in cellStarts.
    return page.replace(cellEnd, QStringLiteral("\r\n  ") + cellEnd);
}

// A fund's list of `rows` days, newest first from 15 January 2025, with
// prices of four and five digits; `dates` and `prices` get them as written
// into rows.
QString longFundPage(int rows, QStringList *dates, QStringList *prices)
{
    // The head carries kMonexListMarker so that the Monex source finds the list, just as on the
    // fixture page.
    QString page = QStringLiteral("<html><body><table class=\"price-list\"><thead><tr><th>基準日</th>"
                                  "<th>基準価額</th>")
        + TextSources::kMonexListMarker + QStringLiteral("</tr></thead>\n<tbody>\n");
    // Steps back one calendar day per row, weekends included. Row 0 is 2025-01-15 and row 1 is
    // 2025-01-14.
    QDate day(2025, 1, 15);
    for (int i = 0; i < rows; ++i, day = day.addDays(-1)) {
        // Prices run from 9500 to 10499. For example, i = 0 gives 9500, and i = 14 gives 9500 +
        // 518 = 10018.
        const int price = 9500 + (i * 37) % 1000;
        // The price is written with a thousands comma: price / 1000, then the remainder padded to
        // three digits, so 10018 becomes "10,018" and 9500 becomes "9,500". The month and day have
        // no padding, as on the fixture page.
        page += QStringLiteral("<tr><td>%1年%2月%3日</td><td class=\"sp\">%4,%5</td><td>1,%6</td></tr>\n")
                    .arg(day.year())
                    .arg(day.month())
                    .arg(day.day())
                    .arg(price / 1000)
                    .arg(price % 1000, 3, 10, QLatin1Char('0'))
                    .arg(100 + i % 900);
        *dates << day.toString(QStringLiteral("yyMMdd"));
        *prices << QString::number(price);
    }
    // Closes the table, body and document after the last row.
    return page + QStringLiteral("</tbody></table></body></html>\n");
}

// Every page the cases use, by name; the variants are the fixtures with one
// thing taken out or put in.
const QMap<QString, QString> &pages()
{
    // Built once on first call. initTestCase serves these pages and the cases build expected line
    // files from the same strings, so both always agree.
    static const QMap<QString, QString> p = [] {
        QMap<QString, QString> m;
        m[QStringLiteral("nikkei")] = text(QStringLiteral("nikkei-vi.html"));
        // The index name is swapped for another, so the source cannot find the instrument it looks
        // for.
        m[QStringLiteral("nikkeiNoMarker")] = replaced(m[QStringLiteral("nikkei")],
                                                       QStringLiteral("日経平均ボラティリティー・インデックス"),
                                                       QStringLiteral("日経平均株価"));
        m[QStringLiteral("minkabu")] = text(QStringLiteral("minkabu-ssec.html"));
        m[QStringLiteral("minkabuShortDate")] = text(QStringLiteral("minkabu-short-date.html"));
        // The title keeps its tag but loses its attributes, so the title marker is absent while
        // the volume header stays.
        m[QStringLiteral("minkabuNoTitle")] = replaced(m[QStringLiteral("minkabu")], kTitleMarker, QStringLiteral("<h1>"));
        m[QStringLiteral("minkabuNoVolumeHeader")] =
            replaced(m[QStringLiteral("minkabu")], kVolumeHeader, QStringLiteral("<th>出来高</th>"));
        m[QStringLiteral("monex")] = text(QStringLiteral("monex-fund.html"));
        // Deletes the three older rows of the fixture list, leaving only the newest day.
        m[QStringLiteral("monexOneRow")] = replaced(
            m[QStringLiteral("monex")],
            QStringLiteral("<tr><td>2025年1月14日</td><td class=\"sp\">10,050</td><td>1,230</td></tr>\n"
                           "<tr><td>2025年1月10日</td><td class=\"sp\">9,987</td><td>1,228</td></tr>\n"
                           "<tr><td>2025年1月9日</td><td class=\"sp\">9,990</td><td>1,225</td></tr>\n"),
            QString());
        // A notice table is put before the list, so the first cell after the list head is text and
        // not a date.
        m[QStringLiteral("monexNoteFirst")] =
            replaced(m[QStringLiteral("monex")], QStringLiteral("<table class=\"price-list\">"),
                     QStringLiteral("<table class=\"notice\"><tr><td>基準価額は1万口当たり</td></tr></table>\n"
                                    "<table class=\"price-list\">"));
        // The list marker gives way to another heading, so the source finds no list.
        m[QStringLiteral("monexNoMarker")] = replaced(m[QStringLiteral("monex")], TextSources::kMonexListMarker,
                                                      QStringLiteral("<th>純資産総額</th>"));
        // Served with zero bytes.
        m[QStringLiteral("empty")] = QString();
        m[QStringLiteral("monexCrLf")] = text(QStringLiteral("monex-fund-crlf.html"));
        m[QStringLiteral("minkabuCrLf")] = crLfCells(
            m[QStringLiteral("minkabu")], {QStringLiteral("<td class=\"tal\">"), QStringLiteral("<td class=\"num\">")},
            QStringLiteral("</td>"));
        // Here each value follows a comment tag inside a div, so the cell end to break before is
        // </div>.
        m[QStringLiteral("nikkeiCrLf")] =
            crLfCells(m[QStringLiteral("nikkei")], {QStringLiteral("<!--daily_changing-->")}, QStringLiteral("</div>"));
        return m;
    }();
    return p;
}

// Nothing listens on this port, so the connection fails. The path is never reached.
QString unreachableUrl() { return QStringLiteral("http://127.0.0.1:%1/p").arg(TestServer::unusedPort()); }



// The table row each source writes to. These are the same numbers run() passes to the collectors
// as their first argument.
int gridRow(Source s) { return s == Nikkei ? 6 : s == Minkabu ? 7 : 9; }

// An empty inFname means the page is fetched from address. Minkabu writes into kMinkabuDrive,
// while the others use the text folder box.
void run(Source s, const QString &outFname, const QString &address, int days, const QString &inFname = QString())
{
    switch (s) {
    case Nikkei: GetNikkeiStockIndex(6, inFname, outFname, address, days); break;
    case Minkabu: GetSSECDataFromMinkabu(7, inFname, outFname, address, kMinkabuDrive, days); break;
    // The fund source also needs the list marker it must find on the page.
    case Monex: GetDataFromMonex(9, TextSources::kMonexListMarker, inFname, outFname, address, days); break;
    }
}

// A prefix with the two data folders and an old line file, and a window
// whose text table row shows "old" in its three price columns.
struct Desk {
    // Declared first, so it is constructed before form and ui and destroyed after them. The
    // constructor body needs its drive paths.
    TempPrefix prefix;
    FakeForm form;
    // Records beeps and message boxes, so cases can assert none or exactly which ones.
    ScriptedUi ui;

    Desk()
    {
        // Both data folders exist before any run, so a source writes into an existing folder and
        // written() can list both.
        QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
        QDir().mkpath(prefix.onC(QStringLiteral("tavrel/ssec")));
        // line.txt sits directly under tavrel. If it cannot be opened, the old bytes are simply
        // not written.
        QFile line(prefix.onC(QStringLiteral("tavrel/line.txt")));
        if (line.open(QIODevice::WriteOnly))
            line.write(kOldLineFile);
        form.texts[QStringLiteral("TextFolder")] = kTextFolder;
        // All ten rows get "old" in the three price columns. A source that writes its row replaces
        // all three, and a failing one must leave them as they are.
        for (int row = 1; row <= 10; ++row)
            for (int col = 2; col <= 4; ++col)
                form.setCell(kGrid, col, row, QStringLiteral("old"));
    }

    // "folder/name" of every file in the two data folders.
    QStringList written() const
    {
        // Relative "folder/name" paths, so cases can assert exactly which files a run created and
        // no others.
        return filesBelow(prefix.driveC(), {QStringLiteral("tavrel/textdata"), QStringLiteral("tavrel/ssec")});
    }

    QStringList gridCells(int row) const { return form.textTableRow(row); }
};

} // namespace

class TestTextSources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each test function and resets the shared state the collectors read and write.
    void init();
    void walks_data();
    void walks();
    void brokenRowsAreNamedNotShifted_data();
    void brokenRowsAreNamedNotShifted();
    void failures_data();
    void failures();
    void errorsEndTheRun_data();
    void errorsEndTheRun();
    void savedCopyInsteadOfTheWeb_data();
    void savedCopyInsteadOfTheWeb();
    void fundPageGoesToTheLineFile_data();
    void fundPageGoesToTheLineFile();
    void runEntries_data();
    void runEntries();
    void cellsSpanningLines_data();
    void cellsSpanningLines();
    void longFundListAsRowByRow();

private:
    // Pages from pages() are served under /p/ followed by their name.
    QString pageUrl(const QString &name) const { return m_server.url(QStringLiteral("/p/") + name); }

    TestServer m_server;
    // Holds sites.ini for the lifetime of the test object, so HARVEX_SITES points at an existing
    // file through every case.
    QTemporaryDir m_sitesDir;
};

void TestTextSources::initTestCase()
{
    QVERIFY(m_server.isRunning());
    // Each named page is served as UTF-8 HTML under /p/.
    for (auto it = pages().cbegin(); it != pages().cend(); ++it)
        m_server.serve(QStringLiteral("/p/") + it.key(), it.value().toUtf8(), "text/html; charset=UTF-8");
    // The real addresses, for the run's entries; the second fund is told
    // apart from the first by its own prices.
    m_server.serve(QStringLiteral("/nkave/index/profile"), fixture(QStringLiteral("sources/nikkei-vi.html")));
    // The run's entry functions use these paths. runEntries relies on them and on sites.ini
    // pointing at this server.
    m_server.serve(QStringLiteral("/stock/.SSEC/daily_bar"), fixture(QStringLiteral("sources/minkabu-ssec.html")));
    m_server.serve(QStringLiteral("/detail/42312195"), fixture(QStringLiteral("sources/monex-fund.html")));
    m_server.serve(QStringLiteral("/detail/0231118A"), fixture(QStringLiteral("sources/monex-fund-3x.html")));

    QVERIFY(m_sitesDir.isValid());
    const QString sites = m_sitesDir.filePath(QStringLiteral("sites.ini"));
    QFile f(sites);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The server's base address, shared by all three site names below.
    const QByteArray base = m_server.url(QString()).toUtf8();
    f.write("[sites]\nNikkeiIndexes=" + base + "\nMinkabu=" + base + "\nMonex=" + base + "\n");
    f.close();
    qputenv("HARVEX_SITES", sites.toLocal8Bit());
    // Re-read after the environment variable is set, so the sources use the local server from here
    // on.
    Sites::reload();
}

void TestTextSources::init()
{
    // getLatestTextData is the shared store of closes indexed by slot. Clearing it keeps one
    // case's closes from leaking into the next case's expectations.
    getLatestTextData.fill(QString());
    // walks checks that this ends equal to the day count, so it must start from zero.
    DLnumTemp = 0;
}

void TestTextSources::walks_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("outFname");
    QTest::addColumn<int>("days");
    QTest::addColumn<Entries>("before");   // closes left by earlier sources
    QTest::addColumn<QByteArray>("existing"); // the file before the run; empty: none
    QTest::addColumn<QStringList>("lines");  // the file after; empty: no file
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("grid");   // close, change, change in per cent
    QTest::addColumn<Entries>("after");

    // Output name for the volatility index, used as both file name and prompt text.
    const QString vix = QStringLiteral("日経ボラ");
    // The written close keeps a leading blank, " 22.47", while the table cell pads it to "
    // 22.47".
    const QStringList vixLines = withHeader(vix + QStringLiteral(".csv"), {QStringLiteral("250115,21.50,23.10,21.02, 22.47")});
    const QStringList vixPrompt{QStringLiteral("日経ボラ  2025/01/15")};
    // One day has no day before: a close an earlier source left below it is
    // another instrument's and is not compared with.
    const QStringList vixGrid{QStringLiteral("   22.47"), QString(), QString()};
    // With day count 1 the close goes to slot 1 and slot 0 is emptied, so the earlier source's
    // 21.47 is not compared with.
    QTest::newRow("nikkei: one day, day count 1") << int(Nikkei) << "nikkei" << vix << 1 << Entries{{0, "21.47"}}
                                                  << QByteArray() << vixLines << vixPrompt << vixGrid
                                                  << Entries{{1, " 22.47"}, {0, ""}, {2, ""}};
    // The same page with day count 5: the close lands in slot 5 and slot 4 is emptied.
    QTest::newRow("nikkei: one day, day count 5") << int(Nikkei) << "nikkei" << vix << 5 << Entries{{4, "21.47"}}
                                                  << QByteArray() << vixLines << vixPrompt << vixGrid
                                                  << Entries{{5, " 22.47"}, {4, ""}, {3, ""}};

    const QString ssec = QStringLiteral("^SSEC");
    // The six days on the page, oldest first. Each row ends with an empty volume field after the
    // trailing comma.
    const QStringList ssecRows{
        QStringLiteral("250108,3120.00,3160.00,3110.00,3155.75,"), QStringLiteral("250109,3150.00,3172.00,3140.00,3162.00,"),
        QStringLiteral("250110,3160.00,3185.00,3150.00,3168.52,"), QStringLiteral("250113,3180.00,3205.00,3170.50,3190.25,"),
        QStringLiteral("250114,3200.00,3235.00,3198.75,3227.00,"), QStringLiteral("250115,3230.00,3245.50,3221.25,3240.50,")};
    // One prompt per day taken, newest first.
    const QStringList ssecPrompts{QStringLiteral("^SSEC  2025/01/15"), QStringLiteral("^SSEC  2025/01/14"),
                                  QStringLiteral("^SSEC  2025/01/13"), QStringLiteral("^SSEC  2025/01/10"),
                                  QStringLiteral("^SSEC  2025/01/09"), QStringLiteral("^SSEC  2025/01/08")};
    // 3240.50 - 3227.00 = 13.50, and 13.50 / 3227.00 × 100 = 0.418, shown as 0.42.
    const QStringList ssecGrid{QStringLiteral("  3240.50"), QStringLiteral("  13.50"), QStringLiteral("   0.42")};
    // Day count 3 takes the three newest rows into the file. Their closes fill slots 3, 2 and 1
    // from the newest down, and slot 0 is emptied.
    QTest::newRow("minkabu: the three newest days") << int(Minkabu) << "minkabu" << ssec << 3 << Entries{} << QByteArray()
                                                    << withHeader("^SSEC.csv", ssecRows.mid(3)) << ssecPrompts.mid(0, 3)
                                                    << ssecGrid
                                                    << Entries{{3, "3240.50"}, {2, "3227.00"}, {1, "3190.25"}, {0, ""}};
    // Only six days exist, so all are written. The newest goes to slot 10 and the oldest, 3155.75,
    // to slot 5; slot 4, below the last day, loses "kept".
    QTest::newRow("minkabu: day count beyond the page")
        << int(Minkabu) << "minkabu" << ssec << 10 << Entries{{4, "kept"}} << QByteArray()
        << withHeader("^SSEC.csv", ssecRows) << ssecPrompts << ssecGrid
        << Entries{{10, "3240.50"}, {9, "3227.00"}, {5, "3155.75"}, {4, ""}};
    // No slot lies below 0, so only the close is shown and the change cells stay empty.
    QTest::newRow("minkabu: day count 0 still takes the newest day")
        << int(Minkabu) << "minkabu" << ssec << 0 << Entries{} << QByteArray() << withHeader("^SSEC.csv", ssecRows.mid(5))
        << ssecPrompts.mid(0, 1) << QStringList{"  3240.50", "", ""} << Entries{{0, "3240.50"}};
    // Rows are merged by date. 250113 takes the page's values over the file's 9s, 250114 and
    // 250115 are inserted in order, and the file's 250108 and 250116 stay.
    QTest::newRow("minkabu: rows placed into an existing file")
        << int(Minkabu) << "minkabu" << ssec << 3 << Entries{}
        << fileBytes({"^SSEC.csv", "F:DSHLE", "250108,1,1,1,1,", "250113,9,9,9,9,", "250116,2,2,2,2,"})
        << QStringList{"^SSEC.csv", "F:DSHLE", "250108,1,1,1,1,", ssecRows[3], ssecRows[4], ssecRows[5], "250116,2,2,2,2,"}
        << ssecPrompts.mid(0, 3) << ssecGrid << Entries{{3, "3240.50"}};
    // Nothing is written and nothing prompted. The first cell is left as two blanks and the slots
    // the earlier source filled are emptied.
    QTest::newRow("minkabu: a nine-character date ends the walk")
        << int(Minkabu) << "minkabuShortDate" << ssec << 3 << Entries{{3, "100"}, {2, "80"}} << QByteArray()
        << QStringList() << QStringList() << QStringList{"  ", "", ""} << Entries{{3, ""}, {2, ""}};
    // The page lacks the volume header, yet a lower-case ^ssec still finds the title marker.
    QTest::newRow("minkabu: the title marker whatever the case")
        << int(Minkabu) << "minkabuNoVolumeHeader" << "^ssec" << 1 << Entries{{0, "3227.00"}} << QByteArray()
        << withHeader("^ssec.csv", ssecRows.mid(5)) << QStringList{"^ssec  2025/01/15"}
        << QStringList{"  3240.50", "", ""} << Entries{{1, "3240.50"}, {0, ""}};
    // A name other than ^SSEC is found through the volume header, so the page without the title
    // still works.
    QTest::newRow("minkabu: another name goes by the volume header")
        << int(Minkabu) << "minkabuNoTitle" << "上海総合" << 2 << Entries{} << QByteArray()
        << withHeader("上海総合.csv", ssecRows.mid(4)) << QStringList{"上海総合  2025/01/15", "上海総合  2025/01/14"}
        << ssecGrid << Entries{{2, "3240.50"}, {1, "3227.00"}};

    const QString fund = QStringLiteral("公益株式");
    const QStringList fundLines = withHeader(fund + QStringLiteral(".csv"),
                                             {"250109,9990,9990,9990,9990", "250110,9987,9987,9987,9987",
                                              "250114,10050,10050,10050,10050", "250115,10123,10123,10123,10123"});
    // One prompt for the whole list: the name followed by a blank.
    const QStringList fundPrompt{QStringLiteral("公益株式 ")};
    // 10123 - 10050 = 73.00, and 73 / 10050 × 100 = 0.726, shown as 0.73.
    const QStringList fundGrid{QStringLiteral("  10123"), QStringLiteral("  73.00"), QStringLiteral("   0.73")};
    // Every row on the page is taken whatever the day count. The newest goes to slot 3, and the
    // day before goes to slot 2 and also starts the older days upward in slots 4 to 6; slot 7 is
    // empty.
    QTest::newRow("monex: every row, the day before one below")
        << int(Monex) << "monex" << fund << 3 << Entries{} << QByteArray() << fundLines << fundPrompt << fundGrid
        << Entries{{2, "10050"}, {3, "10123"}, {4, "10050"}, {5, "9987"}, {6, "9990"}, {7, ""}};
    // Only slots 98 to 100 are checked: the newest at 99 and the day before at 98 and 100.
    QTest::newRow("monex: prices past the table's end are only written")
        << int(Monex) << "monex" << fund << 99 << Entries{} << QByteArray() << fundLines << fundPrompt << fundGrid
        << Entries{{98, "10050"}, {99, "10123"}, {100, "10050"}};
    // With no slot below 0, the newest sits in slot 0 and the older days fill slots 1 to 3. The
    // change cells stay empty.
    QTest::newRow("monex: day count 0 has no place for the day before")
        << int(Monex) << "monex" << fund << 0 << Entries{} << QByteArray() << fundLines << fundPrompt
        << QStringList{"  10123", "", ""} << Entries{{0, "10123"}, {1, "10050"}, {2, "9987"}, {3, "9990"}};
    // Slot 2, set by an earlier source, is emptied, and slot 4 stays empty since there is no older
    // day.
    QTest::newRow("monex: one row has nothing to compare with")
        << int(Monex) << "monexOneRow" << fund << 3 << Entries{{2, "10000"}} << QByteArray()
        << withHeader("公益株式.csv", {"250115,10123,10123,10123,10123"}) << fundPrompt
        << QStringList{"  10123", "", ""} << Entries{{2, ""}, {3, "10123"}, {4, ""}};
    // The prompt is still shown, but no file is written, the first cell is two blanks and slots 2
    // and 3 are emptied.
    QTest::newRow("monex: a first cell that is no date ends the walk")
        << int(Monex) << "monexNoteFirst" << fund << 3 << Entries{{3, "55.5"}, {2, "50"}} << QByteArray()
        << QStringList() << fundPrompt << QStringList{"  ", "", ""} << Entries{{3, ""}, {2, ""}};
}

void TestTextSources::walks()
{
    QFETCH(int, source);
    QFETCH(QString, page);
    QFETCH(QString, outFname);
    QFETCH(int, days);
    QFETCH(Entries, before);
    QFETCH(QByteArray, existing);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, grid);
    QFETCH(Entries, after);

    Desk desk;
    const Source s = Source(source);
    // Only the Minkabu source writes into tavrel/ssec, because run() hands it kMinkabuDrive.
    const QString folder = s == Minkabu ? QStringLiteral("tavrel/ssec") : QStringLiteral("tavrel/textdata");
    const QString file = folder + QLatin1Char('/') + outFname + QStringLiteral(".csv");
    // The merge case starts from these bytes. For every other case the file does not exist before
    // the run.
    if (!existing.isEmpty()) {
        QFile f(desk.prefix.onC(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(existing);
    }
    // Seeds the slots that earlier sources of a run would have left.
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        getLatestTextData[size_t(it.key())] = it.value();

    run(s, outFname, pageUrl(page), days);

    // Exactly one file, the source's own, or none when lines is empty.
    QCOMPARE(desk.written(), lines.isEmpty() ? QStringList() : QStringList{file});
    if (!lines.isEmpty())
        QCOMPARE(hostBytes(desk.prefix.onC(file)), fileBytes(lines));
    QCOMPARE(desk.form.promptTexts(), prompts);
    // Every prompt of a successful walk is shown for 100 in window text colour.
    for (const FakeForm::Prompt &p : std::as_const(desk.form.prompts)) {
        QCOMPARE(p.sleep, 100);
        QCOMPARE(p.color, clWindowText);
    }
    QCOMPARE(desk.gridCells(gridRow(s)), grid);
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        QCOMPARE(getLatestTextData[size_t(it.key())], it.value());
    QCOMPARE(DLnumTemp, days);
    // A successful walk neither beeps nor opens a box.
    QCOMPARE(desk.ui.beeps, 0);
    QCOMPARE(desk.ui.texts(), QStringList());
    // Only the fund source rewrites the line file with the fetched page, converted to ANSI with CR
    // LF appended. The others leave the old bytes.
    QCOMPARE(hostBytes(desk.prefix.onC(QStringLiteral("tavrel/line.txt"))),
             s == Monex ? Platform::toAnsi(pages()[page]) + "\r\n" : kOldLineFile);
}

void TestTextSources::brokenRowsAreNamedNotShifted_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("outFname");
    QTest::addColumn<QStringList>("lines"); // the file after; empty: no file
    QTest::addColumn<QStringList>("refused");

    // The reason given for a row whose value lies outside the row.
    const QString outside = QStringLiteral(": 値が行の中にありません");

    // The day's low is gone from its table: a value further down the page
    // is not taken for it.
    QTest::newRow("nikkei: the low missing, a value after its table")
        << int(Nikkei)
        << broken(QStringLiteral("nikkei-vi.html"),
                  QStringLiteral("<tr><th>安値</th><td><div class=\"idx-val\"><!--daily_changing-->\n            21.02\n"
                                 "          </div></td><td><div class=\"idx-time\"><!--daily_changing-->（14:30）</div></td></tr>\n"
                                 "</table>"),
                  QStringLiteral("</table>\n<div class=\"idx-prev\"><!--daily_changing-->21.00</div>"))
        << QStringLiteral("日経ボラ") << QStringList() << QStringList{QStringLiteral("250115") + outside};

    // Day count 3: the middle one of the three newest days is broken.
    const QString ssec = QStringLiteral("minkabu-ssec.html");
    // 250114 is missing: the broken middle day is dropped, and 250113 and 250115 keep their own
    // values.
    const QStringList ssecLines = withHeader(QStringLiteral("^SSEC.csv"),
                                             {QStringLiteral("250113,3180.00,3205.00,3170.50,3190.25,"),
                                              QStringLiteral("250115,3230.00,3245.50,3221.25,3240.50,")});
    QTest::newRow("minkabu: a row without its close")
        << int(Minkabu) << broken(ssec, QStringLiteral("<td class=\"num\">3,227.00</td>"), QString())
        << QStringLiteral("^SSEC") << ssecLines << QStringList{QStringLiteral("250114") + outside};
    QTest::newRow("minkabu: a row without its volume")
        << int(Minkabu) << broken(ssec, QStringLiteral("<td class=\"num\">39,876,000</td>"), QString())
        << QStringLiteral("^SSEC") << ssecLines << QStringList{QStringLiteral("250114") + outside};
    // The price cell now holds a span, so the row is refused with the markup reason instead of
    // being read.
    QTest::newRow("minkabu: a price holding markup")
        << int(Minkabu)
        << broken(ssec, QStringLiteral(">3,235.00<"), QStringLiteral("><span>3,235.00</span><"))
        << QStringLiteral("^SSEC") << ssecLines << QStringList{QStringLiteral("250114: 値にタグが含まれています")};
    // The high of 3,100.00 falls below that day's low of 3198.75.
    QTest::newRow("minkabu: a high below its low")
        << int(Minkabu) << broken(ssec, QStringLiteral(">3,235.00<"), QStringLiteral(">3,100.00<"))
        << QStringLiteral("^SSEC") << ssecLines << QStringList{QStringLiteral("250114: 高値が安値より低い")};

    // The whole list is taken: every day but the broken second one.
    const QString fund = QStringLiteral("monex-fund.html");
    // 250114 is the broken row and is absent. The other three fund days are written.
    const QStringList fundLines = withHeader(QStringLiteral("公益株式.csv"),
                                             {QStringLiteral("250109,9990,9990,9990,9990"),
                                              QStringLiteral("250110,9987,9987,9987,9987"),
                                              QStringLiteral("250115,10123,10123,10123,10123")});
    QTest::newRow("monex: a row without its price")
        << int(Monex) << broken(fund, QStringLiteral("<td class=\"sp\">10,050</td>"), QString())
        << QStringLiteral("公益株式") << fundLines << QStringList{QStringLiteral("250114") + outside};
    QTest::newRow("monex: a row without its net assets")
        << int(Monex) << broken(fund, QStringLiteral("<td>1,230</td>"), QString()) << QStringLiteral("公益株式")
        << fundLines << QStringList{QStringLiteral("250114") + outside};
    // A line break tag inside the price cell makes it hold markup.
    QTest::newRow("monex: a price holding markup")
        << int(Monex) << broken(fund, QStringLiteral(">10,050<"), QStringLiteral(">10,050<br><"))
        << QStringLiteral("公益株式") << fundLines << QStringList{QStringLiteral("250114: 値にタグが含まれています")};
}

// A broken row is named in the item, which fails, and is not written; the
// rows around it are written as the page shows them, none of them moved by
// a cell the broken one lacked.
void TestTextSources::brokenRowsAreNamedNotShifted()
{
    QFETCH(int, source);
    QFETCH(QString, page);
    QFETCH(QString, outFname);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, refused);

    Desk desk;
    const Source s = Source(source);
    // Each row serves its own broken page at the same path before the run.
    m_server.serve(QStringLiteral("/p/broken"), page.toUtf8(), "text/html; charset=UTF-8");
    {
        // The block ends the item's scope before its outcome is read below.
        const Outcome::ItemScope item(outFname);
        run(s, outFname, pageUrl(QStringLiteral("broken")), 3);
    }

    // One run inside one scope gives exactly one item.
    QCOMPARE(desk.form.report().items().size(), 1);
    const Outcome::Item &outcome = desk.form.report().items().first();
    QCOMPARE(outcome.refused, refused);
    QCOMPARE(outcome.result, Outcome::Result::Failed);
    const QString file = (s == Minkabu ? QStringLiteral("tavrel/ssec/") : QStringLiteral("tavrel/textdata/")) + outFname
        + QStringLiteral(".csv");
    QCOMPARE(desk.written(), lines.isEmpty() ? QStringList() : QStringList{file});
    if (!lines.isEmpty())
        QCOMPARE(hostBytes(desk.prefix.onC(file)), fileBytes(lines));
}

void TestTextSources::failures_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("outFname");
    QTest::addColumn<QString>("shown"); // in red for a second; empty: nothing
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QByteArray>("lineFile");

    // The text of the box shown when a page comes back empty.
    const QStringList fetchError{QStringLiteral("データ取得エラー")};
    // An empty page gives a data-none prompt, one beep and the fetch error box.
    QTest::newRow("nikkei: empty page") << int(Nikkei) << "empty" << "日経ボラ" << "日経ボラのデータなし。" << 1
                                        << fetchError << kOldLineFile;
    // A page without the index name gives a data-error prompt, with no beep and no box.
    QTest::newRow("nikkei: no index name") << int(Nikkei) << "nikkeiNoMarker" << "日経ボラ" << "日経ボラのデータエラー。"
                                           << 0 << QStringList() << kOldLineFile;
    // The Minkabu source beeps and shows the box on an empty page but shows no prompt.
    QTest::newRow("minkabu: empty page") << int(Minkabu) << "empty" << "^SSEC" << "" << 1 << fetchError << kOldLineFile;
    QTest::newRow("minkabu: no title") << int(Minkabu) << "minkabuNoTitle" << "^SSEC"
                                       << QStringLiteral("^SSEC ") + kTitleMarker + QStringLiteral("のデータエラー。") << 1
                                       << QStringList() << kOldLineFile;
    QTest::newRow("minkabu: another name without the volume header")
        << int(Minkabu) << "minkabuNoVolumeHeader" << "上海総合"
        << QStringLiteral("上海総合 ") + kVolumeHeader + QStringLiteral("のデータエラー。") << 1 << QStringList() << kOldLineFile;
    QTest::newRow("monex: empty page") << int(Monex) << "empty" << "公益株式" << "公益株式のデータなし。" << 1
                                       << fetchError << kOldLineFile;
    // The line file is written before the missing heading is noticed, so it holds this page and
    // not the old bytes.
    QTest::newRow("monex: no net assets heading")
        << int(Monex) << "monexNoMarker" << "公益株式" << "公益株式のデータエラー。" << 0 << QStringList()
        << QByteArray(Platform::toAnsi(pages()[QStringLiteral("monexNoMarker")]) + "\r\n");
}

void TestTextSources::failures()
{
    QFETCH(int, source);
    QFETCH(QString, page);
    QFETCH(QString, outFname);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    QFETCH(QStringList, boxes);
    QFETCH(QByteArray, lineFile);

    Desk desk;
    // Slot 3 is the slot a day count of 3 would write. A failing source must leave it alone.
    getLatestTextData[3] = QStringLiteral("kept");
    run(Source(source), outFname, pageUrl(page), 3);

    QCOMPARE(desk.form.promptTexts(), shown.isEmpty() ? QStringList() : QStringList{shown});
    if (!shown.isEmpty()) {
        // A failure's prompt stays for 1000 and is red.
        QCOMPARE(desk.form.prompts[0].sleep, 1000);
        QCOMPARE(desk.form.prompts[0].color, clRed);
    }
    QCOMPARE(desk.ui.beeps, beeps);
    QCOMPARE(desk.ui.texts(), boxes);
    QCOMPARE(desk.written(), QStringList());
    // The row keeps its three "old" cells.
    QCOMPARE(desk.gridCells(gridRow(Source(source))), (QStringList{"old", "old", "old"}));
    QCOMPARE(getLatestTextData[3], QStringLiteral("kept"));
    QCOMPARE(hostBytes(desk.prefix.onC(QStringLiteral("tavrel/line.txt"))), lineFile);
}

void TestTextSources::errorsEndTheRun_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("textFolder");
    QTest::addColumn<QString>("errorType");

    // Nothing listens at the address, so each source ends by throwing the HTTP client error type.
    QTest::newRow("nikkei: no server") << int(Nikkei) << unreachableUrl() << kTextFolder << kHttpClientError;
    QTest::newRow("minkabu: no server") << int(Minkabu) << unreachableUrl() << kTextFolder << kHttpClientError;
    QTest::newRow("monex: no server") << int(Monex) << unreachableUrl() << kTextFolder << kHttpClientError;
    // The page is fetched, but no drive q: exists for the line file, so creating the file fails.
    QTest::newRow("monex: line file on a missing drive")
        << int(Monex) << pageUrl(QStringLiteral("monex")) << "q:\\tavrel\\textdata" << kFileCreateError;
}

void TestTextSources::errorsEndTheRun()
{
    QFETCH(int, source);
    QFETCH(QString, address);
    QFETCH(QString, textFolder);
    QFETCH(QString, errorType);

    Desk desk;
    desk.form.texts[QStringLiteral("TextFolder")] = textFolder;
    // The error must leave the source. A normal return fails the case.
    try {
        run(Source(source), QStringLiteral("名前"), address, 3);
        QFAIL("the source returned");
    } catch (const DataIOError &e) {
        QCOMPARE(e.typeName(), errorType);
    }
    // A server that is not there is tried twice more before the run ends.
    const bool noServer = QLatin1String(QTest::currentDataTag()).endsWith(QLatin1String("no server"));
    QCOMPARE(desk.form.promptTexts(), noServer ? retryNotes() : QStringList());
    // No run that ends in an error leaves a data file behind.
    QCOMPARE(desk.written(), QStringList());
}

void TestTextSources::savedCopyInsteadOfTheWeb_data()
{
    QTest::addColumn<QByteArray>("saved"); // empty: the named copy does not exist
    QTest::addColumn<QString>("address");

    const QString page = pages()[QStringLiteral("nikkei")];
    QTest::newRow("UTF-8") << page.toUtf8() << unreachableUrl();
    // The three bytes EF BB BF are the UTF-8 byte order mark.
    QTest::newRow("UTF-8 with a mark") << QByteArray("\xEF\xBB\xBF" + page.toUtf8()) << unreachableUrl();
    // FF FE is the little-endian UTF-16 byte order mark. It is followed by the page's UTF-16 code
    // units as raw bytes, two per unit.
    QTest::newRow("UTF-16 with a mark")
        << QByteArray("\xFF\xFE" + QByteArray(reinterpret_cast<const char *>(page.utf16()), page.size() * 2))
        << unreachableUrl();
    // Without a copy the real page is fetched. The other rows point at an unreachable address, so
    // their success shows the copy was read.
    QTest::newRow("no copy: the web") << QByteArray() << pageUrl(QStringLiteral("nikkei"));
}

void TestTextSources::savedCopyInsteadOfTheWeb()
{
    QFETCH(QByteArray, saved);
    QFETCH(QString, address);

    Desk desk;
    if (!saved.isEmpty()) {
        // The host path of c:\tavrel\saved.html, the name passed to the run below.
        QFile f(desk.prefix.onC(QStringLiteral("tavrel/saved.html")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(saved);
    }
    run(Nikkei, QStringLiteral("日経ボラ"), address, 3, QStringLiteral("c:\\tavrel\\saved.html"));

    QCOMPARE(hostBytes(desk.prefix.onC(QStringLiteral("tavrel/textdata/日経ボラ.csv"))),
             fileBytes({"日経ボラ.csv", "F:DSHLE", "250115,21.50,23.10,21.02, 22.47"}));
}

void TestTextSources::fundPageGoesToTheLineFile_data()
{
    QTest::addColumn<QString>("textFolder");
    QTest::addColumn<QString>("lineFile"); // drive letter / host path on it

    QTest::newRow("drive C") << kTextFolder << "c/tavrel/line.txt";
    // On drive D the line file is under Tavrel with a capital T.
    QTest::newRow("drive D") << "d:\\fund" << "d/Tavrel/line.txt";
}

void TestTextSources::fundPageGoesToTheLineFile()
{
    QFETCH(QString, textFolder);
    QFETCH(QString, lineFile);

    Desk desk;
    // Returns an empty path when the prefix cannot add a drive of its own.
    const QString driveD = desk.prefix.addDrive(QLatin1Char('d'));
    if (lineFile.startsWith(QLatin1Char('d')) && driveD.isEmpty())
        QSKIP("a drive D of the test's own needs a Wine prefix; on Windows the drives are the system's");
    // Both the line file's folder and the text folder must exist on D.
    QDir(driveD).mkpath(QStringLiteral("Tavrel"));
    QDir(driveD).mkpath(QStringLiteral("fund"));
    // The first character picks the drive and the rest is the path on it. For example,
    // "c/tavrel/line.txt" becomes the drive C folder plus "/tavrel/line.txt".
    const QString host = (lineFile.startsWith(QLatin1Char('c')) ? desk.prefix.driveC() : driveD) + lineFile.mid(1);
    {
        QFile f(host);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Longer than the page, so any old bytes left past the new end would show in the
        // comparison.
        f.write(QByteArray(5000, 'x'));
    }
    desk.form.texts[QStringLiteral("TextFolder")] = textFolder;

    run(Monex, QStringLiteral("公益株式"), pageUrl(QStringLiteral("monex")), 3);

    // Created anew: nothing of the longer old contents is left.
    const QByteArray bytes = hostBytes(host);
    // The page in ANSI with CR LF, and not one byte more.
    QCOMPARE(bytes, Platform::toAnsi(pages()[QStringLiteral("monex")]) + "\r\n");
    QVERIFY(bytes.contains("\x8f\x83\x8e\x91\x8e\x59\x91\x8d\x8a\x7a")); // 純資産総額 in Shift-JIS
}

void TestTextSources::runEntries_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("grid");

    // Each entry function runs with a day count of 2. The file name line of the written file is in
    // ANSI.
    QTest::newRow("row 6: Nikkei volatility")
        << 6 << QStringLiteral("tavrel/textdata/日経ボラ.csv")
        << QByteArray("\x93\xfa\x8c\x6f\x83\x7b\x83\x89.csv\r\nF:DSHLE\r\n250115,21.50,23.10,21.02, 22.47\r\n")
        << QStringList{"   22.47", "", ""};
    // The same change as in walks: 13.50, or 0.42 per cent.
    QTest::newRow("row 7: Shanghai composite")
        << 7 << QStringLiteral("tavrel/ssec/^SSEC.csv")
        << QByteArray("^SSEC.csv\r\nF:DSHLE\r\n250114,3200.00,3235.00,3198.75,3227.00,\r\n"
                      "250115,3230.00,3245.50,3221.25,3240.50,\r\n")
        << QStringList{"  3240.50", "  13.50", "   0.42"};
    // Four days are written even with a day count of 2, because the fund source takes its whole
    // list.
    QTest::newRow("row 9: utilities fund")
        << 9 << QStringLiteral("tavrel/textdata/公益株式.csv")
        << QByteArray("\x8c\xf6\x89\x76\x8a\x94\x8e\xae.csv\r\nF:DSHLE\r\n250109,9990,9990,9990,9990\r\n"
                      "250110,9987,9987,9987,9987\r\n250114,10050,10050,10050,10050\r\n"
                      "250115,10123,10123,10123,10123\r\n")
        << QStringList{"  10123", "  73.00", "   0.73"};
    // 12480 - 12500 = -20.00, and -20 / 12500 × 100 = -0.16.
    QTest::newRow("row 10: triple fund")
        << 10 << QStringLiteral("tavrel/textdata/3倍3分法.csv")
        << QByteArray("3\x94\x7b" "3\x95\xaa\x96\x40.csv\r\nF:DSHLE\r\n250110,12455,12455,12455,12455\r\n"
                      "250114,12500,12500,12500,12500\r\n250115,12480,12480,12480,12480\r\n")
        << QStringList{"  12480", " -20.00", "  -0.16"};
}

void TestTextSources::runEntries()
{
    QFETCH(int, row);
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, grid);

    Desk desk;
    // Rows 6 and 7 have their own entries. Any other row goes to the fund entry, where the row
    // picks the fund and its file.
    switch (row) {
    case 6: TextSources::nikkeiVolatility(2); break;
    case 7: TextSources::shanghaiComposite(kMinkabuDrive, 2); break;
    default: TextSources::monexFund(row, 2); break;
    }

    QCOMPARE(desk.written(), QStringList{file});
    QCOMPARE(hostBytes(desk.prefix.onC(file)), bytes);
    QCOMPARE(desk.gridCells(row), grid);
}

void TestTextSources::cellsSpanningLines_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("outFname");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("monex") << int(Monex) << "monexCrLf" << "公益株式"
                           << QStringList{"250109,9990,9990,9990,9990", "250110,9987,9987,9987,9987",
                                          "250114,10050,10050,10050,10050", "250115,10123,10123,10123,10123"};
    QTest::newRow("minkabu") << int(Minkabu) << "minkabuCrLf" << "^SSEC"
                             << QStringList{"250113,3180.00,3205.00,3170.50,3190.25,",
                                            "250114,3200.00,3235.00,3198.75,3227.00,",
                                            "250115,3230.00,3245.50,3221.25,3240.50,"};
    // The current value is written as cut, but for the line break and the
    // blanks around it.
    QTest::newRow("nikkei") << int(Nikkei) << "nikkeiCrLf" << "日経ボラ"
                            << QStringList{"250115,21.50,23.10,21.02,22.47"};
}

void TestTextSources::cellsSpanningLines()
{
    QFETCH(int, source);
    QFETCH(QString, page);
    QFETCH(QString, outFname);
    QFETCH(QStringList, rows);

    Desk desk;
    const Source s = Source(source);
    // The drive AddToTextData needs must be the one the source wrote into.
    const QString drive = s == Minkabu ? kMinkabuDrive : kTextFolder;
    const QString file = (s == Minkabu ? QStringLiteral("tavrel/ssec/") : QStringLiteral("tavrel/textdata/"))
        + outFname + QStringLiteral(".csv");
    run(s, outFname, pageUrl(page), 3);
    const QStringList lines = withHeader(outFname + QStringLiteral(".csv"), rows);
    QCOMPARE(hostBytes(desk.prefix.onC(file)), fileBytes(lines));

    // Every line is a row of its own, so the next day still finds its place.
    AddToTextData(drive, outFname + QStringLiteral(".csv"), QStringLiteral("250116,1,1,1,1"));
    QCOMPARE(hostBytes(desk.prefix.onC(file)), fileBytes(QStringList(lines) << QStringLiteral("250116,1,1,1,1")));
}

void TestTextSources::longFundListAsRowByRow()
{
    // Hundreds of days into a file that already holds some of them, a gap,
    // and a day newer than the whole list: the file comes out exactly as
    // placing the rows one by one makes it.
    QStringList dates;
    QStringList prices;
    // 600 calendar days back from 2025-01-15, newest first, with dates and prices as the file rows
    // will hold them.
    const QString page = longFundPage(600, &dates, &prices);
    m_server.serve(QStringLiteral("/p/monexLong"), page.toUtf8(), "text/html; charset=UTF-8");
    QStringList held{QStringLiteral("公益株式.csv"), QStringLiteral("F:DSHLE")};
    // i runs from 450 down to 102 in steps of 3, which is ascending dates since the list is newest
    // first. Indices 250 to 300 are left out as the gap.
    for (qsizetype i = 450; i > 100; i -= 3)
        if (i < 250 || i > 300)
            held << dates[i] + QStringLiteral(",1,1,1,1");
    // A day newer than the whole list, which must stay last.
    held << QStringLiteral("250116,2,2,2,2");

    Desk desk;
    const QString name = QStringLiteral("公益株式.csv");
    put(desk.prefix.onC(QStringLiteral("tavrel/textdata/") + name), fileBytes(held));
    // A second copy in a scratch folder, built up row by row below as the reference.
    put(desk.prefix.onC(QStringLiteral("tavrel/one/") + name), fileBytes(held));
    // Each of the 600 days goes through AddToTextData on its own, newest first.
    for (qsizetype i = 0; i < dates.size(); ++i)
        AddToTextData(QStringLiteral("c:\\tavrel\\one"), name,
                      QStringList{dates[i], prices[i], prices[i], prices[i], prices[i]}.join(QLatin1Char(',')));
    const QByteArray rowByRow = hostBytes(desk.prefix.onC(QStringLiteral("tavrel/one/") + name));

    // Day count 3, yet the fund source writes the whole list.
    run(Monex, QStringLiteral("公益株式"), pageUrl(QStringLiteral("monexLong")), 3);
    QCOMPARE(hostBytes(desk.prefix.onC(QStringLiteral("tavrel/textdata/") + name)), rowByRow);
    // 2 header lines + 600 days + 250116 = 603. Held days are replaced, not repeated.
    QCOMPARE(rowByRow.count("\r\n"), 603);
}

// Runs the tests under a core application, with no GUI.
QTEST_GUILESS_MAIN(TestTextSources)
#include "tst_textsources.moc"
