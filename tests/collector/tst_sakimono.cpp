// The futures sources against a local server: the futures files they create
// and fill (exact bytes), where each walk over a page stops, what the text
// table shows, the saved pages they read and clear away, and every failure
// as the user sees it.
#include "ChartDef.h"
#include "DataIO.h"
#include "FakeForm.h"
#include "Fixtures.h"
#include "Outcome.h"
#include "Sakimono.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "Text.h"
#include "platform/Ansi.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The seven futures sources the cases drive: run() picks the fetch function for each, fileOf() the
// file it writes and gridRow() the text table row it fills. The two WTI sources write different
// files, while the Nikkei and TOPIX pairs share one.
enum Source { LaboNikkei, LaboTopix, LaboWti, Mini, InvNikkei, InvTopix, InvWti };

using Entries = QMap<int, QString>;

// Only the Mini source writes into this folder, the TextFolder box's; every other source writes
// below kTextDataDrive, so a file landing in the wrong folder shows up in Desk::written().
const QString kTextFolder = QStringLiteral("c:\\tavrel\\textdata");
// The futures go to the text data folder of the settings, which the tests
// keep apart from the folder in the TextFolder box.
const QString kTextDataDrive = QStringLiteral("c:\\tavrel\\futures");
// The object name of the text table whose close, change and per-cent columns (2 to 4) the sources
// fill.
const QString kGrid = QStringLiteral("AddTextGrid");
// The same day as HARVEX_TODAY in initTestCase; its first four characters give the year that run()
// passes to the sources.
const QString kToday = QStringLiteral("20250115");
// A marker in the data tables, compared by value: as `existing` it means no file is put before the
// run, and as `bytes` it means no file is expected afterwards.
const QByteArray kNone("<none>");
// The tail of the red prompt shown after each row when the existing file has no lines at all (the
// case with an empty file in walks_data).
const QString kZeroFile = QStringLiteral("の既存ファイル・データがゼロです。");

// Reads a fixture below sakimono/ as UTF-8, so the page variants can be made by text edits and
// turned back into bytes at the end of pages().
QString text(const QString &fixtureName) { return QString::fromUtf8(fixture(QStringLiteral("sakimono/") + fixtureName)); }

// Replaces every occurrence of `what`. qFatal ends the whole test program when the fixture lacks
// it, so a fixture edit that drops an anchor cannot leave a variant silently equal to its base
// page.
QString replaced(QString page, const QString &what, const QString &by)
{
    if (!page.contains(what))
        qFatal("fixture lacks %s", qPrintable(what));
    return page.replace(what, by);
}

// The page without the table rows of these dates (yyyy/mm/dd).
QString withoutRows(const QString &page, const QStringList &dates)
{
    QStringList kept;
    // Works line by line: a table row goes only if its <th>date</th> cell and the rest of the row
    // sit on one line of the fixture. The dates must be written yyyy/mm/dd to match the heading
    // cell's text.
    for (const QString &line : page.split(QLatin1Char('\n'))) {
        bool drop = false;
        for (const QString &d : dates)
            drop = drop || line.contains(QStringLiteral("<th>") + d + QStringLiteral("</th>"));
        if (!drop)
            kept << line;
    }
    return kept.join(QLatin1Char('\n'));
}

// Every page body the cases use, by name; the variants are the fixtures with
// one thing taken out or put in.
const QMap<QString, QByteArray> &pages()
{
    // Built once, on the first call, and shared by every case after it. The order of the entries
    // matters, because each variant is derived from an entry made above it, such as
    // topixNoHeadingNote from topixNoHeading.
    static const QMap<QString, QByteArray> p = [] {
        QMap<QString, QString> m;
        m["nikkei"] = text("labo225-nikkei.html");
        // The newest row left is 2025/01/10, to match files whose newest line is 250110.
        m["nikkeiFrom0110"] = withoutRows(m["nikkei"], {"2025/01/15", "2025/01/14"});
        // Also drops 9, 8 and 7 January, so the row after 2025/01/10 is 2025/01/06, which is the
        // first one before the 250107 limit.
        m["nikkeiGap"] = withoutRows(m["nikkei"], {"2025/01/15", "2025/01/14", "2025/01/09", "2025/01/08", "2025/01/07"});
        // Renames the date heading, so the source finds no table and writes only the file's
        // header.
        m["nikkeiNoMarker"] = replaced(m["nikkei"], "<th rowspan=\"2\">日付</th>", "<th rowspan=\"2\">年月日</th>");
        m["topix"] = text("labo225-topix.html");
        // Renames the day-session heading, so the walk no longer stops there and takes every row
        // of the page.
        m["topixNoHeading"] = replaced(m["topix"], ">日中</td>", ">日中取引</td>");
        // The same page with text after the table, so the walk has to end when no row is left
        // instead of reading into the note.
        m["topixNoHeadingNote"] = replaced(
            m["topixNoHeading"], "</table>",
            "</table>\n<p class=\"note\">※四本値は日中取引のものです。夜間取引の値は別の表をご覧ください。"
            "掲載しているデータの正確性については万全を期しておりますが、その内容を保証するものではありません。</p>");
        m["mini"] = text("tml-mini.html");
        // Today's open becomes "-", which ends the Mini walk before any row is written.
        m["miniNotTraded"] = replaced(m["mini"], "<!--始値 -->38,565", "<!--始値 -->-");
        m["miniNoHeading"] = replaced(m["mini"], ">日中</td>", ">日中取引</td>");
        // Broken rows among good ones: each breaks the second day, 14
        // January 2025 (the first on the Trade Master Labo page, which is
        // walked only down to yesterday).
        m["nikkeiNoClose"] = replaced(m["nikkei"], "<td><!--終値 -->38,470</td>", "");
        // The four day-session cells of 14 January become a single spanning cell, so that day has
        // no session values at all.
        m["nikkeiNoSession"] = replaced(m["nikkei"],
                                        "<!--日中 --><td><!--始値 -->39,020</td><td><!--高値 -->39,080</td>"
                                        "<td><!--安値 -->38,420</td><td><!--終値 -->38,470</td>",
                                        "<td colspan=\"4\">-</td>");
        // 2,690.5 and 2,693.0 are the low and the close of the 250114 row in tpValues; only the
        // low is kept.
        m["topixNoClose"] = replaced(m["topix"], "<td>2,690.5</td><td>2,693.0</td>", "<td>2,690.5</td>");
        // 2,725.5 is the high of 250114, and it becomes 2,600.0, which is below that row's low of
        // 2690.5.
        m["topixHighBelowLow"] = replaced(m["topix"], "<td>2,725.5</td>", "<td>2,600.0</td>");
        // 38,415 is today's close (see mini0115), so the broken row here is today's and not
        // yesterday's.
        m["miniNoClose"] = replaced(m["mini"], "<td><!--終値 -->38,415</td>", "");
        // Only today's row remains, followed by a longer note after the table that mentions
        // earlier days, so the walk must not treat that text as a row.
        m["miniTodayOnly"] = replaced(withoutRows(m["mini"], {"2025/01/14", "2025/01/10", "2025/01/09", "2025/01/08"}),
                                      "夜間取引は含みません。",
                                      "夜間取引は含みません。前日以前の値は翌営業日の朝に掲載します。掲載しているデータの"
                                      "正確性については万全を期しておりますが、その内容を保証するものではありません。");
        // Wraps today's high in <b>, so the price cell holds markup.
        m["miniMarkup"] = replaced(m["mini"], "<!--高値 -->38,625", "<!--高値 --><b>38,625</b>");
        m["invFutures"] = text("investing-nikkei-futures.html");
        // The 52.5K volume cell belongs to 14 January, the row written with volume 525 in invNk,
        // so that row ends up one cell short.
        m["invFuturesNoVolume"] =
            replaced(m["invFutures"], "<td class=\"noWrap\" data-real-value=\"52.5K\">52.5K</td>", "");
        // 39,080 is the 250114 high (see nkRow); 38,000 puts it below that row's low of 38420.
        m["invFuturesHighBelowLow"] = replaced(m["invFutures"], "data-real-value=\"39,080\"", "data-real-value=\"38,000\"");
        // Adds a class to the volume heading, so the source no longer finds the heading and writes
        // only the file's header.
        m["invFuturesNoHeading"] = replaced(m["invFutures"], "<th data-col-name=\"vol\" class=\"noWrap\">",
                                            "<th data-col-name=\"vol\" class=\"noWrap right\">");
        m["invWti"] = text("investing-wti.html");
        // The change heading with an extra class marks the page as a browser saves it;
        // savedInvestingPage reads this variant and the plain invWti page differently.
        m["invWtiSaved"] = replaced(m["invWti"], "<th data-col-name=\"change\" class=\"noWrap\">",
                                    "<th data-col-name=\"change\" class=\"noWrap pointer\">");
        m["empty"] = QString();
        // Converts each page to the UTF-8 body the server sends.
        QMap<QString, QByteArray> bodies;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            bodies[it.key()] = it.value().toUtf8();
        // The same WTI page with the UTF-8 byte-order mark in front, to show that the source
        // parses past it.
        bodies["invWtiBom"] = "\xEF\xBB\xBF" + bodies["invWti"];
        return bodies;
    }();
    return p;
}


