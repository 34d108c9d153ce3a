// The Kabutan daily-price source: which rows of the page land in the text
// data file, byte for byte, what the text table shows, and the failures.
#include "DataIO.h"
#include "FakeForm.h"
#include "Fixtures.h"
#include "Outcome.h"
#include "ScriptedUi.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "Text.h"
#include "TextRun.h"
#include "platform/Ansi.h"
#include "platform/Files.h"

#include <QDir>
#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// The text folder as the program names it, in Windows form; the tests read what was written back
// from the matching folder under the temporary prefix, prefix.onC("tavrel/textdata").
const QString kFolder = QStringLiteral("c:\\tavrel\\textdata");

// Expected file contents are built with the program's own CR LF line joining, so each comparison
// against hostBytes is byte for byte, line endings included.
QByteArray file(const QStringList &lines) { return Platform::joinLinesCrLf(lines); }

// The page with `what` (which it must hold) written as `by`.
QByteArray replaced(QByteArray page, const char *what, const char *by)
{
    // A fixture edit that no longer matches would leave the page whole and let a broken-row case
    // pass on an unbroken page, so the whole test process stops instead.
    if (!page.contains(what))
        qFatal("fixture lacks %s", what);
    return page.replace(what, by);
}

} // namespace

// Each case calls the Kabutan reader directly against pages served by the local TestServer, with a
// FakeForm standing in for the window and a ScriptedUi catching boxes and beeps.
class TestKabutan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rowsByDayCount_data();
    void rowsByDayCount();
    void gridShowsNewestCloseChangeAndRatio();
    void brokenRowsAreNamedNotShifted_data();
    void brokenRowsAreNamedNotShifted();
    void failures_data();
    void failures();
    void unreachableSiteEndsTheRun();
    void menuItemSelectsAndAnnounces();

private:
    TestServer m_server;
};

void TestKabutan::initTestCase()
{
    QVERIFY(m_server.isRunning());
    m_server.serve(QStringLiteral("/kabuka"), fixture(QStringLiteral("kabutan/kabuka-0012.html")));
    m_server.serve(QStringLiteral("/short"), fixture(QStringLiteral("kabutan/kabuka-short.html")));
    m_server.serve(QStringLiteral("/crlf"), fixture(QStringLiteral("kabutan/kabuka-crlf.html")));
    QByteArray changed = fixture(QStringLiteral("kabutan/kabuka-0012.html"));
    // Renaming the volume header is enough to make the page unreadable to the reader; the failures
    // case expects the header text in its red prompt.
    changed.replace(QString::fromUtf8("売買高(株)").toUtf8(), QString::fromUtf8("出来高").toUtf8());
    m_server.serve(QStringLiteral("/changed"), changed);
    // Zero bytes, which the reader treats as a page with no data at all, not as a malformed one.
    m_server.serve(QStringLiteral("/empty"), QByteArray());
}

void TestKabutan::rowsByDayCount_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("days");
    QTest::addColumn<QStringList>("rows");
    // Rows are written oldest first, with the date as YYMMDD; with three days the newest three
    // rows of the page, 250110, 250114 and 250115, come out in that order.
    const QString r15 = QStringLiteral("250115,680.12,690.50,675.00,688.30,123456789");
    const QString r14 = QStringLiteral("250114,672.00,681.10,670.05,680.12,98765432");
    // The page shows '-' as this day's volume, and the file gets nothing after the last comma.
    const QString r10 = QStringLiteral("250110,675.50,684.00,671.20,682.00,");
    const QString r09 = QStringLiteral("250109,670.00,676.40,668.80,675.50,");
    // Volumes above 16,777,216 are written exactly as the page shows them.
    QTest::newRow("three days; a '-' volume is empty") << "/kabuka" << 3 << QStringList{r10, r14, r15};
    QTest::newRow("five days; an empty volume is empty")
        << "/kabuka" << 5
        << QStringList{QStringLiteral("250108,668.00,672.90,661.00,671.40,15000000"), r09, r10, r14, r15};
    // Zero is not an empty file: the newest row alone is written.
    QTest::newRow("day count 0 takes one row") << "/kabuka" << 0 << QStringList{r15};
    // The short page has only two rows, so asking for four writes both and reports no failure.
    QTest::newRow("fewer rows than days") << "/short" << 4
                                          << QStringList{QStringLiteral("250114,157.60,158.10,156.20,156.40,"),
                                                         QStringLiteral("250115,156.40,157.20,155.90,156.95,")};
    // A page written with CR LF, the date and the values on lines of their
    // own inside their cells.
    QTest::newRow("cells spanning lines") << "/crlf" << 3
                                          << QStringList{QStringLiteral("250114,157.60,158.10,156.20,156.40,2345678"),
                                                         QStringLiteral("250115,156.40,157.20,155.90,156.95,1234567")};
}