// The exact bytes expected for a futures file: a "base,base" line, the column line, then `rows` in
// the order given, with the oldest row first. An empty `rows` gives a file with only its header.
QByteArray futures(const QString &base, const QStringList &rows)
{
    return fileBytes(QStringList{base + QLatin1Char(',') + base, QStringLiteral("F:DSHLEKW")} + rows);
}

// Paths below the prefix's drive C. The Labo and Inv variants of Nikkei and TOPIX share one file.
// The two WTI sources have separate files, and Mini, the default case, writes to the text data
// folder and not the futures one.
QString fileOf(Source s)
{
    switch (s) {
    case LaboNikkei:
    case InvNikkei: return QStringLiteral("tavrel/futures/日経先物.csv");
    case LaboTopix:
    case InvTopix: return QStringLiteral("tavrel/futures/東証先物.csv");
    case LaboWti: return QStringLiteral("tavrel/futures/WTI原油.csv");
    case InvWti: return QStringLiteral("tavrel/futures/WTI.csv");
    default: return QStringLiteral("tavrel/textdata/日経ミニ先物.csv");
    }
}

// The same row numbers that run() passes as the first argument, so a test reads back the row that
// the source itself filled.
int gridRow(Source s)
{
    switch (s) {
    case LaboNikkei:
    case InvNikkei: return 2;
    case LaboTopix:
    case InvTopix: return 3;
    case Mini: return 4;
    default: return 8;
    }
}

// Runs a source the way the text data run does, with its grid row; the
// result of the sources that give one, true for the one that does not.
bool run(Source s, int days, const QString &inFname = QString(), int kind = -1)
{
    // "2025", taken from kToday.
    const QString year = kToday.left(4);
    // A negative `kind` keeps the source's own kind. Any other value is cast to SakimonoType,
    // which is how unknownKindFetchesNothing passes 3.
    const auto k = [kind](SakimonoType own) { return kind < 0 ? own : SakimonoType(kind); };
    switch (s) {
    case LaboNikkei: return GetSakimonoDataFromToreLabo225(2, inFname, k(Nikkei225), year, days);
    case LaboTopix: return GetSakimonoDataFromToreLabo225(3, inFname, k(Topix), year, days);
    case LaboWti: return GetSakimonoDataFromToreLabo225(8, inFname, k(WTI), year, days);
    // This source returns nothing, so the case answers true to let every caller QVERIFY the same
    // way. Its hard failures come out as a thrown DataIOError (see tradeMasterLaboDownEndsTheRun).
    case Mini:
        GetKabukaDataFromTradeMasterLabo(4, inFname, QStringLiteral("日経ミニ先物"), kToday,
                                         Sakimono::tradeMasterLaboAddress(), days);
        return true;
    // The written-file checks still expect the file under the futures folder set in
    // Para.TextDataDrive; none of them looks in this folder.
    case InvNikkei: return DLSakimonoDataFromInvest(2, inFname, QStringLiteral("c:\\elsewhere"), k(Nikkei225), year, days);
    case InvTopix: return DLSakimonoDataFromInvest(3, inFname, QStringLiteral("c:\\elsewhere"), k(Topix), year, days);
    default: return DLSakimonoDataFromInvest(8, inFname, QStringLiteral("c:\\elsewhere"), k(WTI), year, days);
    }
}

// A prefix with the text folder, the futures folder and c:\tavrel for the
// line files, and a window on the fixed day whose text table shows "old"
// in its three price columns.
struct Desk {
    TempPrefix prefix;
    FakeForm form;
    ScriptedUi ui;

    // Each Desk sets the global Para.TextDataDrive again, so a case that changes it (failures)
    // must do so after building the Desk. The "old" cells in rows 1 to 10 make any cell a source
    // writes, or wrongly clears, show up in the comparison.
    Desk()
    {
        for (const char *folder : {"tavrel/textdata", "tavrel/futures"})
            QDir().mkpath(prefix.onC(QLatin1String(folder)));
        form.texts[QStringLiteral("TextFolder")] = kTextFolder;
        form.NowDate = kToday;
        Para.TextDataDrive = kTextDataDrive;
        for (int row = 1; row <= 10; ++row)
            for (int col = 2; col <= 4; ++col)
                form.setCell(kGrid, col, row, QStringLiteral("old"));
    }

    // The leading :: reaches the free put() and not this member, which would otherwise call
    // itself.
    void put(const QString &rel, const QByteArray &bytes) const { ::put(prefix.onC(rel), bytes); }

    // "folder/name" of every file in the two data folders.
    QStringList written() const
    {
        // Looks only in the two data folders, so saved pages and their folders directly under
        // c:\tavrel are not counted.
        return filesBelow(prefix.driveC(), {QStringLiteral("tavrel/textdata"), QStringLiteral("tavrel/futures")});
    }

    QStringList gridCells(int row) const { return form.textTableRow(row); }

    // The prompt line as shown: row progress in the window's text colour for
    // 100 ms, anything red for a second marked "red: ".
    QStringList prompts() const
    {
        // Sorts each prompt by its colour and pause. A retry note (red, no pause) is kept as it
        // is, so it can equal retryNotes(), and anything else is written out with its pause and
        // colour, so a stray prompt fails the comparison in a readable way.
        QStringList t;
        for (const FakeForm::Prompt &p : form.prompts) {
            if (p.color == clWindowText && p.sleep == 100)
                t << p.text;
            else if (p.color == clRed && p.sleep == 1000)
                t << QStringLiteral("red: ") + p.text;
            else if (p.color == clRed && p.sleep == 0 && p.text.startsWith(QString::fromUtf8("再試行 ")))
                t << p.text;
            else
                t << QStringLiteral("unexpected %1 ms %2: %3").arg(p.sleep).arg(uint(p.color)).arg(p.text);
        }
        return t;
    }
};

// Each date shown once per row, or twice where the row is written after
// its values have been read.
QStringList shownRows(const QString &name, const QStringList &dates, int times)
{
    // For example, the dates {"250115","250114"} with times 2 give name+"  250115" twice, then
    // name+"  250114" twice.
    QStringList t;
    for (const QString &d : dates)
        for (int i = 0; i < times; ++i)
            t << name + QStringLiteral("  ") + d;
    return t;
}

// Writes into the global getLatestTextData at each key used as an index. init() clears it again
// before every case.
void setEntries(const Entries &e)
{
    for (auto it = e.cbegin(); it != e.cend(); ++it)
        getLatestTextData[size_t(it.key())] = it.value();
}

} // namespace

class TestSakimono : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void walks_data();
    void walks();
    void brokenRowsAreNamedNotShifted_data();
    void brokenRowsAreNamedNotShifted();
    void failures_data();
    void failures();
    void unknownKindFetchesNothing_data();
    void unknownKindFetchesNothing();
    void tradeMasterLaboDownEndsTheRun();
    void savedLabo225PageIsClearedAway_data();
    void savedLabo225PageIsClearedAway();
    void savedInvestingPage_data();
    void savedInvestingPage();
    void realAddresses_data();
    void realAddresses();

private:
    // Points every futures site at the server's copy of `page`, or at a
    // port where nothing listens.
    void pointSitesAt(const QString &page);

    // A single server for the whole class: initTestCase serves each page under /<name>/.*, and
    // pointSitesAt only changes which base the sites file names.
    TestServer m_server;
    // Holds sites.ini and the XDG data folder for the length of the class.
    QTemporaryDir m_dir;
};

void TestSakimono::initTestCase()
{
    QVERIFY(m_server.isRunning());
    QVERIFY(m_dir.isValid());
    // Each page answers any path below its own name, so a source's own path suffix still reaches
    // the page that the case chose.
    for (auto it = pages().cbegin(); it != pages().cend(); ++it)
        m_server.serve(QStringLiteral("/") + it.key() + QStringLiteral("/.*"), it.value(), "text/html; charset=UTF-8");
    // The real paths, for the addresses the sources build themselves.
    const QMap<QString, QString> real{
        {"/real/data/", "nikkei"},
        {"/real/data/data5/", "topix"},
        {"/real/時系列データ/日経225ミニ期近/", "mini"},
        {"/real/commodities/crude-oil-historical-data", "invWti"},
        {"/real/indices/japan-225-futures-historical-data", "invFutures"},
        {"/real/indices/topix-futures-historical-data", "invFutures"},
    };
    // These pages answer under /real/ only at the exact paths the sources build, so realAddresses
    // can check that each source asks for the right one.
    for (auto it = real.cbegin(); it != real.cend(); ++it)
        m_server.serve(it.key(), pages()[it.value()], "text/html; charset=UTF-8");

    // The same day as kToday, so the sources' "today" matches the window's NowDate.
    qputenv("HARVEX_TODAY", "2025-01-15");
    // A removed folder must not land in this machine's trash.
    qputenv("XDG_DATA_HOME", m_dir.filePath(QStringLiteral("data")).toLocal8Bit());
    qunsetenv("XDG_CURRENT_DESKTOP");
}

void TestSakimono::init()
{
    // Clears the closes and resets DLnumTemp before every row, so values from the previous case
    // cannot pass as this one's results.
    getLatestTextData.fill(QString());
    DLnumTemp = -99;
}

void TestSakimono::pointSitesAt(const QString &page)
{
    // An empty name gives a port where nothing listens, so a fetch fails to connect; otherwise the
    // base is the server's folder for that page.
    const QString base = page.isEmpty() ? QStringLiteral("http://127.0.0.1:%1").arg(TestServer::unusedPort())
                                        : m_server.url(QStringLiteral("/") + page);
    const QString sites = m_dir.filePath(QStringLiteral("sites.ini"));
    QFile f(sites);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const QByteArray b = base.toUtf8();
    // The same base for all three sites, so whichever source runs reads the page chosen by the
    // case.
    f.write("[sites]\nLabo225=" + b + "\nInvesting=" + b + "\nTradeMasterLabo=" + b + "\n");
    f.close();
    // The variable alone is not enough: Sites::reload() makes the sources read the new file.
    qputenv("HARVEX_SITES", sites.toLocal8Bit());
    Sites::reload();
}