void TestKabutan::rowsByDayCount()
{
    QFETCH(QString, path);
    QFETCH(int, days);
    QFETCH(QStringList, rows);
    TempPrefix prefix;
    FakeForm form;
    ScriptedUi ui;
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
    // Row 1 of the grid, the item's name, which also names the CSV, and three days unless the
    // table row says otherwise.
    GetKabukaDataFromKabutan(1, QString(), u8("マザーズ指数"), m_server.url(path), kFolder, days);
    // The file opens with its own name and the header line, followed by the rows.
    QStringList expected{u8("マザーズ指数.csv"), QStringLiteral("F:DSHLE")};
    expected << rows;
    const QString csv = prefix.onC(QStringLiteral("tavrel/textdata/") + u8("マザーズ指数.csv"));
    QCOMPARE(hostBytes(csv), file(expected));
    // One row per line: the next day still finds its place after them.
    AddToTextData(kFolder, u8("マザーズ指数.csv"), QStringLiteral("250116,1,1,1,1,1"));
    QCOMPARE(hostBytes(csv), file(QStringList(expected) << QStringLiteral("250116,1,1,1,1,1")));
    QVERIFY(ui.shown.isEmpty());
    // The prompt takes the newest date, 250115, and shows it as 25/01/15 after the name.
    QCOMPARE(form.promptTexts().first(), u8("マザーズ指数  25/01/15"));
    QCOMPARE(form.prompts.first().sleep, 100);
    QCOMPARE(form.prompts.first().color, clWindowText);
}

void TestKabutan::gridShowsNewestCloseChangeAndRatio()
{
    TempPrefix prefix;
    FakeForm form;
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
    GetKabukaDataFromKabutan(1, QString(), u8("マザーズ指数"), m_server.url(QStringLiteral("/kabuka")), kFolder, 3);
    // The grid's cells are read as (column, row): row 1 of columns 2 to 4 holds the newest close,
    // 688.30, padded to width.
    QCOMPARE(form.cell(QStringLiteral("AddTextGrid"), 2, 1), QStringLiteral("  688.30"));
    // Change against the day before: 688.30 - 680.12 = 8.18.
    QCOMPARE(form.cell(QStringLiteral("AddTextGrid"), 3, 1), QStringLiteral("   8.18"));
    // Ratio in percent: 8.18 / 680.12 * 100 = 1.2027, shown as 1.20.
    QCOMPARE(form.cell(QStringLiteral("AddTextGrid"), 4, 1), QStringLiteral("   1.20"));
    QCOMPARE(DLnumTemp, 3);
    // The close of the oldest of the three rows written, 250110.
    QCOMPARE(getLatestTextData[1], QStringLiteral("682.00"));
}

void TestKabutan::brokenRowsAreNamedNotShifted_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QStringList>("refused");

    // The middle one of the three newest days is broken; its neighbours
    // must come out exactly as from the whole page.
    const QByteArray page = fixture(QStringLiteral("kabutan/kabuka-0012.html"));
    // The first three faults remove or unwrap a cell, leaving the 250114 row with the wrong cells
    // for its place; all three get this same refusal.
    const QStringList outside{u8("250114: 値が行の中にありません")};
    QTest::newRow("a row without its volume cell") << replaced(page, "<td>98,765,432</td>", "") << outside;
    QTest::newRow("a row without its close")
        << replaced(page, "<td>670.05</td><td>680.12</td>", "<td>670.05</td>") << outside;
    QTest::newRow("a change without its span")
        << replaced(page, "<td><span class=\"down\">-1.88</span></td>", "<td>-1.88</td>") << outside;
    QTest::newRow("a price holding markup")
        << replaced(page, "<td>681.10</td>", "<td><b>681.10</b></td>") << QStringList{u8("250114: 値にタグが含まれています")};
    QTest::newRow("a high below its low")
        << replaced(page, "<td>681.10</td>", "<td>660.00</td>") << QStringList{u8("250114: 高値が安値より低い")};
}