void TestSakimono::walks_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("existing"); // the file before; kNone: no file
    QTest::addColumn<int>("days");
    QTest::addColumn<QString>("nowDate");  // the window's date text
    QTest::addColumn<Entries>("before");   // closes left by earlier sources: never this one's
    QTest::addColumn<QByteArray>("bytes");  // the file after
    QTest::addColumn<QStringList>("prompts");
    QTest::addColumn<QStringList>("grid");  // close, change, change in per cent
    QTest::addColumn<Entries>("after");

    // The grid row as Desk leaves it, for cases where a source must not touch the text table.
    const QStringList old{"old", "old", "old"};

    // Labo225, Nikkei 225 futures.
    const QString nk = QStringLiteral("日経先物.csv");
    // Each line holds the date, open, high, low and close.
    const QMap<QString, QString> nkRow{
        {"250115", "250115,38560,38620,38270,38410"}, {"250114", "250114,39020,39080,38420,38470"},
        {"250110", "250110,39450,39560,39120,39190"}, {"250109", "250109,39700,39790,39380,39610"},
        {"250108", "250108,39900,40080,39790,39850"}, {"250107", "250107,39460,40010,39380,39970"},
        {"250106", "250106,40140,40180,39230,39330"}};
    const QStringList nkDates{"250115", "250114", "250110", "250109", "250108", "250107", "250106"};
    // Turns newest-first dates into oldest-first file rows: {"250115","250114"} gives the 250114
    // line, then the 250115 line.
    const auto nkRows = [&nkRow](const QStringList &dates) {
        QStringList r;
        for (const QString &d : dates)
            r.prepend(nkRow[d]);
        return r;
    };
    const QByteArray nkHeader = futures("日経先物", {});
    // Placeholder values 9 and 1 show which lines the walk replaced with page values and which it
    // left alone.
    const QByteArray nkUpTo0110 = futures("日経先物", {"250109,9,9,9,9", "250110,1,1,1,1"});
    // Close 38410; change 38410 - 38470 = -60.00; per cent -60 / 38470 * 100 = -0.156, shown as
    // -0.16.
    const QStringList nkGrid{"  38410", " -60.00", "  -0.16"};

    // Day count 3 fills entries 3, 2 and 1 with the closes, newest first (38410, 38470, 39190),
    // and clears entry 0. Each row is shown twice on the prompt line.
    QTest::newRow("labo225 nikkei: no file yet, day count 3")
        << int(LaboNikkei) << "nikkei" << kNone << 3 << kToday << Entries{{0, "kept"}}
        << futures("日経先物", nkRows(nkDates.mid(0, 3))) << shownRows(nk, nkDates.mid(0, 3), 2) << nkGrid
        << Entries{{3, "38410"}, {2, "38470"}, {1, "39190"}, {0, ""}};
    // The page's seven dated rows are written and fill entries 10 down to 4. 241230 and 241227 are
    // each shown once but never written, and entry 3 is cleared.
    QTest::newRow("labo225 nikkei: header only, rows to the page's end")
        << int(LaboNikkei) << "nikkei" << nkHeader << 10 << kToday << Entries{{3, "kept"}}
        << futures("日経先物", nkRows(nkDates)) << shownRows(nk, nkDates, 2) + QStringList{nk + "  241230", nk + "  241227"}
        << nkGrid << Entries{{10, "38410"}, {4, "39330"}, {3, ""}};
    // With day count 8 the same seven rows fill entries 8 down to 2, only 241230 is shown past
    // them, and entry 1 is cleared.
    QTest::newRow("labo225 nikkei: a row without day session counts")
        << int(LaboNikkei) << "nikkei" << nkHeader << 8 << kToday << Entries{{1, "kept"}}
        << futures("日経先物", nkRows(nkDates)) << shownRows(nk, nkDates, 2) + QStringList{nk + "  241230"} << nkGrid
        << Entries{{8, "38410"}, {2, "39330"}, {1, ""}};
    // Its cells are not looked for in the next row: the day is passed over
    // as the days after the last session are.
    QTest::newRow("labo225 nikkei: a day without its session amid the others")
        << int(LaboNikkei) << "nikkeiNoSession" << kNone << 3 << kToday << Entries{}
        << futures("日経先物", nkRows({"250115", "250110"}))
        << QStringList{nk + "  250115", nk + "  250115", nk + "  250114", nk + "  250110", nk + "  250110"}
        << QStringList{"  38410", "", ""} << Entries{{3, "38410"}, {2, ""}, {1, "39190"}};
    // The file's 9 and 1 placeholders are replaced by page values. Change 39190 - 39610 = -420.00;
    // per cent -420 / 39610 * 100 = -1.06.
    QTest::newRow("labo225 nikkei: newest 250110, day count 3: three rows at most")
        << int(LaboNikkei) << "nikkeiFrom0110" << nkUpTo0110 << 3 << kToday << Entries{{0, "kept"}}
        << futures("日経先物", nkRows({"250110", "250109", "250108"})) << shownRows(nk, {"250110", "250109", "250108"}, 2)
        << QStringList{"  39190", "-420.00", "  -1.06"} << Entries{{3, "39190"}, {2, "39610"}, {1, "39850"}, {0, ""}};
    // The page has nothing between 250110 and 250106, so the file keeps its 250109 placeholder.
    // Change 39190 - 39330 = -140.00; per cent -0.36.
    QTest::newRow("labo225 nikkei: newest 250110, day count 3: to the first row before 250107")
        << int(LaboNikkei) << "nikkeiGap" << nkUpTo0110 << 3 << kToday << Entries{{1, "kept"}}
        << futures("日経先物", {"250106,40140,40180,39230,39330", "250109,9,9,9,9", "250110,39450,39560,39120,39190"})
        << shownRows(nk, {"250110", "250106"}, 2) << QStringList{"  39190", "-140.00", "  -0.36"}
        << Entries{{3, "39190"}, {2, "39330"}, {1, ""}};
    // The file stays empty, yet four rows are read, each followed by the red zero-data prompt, and
    // they still fill entries 5 down to 2 and the grid.
    QTest::newRow("labo225 nikkei: a file without lines starts from today")
        << int(LaboNikkei) << "nikkei" << QByteArray("") << 5 << kToday << Entries{{1, "kept"}} << QByteArray("")
        << QStringList{nk + "  250115", nk + "  250115", "red: " + nk + kZeroFile, nk + "  250114", nk + "  250114",
                       "red: " + nk + kZeroFile, nk + "  250110", nk + "  250110", "red: " + nk + kZeroFile,
                       nk + "  250109", nk + "  250109", "red: " + nk + kZeroFile}
        << nkGrid << Entries{{5, "38410"}, {2, "39610"}, {1, ""}};
    // With an empty date in the window, only 250115 is taken, entry 3 gets its close and the
    // earlier 38000 in entry 2 is cleared.
    QTest::newRow("labo225 nikkei: no date in the window: the newest row only")
        << int(LaboNikkei) << "nikkei" << kNone << 3 << QString() << Entries{{2, "38000"}}
        << futures("日経先物", nkRows({"250115"})) << shownRows(nk, {"250115"}, 2)
        << QStringList{"  38410", "", ""} << Entries{{3, "38410"}, {2, ""}};
    // The newest close goes to entry 0 and entry 1 is cleared.
    QTest::newRow("labo225 nikkei: day count 0: the newest row only")
        << int(LaboNikkei) << "nikkei" << kNone << 0 << kToday << Entries{} << futures("日経先物", nkRows({"250115"}))
        << shownRows(nk, {"250115"}, 2) << QStringList{"  38410", "", ""} << Entries{{0, "38410"}, {1, ""}};
    // The file and prompts are as for day count 0, but the grid's close cell is blank and both
    // entry 0 and entry 100 end up empty.
    QTest::newRow("labo225 nikkei: day count below 0: the newest row, no close kept")
        << int(LaboNikkei) << "nikkei" << kNone << -2 << kToday << Entries{{0, "kept"}}
        << futures("日経先物", nkRows({"250115"})) << shownRows(nk, {"250115"}, 2) << QStringList{"  ", "", ""}
        << Entries{{0, ""}, {100, ""}};
    // No prompt, no grid change and no entry touched: entry 3 keeps "kept".
    QTest::newRow("labo225 nikkei: no table heading: the file is made, nothing else")
        << int(LaboNikkei) << "nikkeiNoMarker" << kNone << 3 << kToday << Entries{{3, "kept"}} << nkHeader
        << QStringList() << old << Entries{{3, "kept"}};

    // Labo225, TOPIX futures: never the text table.
    const QString tp = QStringLiteral("東証先物.csv");
    const QStringList tpDates{"250115", "250114", "250110", "250109", "250108", "250107",
                              "250106", "241230", "241227", "241226", "241225"};
    // Each value holds open, high, low and close in the order of a file row.
    const QMap<QString, QString> tpValues{
        {"250115", "2701.5,2712.0,2690.0,2698.5"}, {"250114", "2720.0,2725.5,2690.5,2693.0"},
        {"250110", "2740.5,2748.0,2722.0,2727.5"}, {"250109", "2752.0,2758.5,2738.0,2745.0"},
        {"250108", "2762.0,2771.5,2755.0,2760.5"}, {"250107", "2735.0,2768.0,2731.5,2765.0"},
        {"250106", "2780.5,2782.0,2730.0,2738.5"}, {"241230", "2790.0,2795.5,2775.0,2779.0"},
        {"241227", "2770.5,2798.0,2768.0,2795.5"}, {"241226", "2742.0,2770.0,2740.5,2768.0"},
        {"241225", "2738.5,2746.0,2733.0,2740.0"}};
    const auto tpRows = [&tpValues](const QStringList &dates) {
        QStringList r;
        for (const QString &d : dates)
            r.prepend(d + QLatin1Char(',') + tpValues[d]);
        return r;
    };
    // Day count 3, yet the ten newest rows are written (250115 back to 241226). The grid row is
    // left as it was and entry 3 keeps its value.
    QTest::newRow("labo225 topix: ten rows at most, whatever the day count")
        << int(LaboTopix) << "topix" << futures("東証先物", {}) << 3 << kToday << Entries{{3, "kept"}}
        << futures("東証先物", tpRows(tpDates.mid(0, 10))) << shownRows(tp, tpDates.mid(0, 10), 2) << old
        << Entries{{3, "kept"}, {2, ""}};
    // The file's 250110 placeholder is replaced, and the walk goes on to 250106, the first row
    // before 250107: seven rows in all.
    QTest::newRow("labo225 topix: newest 250110, day count 3: to the first row before 250107")
        << int(LaboTopix) << "topix" << futures("東証先物", {"250110,1,1,1,1"}) << 3 << kToday << Entries{}
        << futures("東証先物", tpRows(tpDates.mid(0, 7))) << shownRows(tp, tpDates.mid(0, 7), 2) << old << Entries{};
    QTest::newRow("labo225 topix: no day-session heading: every row")
        << int(LaboTopix) << "topixNoHeading" << kNone << 3 << kToday << Entries{}
        << futures("東証先物", tpRows(tpDates)) << shownRows(tp, tpDates, 2) << old << Entries{};
    // All eleven rows are written, and the walk also shows a "000000" row twice, taken from the
    // text after the table, without writing it.
    QTest::newRow("labo225 topix: no heading, text after the table: ends when no row is left")
        << int(LaboTopix) << "topixNoHeadingNote" << kNone << 3 << kToday << Entries{}
        << futures("東証先物", tpRows(tpDates)) << shownRows(tp, tpDates + QStringList{"000000"}, 2) << old << Entries{};

    // Labo225 with kind WTI: only the file.
    QTest::newRow("labo225 wti: the crude oil file is made, nothing else")
        << int(LaboWti) << "invWti" << kNone << 3 << kToday << Entries{{3, "kept"}} << futures("WTI原油", {})
        << QStringList() << old << Entries{{3, "kept"}};

    // Trade Master Labo, Nikkei 225 mini futures, into the TextFolder box's folder.
    const QString mini = QStringLiteral("日経ミニ先物");
    // Unlike futures(), the first line is the file name and the column line has no K or W columns.
    const QStringList miniHeader{"日経ミニ先物.csv", "F:DSHLE"};
    const QString mini0115 = QStringLiteral("250115,38565,38625,38265,38415");
    const QString mini0114 = QStringLiteral("250114,39025,39085,38415,38465");
    // Close 38415; change 38415 - 38465 = -50.00; per cent -50 / 38465 * 100 = -0.13.
    const QStringList miniGrid{"  38415", " -50.00", "  -0.13"};
    // The Mini walk shows each row once and stops after the day before today, whatever the day
    // count, so rows from 250110 onward on the page are never read.
    QTest::newRow("trade master labo: today and the day before, then stop")
        << int(Mini) << "mini" << kNone << 3 << kToday << Entries{{1, "kept"}}
        << fileBytes(miniHeader + QStringList{mini0114, mini0115}) << shownRows(mini, {"250115", "250114"}, 1) << miniGrid
        << Entries{{3, "38415"}, {2, "38465"}, {1, ""}};
    // The date before does not stand for a row past the table's end.
    QTest::newRow("trade master labo: only today's row, text after the table")
        << int(Mini) << "miniTodayOnly" << kNone << 3 << kToday << Entries{}
        << fileBytes(miniHeader + QStringList{mini0115}) << shownRows(mini, {"250115"}, 1)
        << QStringList{"  38415", "", ""} << Entries{{3, "38415"}, {2, ""}};
    QTest::newRow("trade master labo: the window's date plays no part")
        << int(Mini) << "mini" << kNone << 3 << QString() << Entries{}
        << fileBytes(miniHeader + QStringList{mini0114, mini0115}) << shownRows(mini, {"250115", "250114"}, 1) << miniGrid
        << Entries{{3, "38415"}, {2, "38465"}};
    // Day count 1: only today's row, with its close in entry 1 and the 38000 in entry 0 cleared.
    QTest::newRow("trade master labo: day count 1")
        << int(Mini) << "mini" << kNone << 1 << kToday << Entries{{0, "38000"}}
        << fileBytes(miniHeader + QStringList{mini0115}) << shownRows(mini, {"250115"}, 1)
        << QStringList{"  38415", "", ""} << Entries{{1, "38415"}, {0, ""}};
    QTest::newRow("trade master labo: day count 0: the newest row only")
        << int(Mini) << "mini" << kNone << 0 << kToday << Entries{}
        << fileBytes(miniHeader + QStringList{mini0115}) << shownRows(mini, {"250115"}, 1)
        << QStringList{"  38415", "", ""} << Entries{{0, "38415"}};
    // Nothing is written. Today is still shown, the grid's close cell is blanked, and the earlier
    // 100 and 80 in entries 3 and 2 are cleared.
    QTest::newRow("trade master labo: an open of \"-\" ends the walk")
        << int(Mini) << "miniNotTraded" << kNone << 3 << kToday << Entries{{3, "100"}, {2, "80"}} << kNone
        << shownRows(mini, {"250115"}, 1) << QStringList{"  ", "", ""} << Entries{{3, ""}, {2, ""}};

    // Investing, with volumes.
    const QStringList invNk{"250110,39450,39560,39120,39190,612.50", "250114,39020,39080,38420,38470,525",
                            "250115,38560,38620,38270,38410,456.70"};
    // These rows are shown once each. Entries 3, 2 and 1 get the closes of 250115, 250114 and
    // 250110, and entry 0 is cleared.
    QTest::newRow("investing nikkei: no file yet, day count 3")
        << int(InvNikkei) << "invFutures" << kNone << 3 << kToday << Entries{{0, "kept"}} << futures("日経先物", invNk)
        << shownRows(nk, {"250115", "250114", "250110"}, 1) << nkGrid
        << Entries{{3, "38410"}, {2, "38470"}, {1, "39190"}, {0, ""}};
    // 250115 less four days is 250111, so the walk ends at 250110. The file's placeholder for
    // 250115 is replaced, entries 4 to 2 are filled and entry 1 is cleared.
    QTest::newRow("investing nikkei: newest 250115, day count 4: to the first row before 250111")
        << int(InvNikkei) << "invFutures" << futures("日経先物", {"250115,1,1,1,1,1"}) << 4 << kToday << Entries{}
        << futures("日経先物", invNk) << shownRows(nk, {"250115", "250114", "250110"}, 1) << nkGrid
        << Entries{{4, "38410"}, {3, "38470"}, {2, "39190"}, {1, ""}};
    QTest::newRow("investing nikkei: day count 0: the newest row only")
        << int(InvNikkei) << "invFutures" << kNone << 0 << kToday << Entries{}
        << futures("日経先物", invNk.mid(2)) << shownRows(nk, {"250115"}, 1) << QStringList{"  38410", "", ""}
        << Entries{{0, "38410"}};
    // The file's header is made, but no row, prompt, grid cell or entry follows.
    QTest::newRow("investing nikkei: no volume heading: the file is made, nothing else")
        << int(InvNikkei) << "invFuturesNoHeading" << kNone << 3 << kToday << Entries{} << nkHeader << QStringList()
        << old << Entries{};
    // The Nikkei futures page again, but written to 東証先物.csv and grid row 3. Day count 2 keeps
    // only 250114 and 250115.
    QTest::newRow("investing topix")
        << int(InvTopix) << "invFutures" << kNone << 2 << kToday << Entries{} << futures("東証先物", invNk.mid(1))
        << shownRows(tp, {"250115", "250114"}, 1) << nkGrid << Entries{{2, "38410"}, {1, "38470"}};
    const QStringList invWti{"250109,73.34,74.24,73.09,73.92,500", "250110,73.98,77.15,73.91,76.57,950",
                             "250114,78.82,79.05,77.27,77.50,25000", "250115,77.50,80.77,77.26,80.04,1230"};
    const QStringList wtiShown = shownRows(QStringLiteral("WTI.csv"), {"250115", "250114", "250110", "250109"}, 1);
    // Close 80.04; change 80.04 - 77.50 = 2.54; per cent 2.54 / 77.50 * 100 = 3.28.
    const QStringList wtiGrid{"  80.04", "   2.54", "   3.28"};
    const Entries wtiAfter{{5, "80.04"}, {4, "77.50"}, {3, "76.57"}, {2, "73.92"}, {1, ""}};
    QTest::newRow("investing wti: K, M and plain volumes")
        << int(InvWti) << "invWti" << kNone << 5 << kToday << Entries{{1, "kept"}} << futures("WTI", invWti) << wtiShown
        << wtiGrid << wtiAfter;
    // The byte-order mark changes nothing: the file, prompts, grid and entries are the same as for
    // the plain page.
    QTest::newRow("investing wti: a page with a byte-order mark")
        << int(InvWti) << "invWtiBom" << kNone << 5 << kToday << Entries{{1, "kept"}} << futures("WTI", invWti)
        << wtiShown << wtiGrid << wtiAfter;
}