// A broken row is named in the item, which fails, and is not written; the
// rows before and after it are written as the page shows them, the next
// one not moved by a cell the broken one lacked.
void TestKabutan::brokenRowsAreNamedNotShifted()
{
    QFETCH(QByteArray, page);
    QFETCH(QStringList, refused);
    TempPrefix prefix;
    FakeForm form;
    ScriptedUi ui;
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
    m_server.serve(QStringLiteral("/broken"), page);

    {
        // The braces close the item's scope before form.report() is read.
        const Outcome::ItemScope item(u8("マザーズ指数"));
        GetKabukaDataFromKabutan(1, QString(), u8("マザーズ指数"), m_server.url(QStringLiteral("/broken")), kFolder, 3);
    }

    QCOMPARE(form.report().items().size(), 1);
    const Outcome::Item &outcome = form.report().items().first();
    QCOMPARE(outcome.refused, refused);
    QCOMPARE(outcome.result, Outcome::Result::Failed);
    // Only 250114 is missing; 250110 and 250115 keep exactly the bytes they have when the page is
    // whole.
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("tavrel/textdata/") + u8("マザーズ指数.csv"))),
             file({u8("マザーズ指数.csv"), QStringLiteral("F:DSHLE"),
                   QStringLiteral("250110,675.50,684.00,671.20,682.00,"),
                   QStringLiteral("250115,680.12,690.50,675.00,688.30,123456789")}));
    // Every row still gets its prompt, newest first, the refused one included.
    QCOMPARE(form.promptTexts(), (QStringList{u8("マザーズ指数  25/01/15"), u8("マザーズ指数  25/01/14"),
                                              u8("マザーズ指数  25/01/10")}));
}

void TestKabutan::failures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("boxes");
    // A missing header gives a red prompt naming the header text, and no box.
    QTest::newRow("page without the volume header")
        << "/changed" << u8("WTI原油 >売買高(株)</th>のデータエラー。") << QStringList();
    QTest::newRow("empty page") << "/empty" << u8("WTI原油のデータなし。") << QStringList{u8("データ取得エラー")};
}

void TestKabutan::failures()
{
    QFETCH(QString, path);
    QFETCH(QString, message);
    QFETCH(QStringList, boxes);
    TempPrefix prefix;
    FakeForm form;
    ScriptedUi ui;
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
    // A marker in row 8, the row this case passes to the reader; a failed read must leave it
    // standing.
    form.setCell(QStringLiteral("AddTextGrid"), 2, 8, QStringLiteral("before"));
    GetKabukaDataFromKabutan(8, QString(), u8("WTI原油"), m_server.url(path), kFolder, 3);
    QCOMPARE(form.promptTexts(), QStringList{message});
    QCOMPARE(form.prompts[0].color, clRed);
    QCOMPARE(form.prompts[0].sleep, 1000);
    QCOMPARE(ui.texts(), boxes);
    // One beep goes with the red prompt and one with each box: 1 for the changed page, 2 for the
    // empty one.
    QCOMPARE(ui.beeps, boxes.size() + 1);
    // A failure writes no CSV at all, not even the name and header lines.
    QVERIFY(!QFile::exists(prefix.onC(QStringLiteral("tavrel/textdata/") + u8("WTI原油.csv"))));
    QCOMPARE(form.cell(QStringLiteral("AddTextGrid"), 2, 8), QStringLiteral("before"));
}

void TestKabutan::unreachableSiteEndsTheRun()
{
    TempPrefix prefix;
    FakeForm form;
    // Nothing listens on the port, and the reader throws DataIOError instead of recording a failed
    // item and going on to the next.
    QVERIFY_THROWS_EXCEPTION(DataIOError,
                             GetKabukaDataFromKabutan(1, QString(), u8("マザーズ指数"),
                                                      QStringLiteral("http://127.0.0.1:%1/").arg(TestServer::unusedPort()),
                                                      kFolder, 3));
}

void TestKabutan::menuItemSelectsAndAnnounces()
{
    FakeForm form;
    // The grid's name column holds each item's name; selecting row 6 reads it from column 1 of
    // that row.
    form.setCell(QStringLiteral("AddTextGrid"), 1, 6, u8("日経平均ボラティリティー・インデックス"));
    setMeigaraMenuItem(6);
    QCOMPARE(form.selected.value(QStringLiteral("AddTextGrid")), 6);
    QCOMPARE(form.promptTexts(), QStringList{u8("日経平均ボラティリティー・インデックス")});
    // The same short pause as a successful item's prompt, not the 1000 of a failure.
    QCOMPARE(form.prompts[0].sleep, 100);
}

QTEST_GUILESS_MAIN(TestKabutan)
#include "tst_kabutan.moc"