void TestSakimono::walks()
{
    QFETCH(int, source);
    QFETCH(QString, page);
    QFETCH(QByteArray, existing);
    QFETCH(int, days);
    QFETCH(QString, nowDate);
    QFETCH(Entries, before);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, prompts);
    QFETCH(QStringList, grid);
    QFETCH(Entries, after);

    Desk desk;
    const Source s = Source(source);
    // Set after the Desk is built, so a row can leave the window's date empty.
    desk.form.NowDate = nowDate;
    if (existing != kNone)
        desk.put(fileOf(s), existing);
    setEntries(before);
    pointSitesAt(page);

    QStringList refused;
    {
        // The outcome item is open only for the run. Its refused rows are read before the scope
        // closes, to show that walking past the end of a table names no row.
        const Outcome::ItemScope item(QStringLiteral("futures"));
        QVERIFY(run(s, days));
        refused = item.item().refused;
    }

    // Only this source's file may appear in the two data folders, or none at all when kNone is
    // expected.
    QCOMPARE(desk.written(), bytes == kNone ? QStringList() : QStringList{fileOf(s)});
    // "<missing>" is what the comparison expects when the file must not exist.
    QCOMPARE(hostBytes(desk.prefix.onC(fileOf(s))), bytes == kNone ? QByteArray("<missing>") : bytes);
    QCOMPARE(desk.prompts(), prompts);
    QCOMPARE(desk.gridCells(gridRow(s)), grid);
    // Only the entries listed for the row are checked; the others are not compared.
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        QCOMPARE(getLatestTextData[size_t(it.key())], it.value());
    // A good walk raises no box and no beep.
    QCOMPARE(desk.ui.texts(), QStringList());
    QCOMPARE(desk.ui.beeps, 0);
    // Walking past the rows names no row that is not there.
    QCOMPARE(refused, QStringList());
}

void TestSakimono::brokenRowsAreNamedNotShifted_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("bytes"); // the file after, made by the source
    QTest::addColumn<QStringList>("refused");

    // The refusal text used for every row that lacks a cell.
    const QString outside = QStringLiteral("250114: 値が行の中にありません");
    // With day count 3 and no file, the walk covers 250115, 250114 and 250110; the broken middle
    // row is left out, so its neighbours keep their own values.
    QTest::newRow("labo225 nikkei: a row without its close")
        << int(LaboNikkei) << "nikkeiNoClose"
        << futures("日経先物", {"250110,39450,39560,39120,39190", "250115,38560,38620,38270,38410"})
        << QStringList{outside};

    // Ten rows at most, less the broken 250114, gives nine rows: 241225, the tenth oldest, is past
    // the limit.
    QStringList topix{"241226,2742.0,2770.0,2740.5,2768.0", "241227,2770.5,2798.0,2768.0,2795.5",
                      "241230,2790.0,2795.5,2775.0,2779.0", "250106,2780.5,2782.0,2730.0,2738.5",
                      "250107,2735.0,2768.0,2731.5,2765.0", "250108,2762.0,2771.5,2755.0,2760.5",
                      "250109,2752.0,2758.5,2738.0,2745.0", "250110,2740.5,2748.0,2722.0,2727.5",
                      "250115,2701.5,2712.0,2690.0,2698.5"};
    QTest::newRow("labo225 topix: a row without its close")
        << int(LaboTopix) << "topixNoClose" << futures("東証先物", topix) << QStringList{outside};
    QTest::newRow("labo225 topix: a high below its low")
        << int(LaboTopix) << "topixHighBelowLow" << futures("東証先物", topix)
        << QStringList{QStringLiteral("250114: 高値が安値より低い")};

    // Today's row is broken; yesterday's is still taken, and ends the walk.
    const QByteArray mini = fileBytes({"日経ミニ先物.csv", "F:DSHLE", "250114,39025,39085,38415,38465"});
    QTest::newRow("trade master labo: a row without its close")
        << int(Mini) << "miniNoClose" << mini << QStringList{QStringLiteral("250115: 値が行の中にありません")};
    QTest::newRow("trade master labo: a price holding markup")
        << int(Mini) << "miniMarkup" << mini << QStringList{QStringLiteral("250115: 値にタグが含まれています")};

    // The volume-less 250114 is left out; 250110 keeps its own volume 612.50 and does not take a
    // cell from a later row.
    const QByteArray invNk =
        futures("日経先物", {"250110,39450,39560,39120,39190,612.50", "250115,38560,38620,38270,38410,456.70"});
    QTest::newRow("investing nikkei: a row without its volume")
        << int(InvNikkei) << "invFuturesNoVolume" << invNk << QStringList{outside};
    QTest::newRow("investing nikkei: a high below its low")
        << int(InvNikkei) << "invFuturesHighBelowLow" << invNk << QStringList{QStringLiteral("250114: 高値が安値より低い")};
}

// A broken row is named in the item, which fails, and is not written; the
// rows around it are written as the page shows them, none of them moved by
// a cell the broken one lacked. Day count 3, no file yet.
void TestSakimono::brokenRowsAreNamedNotShifted()
{
    QFETCH(int, source);
    QFETCH(QString, page);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, refused);

    Desk desk;
    const Source s = Source(source);
    pointSitesAt(page);
    {
        const Outcome::ItemScope item(QStringLiteral("futures"));
        QVERIFY(run(s, 3));
    }

    // A single item, "futures", is expected, and it fails because of the refused row even though
    // the file is written.
    QCOMPARE(desk.form.report().items().size(), 1);
    const Outcome::Item &outcome = desk.form.report().items().first();
    QCOMPARE(outcome.refused, refused);
    QCOMPARE(outcome.result, Outcome::Result::Failed);
    QCOMPARE(desk.written(), QStringList{fileOf(s)});
    QCOMPARE(hostBytes(desk.prefix.onC(fileOf(s))), bytes);
}

void TestSakimono::failures_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("page"); // empty: nothing listens
    QTest::addColumn<QString>("textDataDrive");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("shown"); // in red for a second; empty: nothing
    QTest::addColumn<QStringList>("boxes");
    // The number of retryNotes() sets expected before the final prompt.
    QTest::addColumn<int>("retried"); // fetches tried twice more first

    // The text of the box raised when a page comes back empty.
    const QStringList fetchError{QStringLiteral("データ取得エラー")};
    // A text data folder on drive q:; with it, both sources return true with nothing written and
    // nothing shown.
    const QString missingDrive = QStringLiteral("q:\\futures");
    // An empty page returns false, with a red prompt and one box.
    QTest::newRow("labo225 nikkei: empty page") << int(LaboNikkei) << "empty" << kTextDataDrive << false
                                                << "日経先物.csvのデータなし(Invest)。" << fetchError << 0;
    // With nothing listening, the fetch is retried (two sets of retry notes) and then fails with
    // the red prompt but no box.
    QTest::newRow("labo225 topix: site down") << int(LaboTopix) << "" << kTextDataDrive << false
                                              << "東証先物.csvのデータなし(Invest)。" << QStringList() << 2;
    QTest::newRow("labo225 wti: empty page") << int(LaboWti) << "empty" << kTextDataDrive << false
                                             << "WTI原油.csvのデータなし(Invest)。" << fetchError << 0;
    QTest::newRow("labo225 nikkei: text data folder on a missing drive")
        << int(LaboNikkei) << "nikkei" << missingDrive << true << "" << QStringList() << 0;
    // Mini's run() always answers true, so only the prompt and the box tell this failure apart.
    QTest::newRow("trade master labo: empty page") << int(Mini) << "empty" << kTextDataDrive << true
                                                   << "日経ミニ先物  not File !" << fetchError << 0;
    QTest::newRow("trade master labo: no day-session heading") << int(Mini) << "miniNoHeading" << kTextDataDrive
                                                               << true << "日経ミニ先物のデータがありません。"
                                                               << QStringList() << 0;
    QTest::newRow("investing nikkei: empty page") << int(InvNikkei) << "empty" << kTextDataDrive << false
                                                  << "日経先物.csv Not Data From Invest !" << QStringList() << 0;
    QTest::newRow("investing wti: empty page") << int(InvWti) << "empty" << kTextDataDrive << false
                                               << "WTI.csv Not Data From Invest !" << QStringList() << 0;
    // With nothing listening, this source retries once and then returns true, without a prompt or
    // a box.
    QTest::newRow("investing wti: site down") << int(InvWti) << "" << kTextDataDrive << true << "" << QStringList() << 1;
    QTest::newRow("investing topix: text data folder on a missing drive")
        << int(InvTopix) << "invFutures" << missingDrive << true << "" << QStringList() << 0;
}

void TestSakimono::failures()
{
    QFETCH(int, source);
    QFETCH(QString, page);
    QFETCH(QString, textDataDrive);
    QFETCH(bool, result);
    QFETCH(QString, shown);
    QFETCH(QStringList, boxes);
    QFETCH(int, retried);

    Desk desk;
    // Set after the Desk, whose constructor resets it to kTextDataDrive.
    Para.TextDataDrive = textDataDrive;
    // Entry 3 is filled first so that the check at the end can show a failed source leaves the
    // close it found alone.
    getLatestTextData[3] = QStringLiteral("kept");
    pointSitesAt(page);

    QCOMPARE(run(Source(source), 3), result);

    QStringList prompts;
    for (int i = 0; i < retried; ++i)
        prompts << retryNotes();
    if (!shown.isEmpty())
        prompts << QStringLiteral("red: ") + shown;
    QCOMPARE(desk.prompts(), prompts);
    QCOMPARE(desk.ui.texts(), boxes);
    // Each box comes with exactly one beep.
    QCOMPARE(desk.ui.beeps, boxes.size());
    QCOMPARE(desk.written(), QStringList());
    QCOMPARE(desk.gridCells(gridRow(Source(source))), (QStringList{"old", "old", "old"}));
    QCOMPARE(getLatestTextData[3], QStringLiteral("kept"));
}

void TestSakimono::unknownKindFetchesNothing_data()
{
    QTest::addColumn<int>("source");
    QTest::newRow("labo225") << int(LaboNikkei);
    QTest::newRow("investing") << int(InvNikkei);
}

void TestSakimono::unknownKindFetchesNothing()
{
    QFETCH(int, source);

    Desk desk;
    pointSitesAt(QStringLiteral("nikkei"));
    const int hitsBefore = m_server.hits(QStringLiteral("/nikkei/.*"));

    // Kind 3 makes the source return false before any request: the hit count is taken first and
    // compared afterwards.
    QVERIFY(!run(Source(source), 3, QString(), 3));

    QCOMPARE(m_server.hits(QStringLiteral("/nikkei/.*")), hitsBefore);
    QCOMPARE(desk.written(), QStringList());
    QCOMPARE(desk.prompts(), QStringList());
    QCOMPARE(desk.ui.texts(), QStringList());
}

void TestSakimono::tradeMasterLaboDownEndsTheRun()
{
    Desk desk;
    pointSitesAt(QString());
    try {
        run(Mini, 3);
        QFAIL("the source returned");
    } catch (const DataIOError &e) {
        // Unlike the other sources, Mini does not return on a dead site: after its retries it
        // throws, and the error carries the HTTP client type.
        QCOMPARE(e.typeName(), QString::fromLatin1(kHttpClientError));
    }
    QCOMPARE(desk.prompts(), retryNotes());
    QCOMPARE(desk.written(), QStringList());
}

void TestSakimono::savedLabo225PageIsClearedAway_data()
{
    QTest::addColumn<QString>("saved");    // on c:\tavrel; empty: none saved
    QTest::addColumn<QString>("inFname");
    QTest::addColumn<QString>("folder");   // a folder beside it, on c:\tavrel
    QTest::addColumn<bool>("folderGone");
    QTest::addColumn<int>("fetches");

    // The saved copy is read instead of the web, and both it and its 225labo.com_files folder are
    // removed.
    QTest::newRow("browser copy: page and com_files folder go")
        << "225labo.com.html" << "c:\\tavrel\\225labo.com.html" << "225labo.com_files" << true << 0;
    // A copy under another name is read and removed, but the nikkei_files folder beside it stays.
    QTest::newRow("other name: only the page goes")
        << "nikkei.html" << "c:\\tavrel\\nikkei.html" << "nikkei_files" << false << 0;
    // Without the named copy the page is fetched once, and the folder beside it is left alone.
    QTest::newRow("named copy missing: the web, nothing removed")
        << "" << "c:\\tavrel\\225labo.com.html" << "225labo.com_files" << false << 1;
}

void TestSakimono::savedLabo225PageIsClearedAway()
{
    QFETCH(QString, saved);
    QFETCH(QString, inFname);
    QFETCH(QString, folder);
    QFETCH(bool, folderGone);
    QFETCH(int, fetches);

    Desk desk;
    if (!saved.isEmpty())
        desk.put(QStringLiteral("tavrel/") + saved, pages()["nikkei"]);
    // The folder holds a file, so removing it has to take its contents too.
    QVERIFY(QDir().mkpath(desk.prefix.onC(QStringLiteral("tavrel/") + folder)));
    desk.put(QStringLiteral("tavrel/") + folder + QStringLiteral("/chart.png"), "png");
    pointSitesAt(QStringLiteral("nikkei"));
    const int hitsBefore = m_server.hits(QStringLiteral("/nikkei/.*"));

    QVERIFY(run(LaboNikkei, 1, inFname));

    QCOMPARE(m_server.hits(QStringLiteral("/nikkei/.*")) - hitsBefore, fetches);
    // With day count 1 the file gets only the 250115 row, whether it came from the saved copy or
    // from the web.
    QCOMPARE(hostBytes(desk.prefix.onC(fileOf(LaboNikkei))), futures("日経先物", {"250115,38560,38620,38270,38410"}));
    if (!saved.isEmpty())
        QVERIFY(!QFile::exists(desk.prefix.onC(QStringLiteral("tavrel/") + saved)));
    QCOMPARE(QFileInfo::exists(desk.prefix.onC(QStringLiteral("tavrel/") + folder)), !folderGone);
}

void TestSakimono::savedInvestingPage_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("saved"); // page name; empty: the named copy does not exist
    QTest::addColumn<QString>("site");  // page on the web; empty: nothing listens
    QTest::addColumn<QByteArray>("bytes");

    // The file's newest row is 250115 and the day count 4: a fetched page
    // stops at 250110, the first row before 250111; a saved one is held back
    // by nothing but the count.
    const QStringList nk{"250110,39450,39560,39120,39190,612.50", "250114,39020,39080,38420,38470,525",
                         "250115,38560,38620,38270,38410,456.70"};
    // The saved page's rows are all written (four with day count 4), not held back by the file's
    // 250115, and the placeholder for 250115 is replaced.
    QTest::newRow("wti, as a browser saves it")
        << int(InvWti) << "invWtiSaved" << ""
        << futures("WTI", {"250109,73.34,74.24,73.09,73.92,500", "250110,73.98,77.15,73.91,76.57,950",
                           "250114,78.82,79.05,77.27,77.50,25000", "250115,77.50,80.77,77.26,80.04,1230"});
    // The fetched layout is not taken as a saved page, and with nothing listening the file keeps
    // its placeholder line.
    QTest::newRow("wti, as fetched: not the saved page's heading")
        << int(InvWti) << "invWti" << "" << futures("WTI", {"250115,1,1,1,1,1"});
    QTest::newRow("nikkei futures")
        << int(InvNikkei) << "invFutures" << ""
        << futures("日経先物", QStringList{"250109,39700,39790,39380,39610,405"} + nk);
    // Fetched from the web, the walk stops at 250110 as the comment above describes, so 250109 is
    // not written.
    QTest::newRow("nikkei futures, named copy missing: the web, held back by the file")
        << int(InvNikkei) << "" << "invFutures" << futures("日経先物", nk);
}

void TestSakimono::savedInvestingPage()
{
    QFETCH(int, source);
    QFETCH(QString, saved);
    QFETCH(QString, site);
    QFETCH(QByteArray, bytes);

    Desk desk;
    const Source s = Source(source);
    const QString base = s == InvWti ? QStringLiteral("WTI") : QStringLiteral("日経先物");
    // Each case starts from a file whose newest line is 250115, with placeholder values.
    desk.put(fileOf(s), futures(base, {"250115,1,1,1,1,1"}));
    if (!saved.isEmpty())
        desk.put(QStringLiteral("tavrel/saved.html"), pages()[saved]);
    // Where `site` is empty nothing listens, so the result can come only from the saved page.
    pointSitesAt(site);

    QVERIFY(run(s, 4, QStringLiteral("c:\\tavrel\\saved.html")));

    QCOMPARE(hostBytes(desk.prefix.onC(fileOf(s))), bytes);
    // Unlike Labo225's, a saved Investing page stays.
    QCOMPARE(hostBytes(desk.prefix.onC(QStringLiteral("tavrel/saved.html"))),
             saved.isEmpty() ? QByteArray("<missing>") : pages()[saved]);
    QCOMPARE(desk.ui.texts(), QStringList());
}

void TestSakimono::realAddresses_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("lastLine");

    // The Labo225 sources add their own paths to the base, so each row names the exact path that
    // must be asked for.
    QTest::newRow("labo225 nikkei") << int(LaboNikkei) << "/real/data/" << "250115,38560,38620,38270,38410";
    QTest::newRow("labo225 topix") << int(LaboTopix) << "/real/data/data5/" << "250115,2701.5,2712.0,2690.0,2698.5";
    // Served the WTI page, this source writes only its header, so the last line is the column
    // line.
    QTest::newRow("labo225 wti") << int(LaboWti) << "/real/commodities/crude-oil-historical-data" << "F:DSHLEKW";
    QTest::newRow("trade master labo") << int(Mini) << "/real/時系列データ/日経225ミニ期近/"
                                       << "250115,38565,38625,38265,38415";
    QTest::newRow("investing nikkei") << int(InvNikkei) << "/real/indices/japan-225-futures-historical-data"
                                      << "250115,38560,38620,38270,38410,456.70";
    // The TOPIX path serves the Nikkei futures page, so its last line matches the Nikkei one.
    QTest::newRow("investing topix") << int(InvTopix) << "/real/indices/topix-futures-historical-data"
                                     << "250115,38560,38620,38270,38410,456.70";
    QTest::newRow("investing wti") << int(InvWti) << "/real/commodities/crude-oil-historical-data"
                                   << "250115,77.50,80.77,77.26,80.04,1230";
}

void TestSakimono::realAddresses()
{
    QFETCH(int, source);
    QFETCH(QString, path);
    QFETCH(QString, lastLine);

    Desk desk;
    // The base is /real; only the paths served under /real/ in initTestCase answer.
    pointSitesAt(QStringLiteral("real"));
    const int hitsBefore = m_server.hits(path);

    QVERIFY(run(Source(source), 1));

    // Exactly one request for the exact path: neither a second fetch nor a wrong address would
    // pass.
    QCOMPARE(m_server.hits(path) - hitsBefore, 1);
    const QByteArray bytes = hostBytes(desk.prefix.onC(fileOf(Source(source))));
    // The file is compared in the local ANSI encoding, with CRLF line ends, so the expected last
    // line is converted the same way.
    QVERIFY2(bytes.endsWith(Platform::toAnsi(lastLine) + "\r\n"), bytes.constData());
}

// Runs without a GUI application object; each case works through a FakeForm and a ScriptedUi.
QTEST_GUILESS_MAIN(TestSakimono)
#include "tst_sakimono.moc"
