// Text data files: where a row lands, what the file looks like afterwards,
// byte for byte, and the page cutting, date and display helpers beside them.
#include "DataIO.h"
#include "FakeForm.h"
#include "FolderLock.h"
#include "Fixtures.h"
#include "ScriptedUi.h"
#include "TempPrefix.h"
#include "Outcome.h"
#include "Text.h"
#include "platform/Ansi.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

namespace {

// Builds a QString from a UTF-8 literal; every Japanese file name and expected message below goes
// through it.
QString u8(const char *s) { return QString::fromUtf8(s); }

// Seeded contents and expected contents are both built with this one helper, so the two sides of
// each comparison end their lines the same way.
QByteArray crlf(const QStringList &lines) { return Platform::joinLinesCrLf(lines); }

// This is the Windows-form folder passed to the code under test; the tests seed and read the same
// files through prefix.onC("tavrel/textdata").
const QString kFolder = QStringLiteral("c:\\tavrel\\textdata");

} // namespace

class TestText : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void newFileGetsHeaderAndRowsInOrder();
    void emptyFileIsReported();
    void otherEncodingsAndLineEnds_data();
    void otherEncodingsAndLineEnds();
    void fileThatCannotBeCreatedStopsTheRun();
    void fileThatCannotBeReplacedKeepsItsContents();
    void interruptedWriteLeavesOldOrNew();
    void rowWithLineBreakIsRefused_data();
    void rowWithLineBreakIsRefused();
    void rowsThatCannotBeRightAreKeptOut_data();
    void rowsThatCannotBeRightAreKeptOut();
    void closeFarFromTheDayBeforeIsWrittenAndRemarked_data();
    void closeFarFromTheDayBeforeIsWrittenAndRemarked();
    void batchPlacesAsRowByRow_data();
    void batchPlacesAsRowByRow();
    void batchKnowsAFileByAnySpelling();
    void getDataStr();
    void pageWalkCutsAsGetDataStr_data();
    void pageWalkCutsAsGetDataStr();
    void rowValue_data();
    void rowValue();
    void dates_data();
    void dates();
    void dispTextGrid_data();
    void dispTextGrid();
};

void TestText::placement_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QStringList>("after");
    // Three dated rows with one day missing between the second and third, so a row for that day
    // has a place to be inserted.
    const QStringList three{u8("マザーズ指数.csv"), "F:DSHLE", "250113,1,1,1,1", "250114,2,2,2,2", "250116,3,3,3,3"};
    QTest::newRow("newer than the last: appended")
        << three << "250117,9,9,9,9" << (QStringList(three) << "250117,9,9,9,9");
    QTest::newRow("same day as the last: replaced")
        << three << "250116,9,9,9,9,100"
        << QStringList{three[0], three[1], three[2], three[3], "250116,9,9,9,9,100"};
    // A six-digit and an eight-digit form of the same day count as one day, so the new row
    // replaces the old one in either direction and keeps its own form.
    QTest::newRow("eight digits replace six")
        << three << "20250114,9,9,9,9" << QStringList{three[0], three[1], three[2], "20250114,9,9,9,9", three[4]};
    QTest::newRow("six digits replace eight")
        << QStringList{"x", "F:DSHLE", "20250113,1,1,1,1"} << "250113,2,2,2,2"
        << QStringList{"x", "F:DSHLE", "250113,2,2,2,2"};
    QTest::newRow("between two rows: inserted")
        << three << "250115,9,9,9,9" << QStringList{three[0], three[1], three[2], three[3], "250115,9,9,9,9", three[4]};
    QTest::newRow("older than every row: after the format line")
        << QStringList{"250113,name line that looks like a date", "F:DSHLE", "250114,2,2,2,2"} << "250101,9,9,9,9"
        << QStringList{"250113,name line that looks like a date", "F:DSHLE", "250101,9,9,9,9", "250114,2,2,2,2"};
    QTest::newRow("only the two header lines: the row becomes line 3")
        << QStringList{"a.csv", "F:DSHLE"} << "250101,9,9,9,9" << QStringList{"a.csv", "F:DSHLE", "250101,9,9,9,9"};
    // A line that is not a dated row stops the search from the bottom, so the older row goes
    // directly after it, below a row it is older than.
    QTest::newRow("a non-data line after the rows: inserted after it")
        << QStringList{"a.csv", "F:DSHLE", "250113,1,1,1,1", "memo"} << "250101,9,9,9,9"
        << QStringList{"a.csv", "F:DSHLE", "250113,1,1,1,1", "memo", "250101,9,9,9,9"};
    // A blank last line or an unreadable date among the rows leaves the file byte for byte as it
    // was, and placement() also requires that no prompt appears.
    QTest::newRow("blank last line: not added")
        << QStringList{"a.csv", "F:DSHLE", "250113,1,1,1,1", ""} << "250114,9,9,9,9"
        << QStringList{"a.csv", "F:DSHLE", "250113,1,1,1,1", ""};
    QTest::newRow("unreadable date among the rows: not added")
        << QStringList{"a.csv", "F:DSHLE", "251340,1,1,1,1"} << "250114,9,9,9,9"
        << QStringList{"a.csv", "F:DSHLE", "251340,1,1,1,1"};
    QTest::newRow("only the name line: never examined, not added")
        << QStringList{"250101,1"} << "250114,9,9,9,9" << QStringList{"250101,1"};
}

// Seeds the file, adds the row through the Windows-form folder, and compares bytes. No case may
// prompt, including the ones that leave the file unchanged.
void TestText::placement()
{
    QFETCH(QStringList, before);
    QFETCH(QString, row);
    QFETCH(QStringList, after);
    TempPrefix prefix;
    FakeForm form;
    const QString file = prefix.onC(QStringLiteral("tavrel/textdata/") + u8("マザーズ指数.csv"));
    put(file, crlf(before));
    AddToTextData(kFolder, u8("マザーズ指数.csv"), row);
    QCOMPARE(hostBytes(file), crlf(after));
    QVERIFY(form.prompts.isEmpty());
}

// The rows arrive newest first into an empty folder. The first call creates the file with its name
// line and F:DSHLE, and each later call places its row by date, so the file ends oldest first.
void TestText::newFileGetsHeaderAndRowsInOrder()
{
    TempPrefix prefix;
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
    for (const char *row : {"250115,3,3,3,3", "250114,2,2,2,2", "250113,1,1,1,1"})
        AddToTextData(kFolder, u8("日経ボラ.csv"), QString::fromLatin1(row));
    // The new file is ANSI-encoded through Platform::toAnsi, with CR LF after every line, the last
    // one included.
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("tavrel/textdata/") + u8("日経ボラ.csv"))),
             Platform::toAnsi(u8("日経ボラ.csv\r\nF:DSHLE\r\n250113,1,1,1,1\r\n250114,2,2,2,2\r\n250115,3,3,3,3\r\n")));
}

// A zero-byte file gets no header and no row. Instead, exactly one red prompt with a 1000 sleep
// reports it.
void TestText::emptyFileIsReported()
{
    TempPrefix prefix;
    FakeForm form;
    const QString file = prefix.onC(QStringLiteral("tavrel/textdata/WTI.csv"));
    put(file, QByteArray());
    AddToTextData(kFolder, QStringLiteral("WTI.csv"), QStringLiteral("250115,1,1,1,1"));
    QCOMPARE(hostBytes(file), QByteArray());
    QCOMPARE(form.prompts.size(), 1);
    QCOMPARE(form.prompts[0].text, u8("WTI.csvの既存ファイル・データがゼロです。"));
    QCOMPARE(form.prompts[0].color, clRed);
    QCOMPARE(form.prompts[0].sleep, 1000);
}

void TestText::otherEncodingsAndLineEnds_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    const QString head = u8("日経先物,日経先物");
    // On rewrite every line end becomes CR LF, and a file whose last line has no end gains one. A
    // leading mark decides the encoding written back.
    QTest::newRow("LF only becomes CR LF")
        << Platform::toAnsi(head + "\nF:DSHLE\n250113,1,1,1,1\n")
        << Platform::toAnsi(head + "\r\nF:DSHLE\r\n250113,1,1,1,1\r\n250114,9,9,9,9\r\n");
    QTest::newRow("CR only becomes CR LF")
        << Platform::toAnsi(head + "\rF:DSHLE\r250113,1,1,1,1")
        << Platform::toAnsi(head + "\r\nF:DSHLE\r\n250113,1,1,1,1\r\n250114,9,9,9,9\r\n");
    QTest::newRow("UTF-8 with its mark stays UTF-8")
        << QByteArray("\xEF\xBB\xBF") + (head + "\r\nF:DSHLE\r\n250113,1,1,1,1\r\n").toUtf8()
        << QByteArray("\xEF\xBB\xBF") + (head + "\r\nF:DSHLE\r\n250113,1,1,1,1\r\n250114,9,9,9,9\r\n").toUtf8();
    QTest::newRow("UTF-16 with its mark stays UTF-16")
        << Platform::encodeText(head + "\r\nF:DSHLE\r\n250113,1,1,1,1\r\n", Platform::TextEncoding::Utf16LE, true)
        << Platform::encodeText(head + "\r\nF:DSHLE\r\n250113,1,1,1,1\r\n250114,9,9,9,9\r\n",
                                Platform::TextEncoding::Utf16LE, true);
}

void TestText::otherEncodingsAndLineEnds()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    TempPrefix prefix;
    const QString file = prefix.onC(QStringLiteral("tavrel/textdata/") + u8("日経先物.csv"));
    put(file, before);
    AddToTextData(kFolder, u8("日経先物.csv"), QStringLiteral("250114,9,9,9,9"));
    QCOMPARE(hostBytes(file), after);
}

// A folder on a drive that the prefix does not provide cannot be created. The call throws
// DataIOError instead of prompting, and the message carries the full Windows path of the file.
void TestText::fileThatCannotBeCreatedStopsTheRun()
{
    TempPrefix prefix;
    // Drive Q: does not exist in the prefix.
    bool threw = false;
    try {
        AddToTextData(QStringLiteral("q:\\textdata"), QStringLiteral("a.csv"), QStringLiteral("250114,9,9,9,9"));
    } catch (const DataIOError &e) {
        threw = true;
        QVERIFY(e.message().contains(QStringLiteral("q:\\textdata\\a.csv")));
    }
    QVERIFY(threw);
}

// The lock is taken only after the file is seeded. The failed replace then returns quietly: the
// old bytes stay, and there is no prompt and no dialog.
void TestText::fileThatCannotBeReplacedKeepsItsContents()
{
    TempPrefix prefix;
    FakeForm form;
    ScriptedUi ui;
    const QString folder = prefix.onC(QStringLiteral("tavrel/textdata"));
    const QString file = folder + QStringLiteral("/a.csv");
    const QByteArray old = crlf({"a.csv", "F:DSHLE", "250113,1,1,1,1"});
    put(file, old);
    FolderLock lock(folder);
    if (!lock.isLocked())
        QSKIP("this file system cannot lock a folder");
    AddToTextData(kFolder, QStringLiteral("a.csv"), QStringLiteral("250114,9,9,9,9"));
    lock.unlock();
    QCOMPARE(hostBytes(file), old);
    QVERIFY(form.prompts.isEmpty());
    QVERIFY(ui.shown.isEmpty());
}

// Runs the writer in its own process and kills it at a random moment, forty times. The file must
// then hold exactly the old bytes or exactly the new ones, never a mix or a truncated copy.
void TestText::interruptedWriteLeavesOldOrNew()
{
    TempPrefix prefix;
    QStringList lines{QStringLiteral("big.csv"), QStringLiteral("F:DSHLE")};
    QDate day(2000, 1, 1);
    // Ten thousand rows make the rewrite long enough for a kill to land during it.
    for (int i = 0; i < 10000; ++i, day = day.addDays(1))
        lines << day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(",12345.5,12400,12300.25,12390,1234567");
    const QByteArray old = crlf(lines);
    // When the loop ends, day is one past the last seeded row, so the new row is appended and
    // fresh is just old plus one line.
    const QString row = day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(",1,2,3,4,5");
    const QByteArray fresh = crlf(QStringList(lines) << row);
    const QString file = prefix.onC(QStringLiteral("tavrel/textdata/big.csv"));

    int sawOld = 0;
    int sawNew = 0;
    for (int run = 0; run < 40; ++run) {
        put(file, old);
        QProcess writer;
        // The child gets the prefix's environment, so it resolves kFolder to the same host
        // directory as this process.
        writer.setProcessEnvironment(prefix.environment());
        writer.start(QStringLiteral(TEXTWRITER_PATH), {kFolder, QStringLiteral("big.csv"), row});
        QVERIFY(writer.waitForStarted());
        // Waits between 0 and just under 40 ms, because bounded(40000) excludes 40000 and usleep
        // takes microseconds.
        QThread::usleep(QRandomGenerator::global()->bounded(40000));
        writer.kill();
        writer.waitForFinished();
        const QByteArray now = hostBytes(file);
        QVERIFY2(now == old || now == fresh, qPrintable(QStringLiteral("run %1: %2 bytes").arg(run).arg(now.size())));
        (now == old ? sawOld : sawNew)++;
    }
    // The counts are only reported; the test still passes if every run saw the same outcome.
    qInfo("old contents %d times, new contents %d times", sawOld, sawNew);
}

void TestText::rowWithLineBreakIsRefused_data()
{
    QTest::addColumn<QByteArray>("before"); // empty: no file yet
    QTest::addColumn<QString>("row");
    const QByteArray existing = crlf({"a.csv", "F:DSHLE", "250113,1,1,1,1"});
    QTest::newRow("CR LF inside a value") << existing << "250114,9,\r\n9,9,9";
    QTest::newRow("LF at the end") << existing << "250114,9,9,9,9\n";
    QTest::newRow("CR alone") << existing << "250114,9,9\r,9,9";
    // With no file present, a refused row must not create one.
    QTest::newRow("no file yet: none made") << QByteArray() << "250114,9,\r\n9,9,9";
}

void TestText::rowWithLineBreakIsRefused()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, row);
    TempPrefix prefix;
    FakeForm form;
    const QString file = prefix.onC(QStringLiteral("tavrel/textdata/a.csv"));
    if (before.isEmpty())
        QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
    else
        put(file, before);
    AddToTextData(kFolder, QStringLiteral("a.csv"), row);
    // hostBytes yields "<missing>" for an absent file, so the no-file case checks that nothing was
    // created.
    QCOMPARE(hostBytes(file), before.isEmpty() ? QByteArray("<missing>") : before);
    QCOMPARE(form.prompts.size(), 1);
    QVERIFY(form.prompts[0].text.startsWith(QStringLiteral("a.csv")));
    QCOMPARE(form.prompts[0].color, clRed);
    QCOMPARE(form.prompts[0].sleep, 1000);

    // The next clean row is placed as usual.
    AddToTextData(kFolder, QStringLiteral("a.csv"), QStringLiteral("250115,2,2,2,2"));
    // In the no-file case this clean row creates the file, so the same ending holds in every case.
    QVERIFY(hostBytes(file).endsWith("\r\n250115,2,2,2,2\r\n"));
}

// why is the text the refused entry must end with, judged against the fixed today set in the test.
void TestText::rowsThatCannotBeRightAreKeptOut_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("why"); // empty: written

    const QString index = u8("マザーズ指数.csv");
    const QString futures = u8("日経先物.csv");
    // Blanks inside a price, an empty trailing volume, an eight-digit date, equal prices and today
    // itself are all accepted.
    QTest::newRow("a good row") << index << "250203,100,110,95,105,1200" << "";
    QTest::newRow("a good row without volume") << index << "250203,100,110,95,105" << "";
    QTest::newRow("an empty volume where the format has none") << index << "250203,100,110,95,105," << "";
    QTest::newRow("blanks around a price, as a page may give it") << index << "250203,100,110,95, 105" << "";
    QTest::newRow("eight-digit date") << index << "20250203,100,110,95,105" << "";
    QTest::newRow("all four equal (a fund)") << index << "250203,7,7,7,7" << "";
    QTest::newRow("today") << index << "250204,100,110,95,105" << "";
    // With today fixed, this row is one day in the future and is refused.
    QTest::newRow("tomorrow") << index << "250205,100,110,95,105" << u8("日付が今日より後です");
    QTest::newRow("no such day") << index << "250230,100,110,95,105" << u8("日付が正しくありません");
    QTest::newRow("a date that is no date") << index << "25/02/03,100,110,95,105" << u8("日付が正しくありません");
    QTest::newRow("high below low") << index << "250203,100,90,95,92" << u8("高値が安値より低い");
    QTest::newRow("open above high") << index << "250203,120,110,95,105" << u8("始値が高値・安値の外です");
    QTest::newRow("close below low") << index << "250203,100,110,95,94" << u8("終値が高値・安値の外です");
    QTest::newRow("a close that is no number") << index << "250203,100,110,95,--" << u8("終値が数値ではありません");
    QTest::newRow("an empty open") << index << "250203,,110,95,105" << u8("始値が数値ではありません");
    // Both the all-zero row and the negative index row are reported against the open, the first
    // price in the row.
    QTest::newRow("a zero price") << index << "250203,0,0,0,0" << u8("始値が0以下です");
    QTest::newRow("a price below zero in an index") << index << "250203,-1,1,-2,0.5" << u8("始値が0以下です");
    // An oil future settled below zero on 20 April 2020.
    QTest::newRow("below zero in futures") << futures << "200420,-10,5,-40,-37" << "";
    // In an index file the volume must be a whole number, so 99.5 reads as a stray open and is
    // refused. The futures file accepts 612.50.
    QTest::newRow("a fraction of a volume") << index << "250203,100,110,95,105,12.5" << u8("出来高が整数ではありません");
    QTest::newRow("a scaled futures volume") << futures << "250203,100,110,95,105,612.50" << "";
    QTest::newRow("the next row's open taken for a volume")
        << index << "250203,100,110,95,105,99.5" << u8("出来高が整数ではありません");
    QTest::newRow("too few values") << index << "250203,100,110,95" << u8("値が足りません");
    QTest::newRow("markup") << index << "250203,100,110,95,<b>105</b>" << u8("値にタグが含まれています");
    QTest::newRow("a control character") << index << QString("250203,100,110,95,105\t") << u8("値に制御文字が含まれています");
    QTest::newRow("a line break") << index << "250203,100,110,95,105\r\n250204,1,1,1,1" << u8("値に改行が含まれています");
}

// A row that cannot be a day's prices never reaches the file: it is named,
// its item fails, and the rows beside it are written.
void TestText::rowsThatCannotBeRightAreKeptOut()
{
    QFETCH(QString, file);
    QFETCH(QString, row);
    QFETCH(QString, why);
    // Fixes today for the code under test so the today and tomorrow cases do not depend on the
    // clock. It is unset after the batch so later tests see the real day.
    qputenv("HARVEX_TODAY", "2025-02-04");
    TempPrefix prefix;
    FakeForm form;
    form.beginRun();
    const QString path = prefix.onC(QStringLiteral("tavrel/textdata/") + file);
    // One existing row; the second call below adds an older clean row before it, whatever happens
    // to the row under test.
    put(path, crlf({file, "F:DSHLE", "250131,100,101,99,100"}));
    {
        const Outcome::ItemScope item(QStringLiteral("row"));
        TextDataBatch batch;
        AddToTextData(kFolder, file, row);
        AddToTextData(kFolder, file, QStringLiteral("250130,100,101,99,100"));
    }
    qunsetenv("HARVEX_TODAY");
    // Only the item opened above is in the report, so first() is that item.
    const Outcome::Item &item = form.report().items().first();
    QStringList lines{file, "F:DSHLE", "250130,100,101,99,100", "250131,100,101,99,100"};
    if (why.isEmpty()) {
        // The futures row of 2020 goes before the others, every other after.
        if (row.startsWith(QLatin1String("2004")))
            lines.insert(2, row);
        else
            lines << row;
        // Both rows written: the item is Updated with two rows.
        QCOMPARE(item.result, Outcome::Result::Updated);
        QCOMPARE(item.rows, 2);
    } else {
        // Only the clean older row is written, yet the whole item fails and names the refused row
        // with its reason.
        QCOMPARE(item.result, Outcome::Result::Failed);
        QCOMPARE(item.rows, 1);
        QCOMPARE(item.refused.size(), 1);
        QVERIFY2(item.refused.first().endsWith(QStringLiteral(": ") + why), qPrintable(item.refused.first()));
        QVERIFY(item.reason.startsWith(u8("不正な行 ")));
    }
    QCOMPARE(hostBytes(path), crlf(lines));
}

// The rows are placed in order inside one batch. Each close is compared with the close of the row
// before it in the file, and a large change is added as a warning on the item while the row is
// still written.
void TestText::closeFarFromTheDayBeforeIsWrittenAndRemarked_data()
{
    QTest::addColumn<QStringList>("before"); // rows after the header
    QTest::addColumn<QStringList>("rows");   // placed in this order
    QTest::addColumn<QStringList>("remarks");

    // 100 to 145 is +45%, the figure the remark shows; 45 % is remarked and 30 % below is not.
    QTest::newRow("a close 45 % up") << QStringList{"250130,100,101,99,100"} << QStringList{"250131,140,146,139,145"}
                                     << QStringList{u8("a 250131 前日比 +45%: 確認してください")};
    // 100 to 48 is -52%.
    QTest::newRow("a split: 52 % down") << QStringList{"250130,100,101,99,100"}
                                        << QStringList{"250131,48,49,47,48"}
                                        << QStringList{u8("a 250131 前日比 -52%: 確認してください")};
    QTest::newRow("30 % is within reach") << QStringList{"250130,100,101,99,100"}
                                          << QStringList{"250131,120,131,119,130"} << QStringList{};
    // A page walked newest first: each row is measured against the row
    // before it in the file as written, not as it stood when it came.
    QTest::newRow("newest first, the jump in the middle")
        << QStringList{"250129,100,101,99,100"} << QStringList{"250131,200,201,199,200", "250130,199,201,198,199"}
        << QStringList{u8("a 250130 前日比 +99%: 確認してください")};
    // An identical rewrite of the last row adds nothing, so no remark is raised.
    QTest::newRow("a row rewritten as it stood is not remarked again")
        << QStringList{"250130,100,101,99,100", "250131,140,146,139,145"} << QStringList{"250131,140,146,139,145"}
        << QStringList{};
    QTest::newRow("the first row of a file has nothing to compare")
        << QStringList{} << QStringList{"250131,140,146,139,145"} << QStringList{};
}

void TestText::closeFarFromTheDayBeforeIsWrittenAndRemarked()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, remarks);
    TempPrefix prefix;
    FakeForm form;
    form.beginRun();
    const QString path = prefix.onC(QStringLiteral("tavrel/textdata/a.csv"));
    put(path, crlf(QStringList{"a.csv", "F:DSHLE"} + before));
    {
        const Outcome::ItemScope item(QStringLiteral("row"));
        TextDataBatch batch;
        for (const QString &row : rows)
            AddToTextData(kFolder, QStringLiteral("a.csv"), row);
    }
    const Outcome::Item &item = form.report().items().first();
    QCOMPARE(item.warnings, remarks);
    // When the last row given equals the file's last row, nothing new arrived and the result is
    // NoNewData; every other case is Updated.
    QCOMPARE(item.result, before.endsWith(rows.last()) ? Outcome::Result::NoNewData : Outcome::Result::Updated);
}

namespace {

// `count` rows a day apart from `first` on, newest first when `step` is -1.
QStringList days(const QDate &first, int count, int step, const QString &values = QStringLiteral(",2,4,1,3"))
{
    QStringList rows;
    QDate d = first;
    for (int i = 0; i < count; ++i, d = d.addDays(step))
        rows << d.toString(QStringLiteral("yyMMdd")) + values;
    return rows;
}

} // namespace

void TestText::batchPlacesAsRowByRow_data()
{
    QTest::addColumn<QByteArray>("before"); // "<none>": no file yet
    QTest::addColumn<QStringList>("rows");
    const QByteArray none("<none>");
    const QString name = u8("公益株式.csv");
    // Forty daily rows of fives, oldest first, stand for an existing history.
    const QStringList history = QStringList{name, "F:DSHLE"} + days(QDate(2024, 12, 1), 40, 1, ",5,5,5,5");

    QTest::newRow("new file, newest first") << none << days(QDate(2025, 1, 15), 200, -1);
    QTest::newRow("new file, oldest first") << none << days(QDate(2024, 7, 1), 200, 1);
    QTest::newRow("history, a longer list newest first: replaced, then inserted before it")
        << crlf(history) << days(QDate(2025, 1, 20), 80, -1);
    QTest::newRow("history with gaps: rows fall between its rows")
        << crlf(QStringList{name, "F:DSHLE"} + days(QDate(2024, 12, 1), 40, 2, ",5,5,5,5"))
        << days(QDate(2025, 2, 1), 90, -1);
    // Mixes two newest-first runs, one day given in both six- and eight-digit form and twice over,
    // an unreadable date, a non-date, and runs in both directions.
    QStringList mixed = days(QDate(2025, 1, 10), 5, -1) + days(QDate(2025, 1, 20), 3, -1)
        + QStringList{"250109,9,9,9,9", "20250108,8,8,8,8", "250108,7,7,7,7", "251340,bad", "x,not a date"}
        + days(QDate(2024, 12, 20), 4, 1) + days(QDate(2024, 12, 31), 4, -1);
    QTest::newRow("history, rows in any order, repeated days and bad dates") << crlf(history) << mixed;
    QTest::newRow("a note line after the rows")
        << crlf({name, "F:DSHLE", "250110,1,1,1,1", "250113,1,1,1,1", u8("メモ"), "250120,1,1,1,1"})
        << days(QDate(2025, 1, 25), 20, -1);
    QTest::newRow("a blank line among the rows: only newer rows pass it")
        << crlf({name, "F:DSHLE", "250110,1,1,1,1", "", "250113,1,1,1,1"})
        << (days(QDate(2025, 1, 16), 6, -1) + days(QDate(2025, 1, 17), 2, 1));
    QTest::newRow("rows as far as the name line: never placed above it")
        << crlf({"250101,name", "250105,1,1,1,1"}) << days(QDate(2025, 1, 7), 6, -1);
    QTest::newRow("LF line ends and a mark-less Shift-JIS name")
        << Platform::toAnsi(name + "\nF:DSHLE\n250110,1,1,1,1\n") << days(QDate(2025, 1, 12), 5, -1);
    QTest::newRow("UTF-8 with its mark")
        << QByteArray("\xEF\xBB\xBF") + (name + "\r\nF:DSHLE\r\n250110,1,1,1,1\r\n").toUtf8()
        << days(QDate(2025, 1, 12), 5, -1);
    QTest::newRow("an empty file stays empty") << QByteArray() << days(QDate(2025, 1, 12), 3, -1);
}

void TestText::batchPlacesAsRowByRow()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, rows);
    TempPrefix prefix;
    FakeForm form;
    const QString name = u8("公益株式.csv");
    // Separate folders keep the row-by-row file and the batched file apart, so both start from the
    // same before.
    const QString oneByOne = prefix.onC(QStringLiteral("tavrel/one/") + name);
    const QString batched = prefix.onC(QStringLiteral("tavrel/batch/") + name);
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/one")));
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/batch")));
    if (before != "<none>") {
        put(oneByOne, before);
        put(batched, before);
    }

    for (const QString &row : std::as_const(rows))
        AddToTextData(QStringLiteral("c:\\tavrel\\one"), name, row);
    // The row-by-row bytes and prompts are the reference; prompts are cleared so the batch's
    // prompts are collected on their own.
    const QByteArray expected = hostBytes(oneByOne);
    const QStringList expectedPrompts = form.promptTexts();
    form.prompts.clear();

    const QByteArray start = hostBytes(batched);
    {
        TextDataBatch batch;
        {
            // A batch opened inside joins the outer one: nothing is written
            // when it ends.
            TextDataBatch inner;
            // The first half goes through the inner batch and the rest through the outer one, so
            // splitting the rows across nested batches must not change the result.
            for (const QString &row : std::as_const(rows).mid(0, rows.size() / 2))
                AddToTextData(QStringLiteral("c:\\tavrel\\batch"), name, row);
        }
        for (const QString &row : std::as_const(rows).mid(rows.size() / 2))
            AddToTextData(QStringLiteral("c:\\tavrel\\batch"), name, row);
        // A new file gets its header at once, as a single row would make it;
        // the rows only when the batch ends.
        if (before != "<none>")
            QCOMPARE(hostBytes(batched), start);
        else
            QCOMPARE(hostBytes(batched), crlf({name, "F:DSHLE"}));
    }
    // Writing happens when the outer batch ends, and the file must then equal the row-by-row file
    // byte for byte.
    QCOMPARE(hostBytes(batched), expected);
    QCOMPARE(form.promptTexts(), expectedPrompts);
}

// The two calls name the same file with different case in both folder and name. The batch must
// treat them as one file, keep its existing spelling, and merge both rows by date.
void TestText::batchKnowsAFileByAnySpelling()
{
    TempPrefix prefix;
    const QString file = prefix.onC(QStringLiteral("tavrel/textdata/USD_JPY.csv"));
    put(file, crlf({"USD_JPY.csv", "F:DSHLE", "250110,1,1,1,1"}));
    {
        TextDataBatch batch;
        AddToTextData(kFolder, QStringLiteral("USD_JPY.csv"), QStringLiteral("250114,2,2,2,2"));
        AddToTextData(QStringLiteral("C:\\TAVREL\\TextData"), QStringLiteral("usd_jpy.CSV"),
                      QStringLiteral("250113,3,3,3,3"));
    }
    // The folder holds a single file, under its original spelling.
    QCOMPARE(QDir(prefix.onC(QStringLiteral("tavrel/textdata"))).entryList(QDir::Files), QStringList{"USD_JPY.csv"});
    QCOMPARE(hostBytes(file), crlf({"USD_JPY.csv", "F:DSHLE", "250110,1,1,1,1", "250113,3,3,3,3", "250114,2,2,2,2"}));
}

// GetDataStr returns the text between the first start marker and the next end marker. It drops the
// page up to and including that end marker and removes at most three commas and three line feeds.
void TestText::getDataStr()
{
    // The x before the first marker is dropped along with the cut.
    QString page = QStringLiteral("x<td>1,234,567</td><td>8</td>");
    QCOMPARE(GetDataStr("<td>", "</td>", page), QStringLiteral("1234567"));
    QCOMPARE(page, QStringLiteral("<td>8</td>"));
    QCOMPARE(GetDataStr("<td>", "</td>", page), QStringLiteral("8"));
    QCOMPARE(page, QString());
    // An empty page yields an empty result.
    QCOMPARE(GetDataStr("<td>", "</td>", page), QString());

    // The fourth comma and line feed stay; carriage returns and blanks too.
    page = QStringLiteral("<b>1,234,567,890,123</b><b>\r\n1\n2\n3\n4 </b>");
    // 1,234,567,890,123 loses only its first three commas, giving 1234567890,123.
    QCOMPARE(GetDataStr("<b>", "</b>", page), QStringLiteral("1234567890,123"));
    // Only the first three line feeds go, so CR LF 1 LF 2 LF 3 LF 4 becomes CR 1 2 3 LF 4, and the
    // trailing blank stays.
    QCOMPARE(GetDataStr("<b>", "</b>", page), QStringLiteral("\r123\n4 "));

    // A missing end marker leaves the page as it was.
    page = QStringLiteral("<td>5");
    QCOMPARE(GetDataStr("<td>", "</td>", page), QString());
    QCOMPARE(page, QStringLiteral("<td>5"));
}

// cuts holds marker pairs applied in turn; each pair is applied both to a PageWalk and to
// GetDataStr on a copy of the page.
void TestText::pageWalkCutsAsGetDataStr_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QStringList>("cuts"); // start marker, end marker, ...
    // Neither <i> nor </x> appears in the page, and PageWalk must return and keep exactly what
    // GetDataStr does for those cuts and the ones after them.
    QTest::newRow("cells, a missing pair in between, then on")
        << "x<td>1,234,567</td><b>no end<td>a\nb</td><td>\r\n 5 \r\n</td>"
        << QStringList{"<td>", "</td>", "<i>", "</i>", "<b>", "</x>", "<td>", "</td>", "<td>", "</td>", "<td>", "</td>"};
    QTest::newRow("markers that meet, and an empty start marker")
        << "<a>1</a><a>2</a>" << QStringList{"<a>", "</a><a>", "", "</a>", "<a>", "</a>"};
    QTest::newRow("start marker found, end marker only before it")
        << "</td><td>7" << QStringList{"<td>", "</td>", "</td>", "<td>"};
}

void TestText::pageWalkCutsAsGetDataStr()
{
    QFETCH(QString, page);
    QFETCH(QStringList, cuts);
    QString consumed = page;
    PageWalk walk(page);
    // The condition i + 1 < size stops at the last full pair, so a lone trailing marker is
    // ignored.
    for (qsizetype i = 0; i + 1 < cuts.size(); i += 2) {
        const QString value = GetDataStr(cuts[i], cuts[i + 1], consumed);
        QCOMPARE(walk.GetDataStr(cuts[i], cuts[i + 1]), value);
        // After each cut, the walk's remaining view and its size must equal what GetDataStr left
        // in consumed.
        QCOMPARE(walk.rest().toString(), consumed);
        QCOMPARE(walk.restSize(), consumed.size());
    }
}

// oneLine is the value with its line breaks and the blanks and tabs beside them removed; a value
// without a break keeps its blanks.
void TestText::rowValue_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("oneLine");
    QTest::newRow("on one line already, blanks kept") << " 22.47 " << " 22.47 ";
    QTest::newRow("a cell spanning lines") << "\r\n      10,123\r\n    " << "10,123";
    // A break inside a number joins the two parts: 12 and 345 give 12345.
    QTest::newRow("broken inside the value") << "12\r\n  345" << "12345";
    QTest::newRow("LF, CR, tabs and several breaks") << "a \t\n\tb\r\rc\n\r\n " << "abc";
    QTest::newRow("only a line break") << "\r\n" << "";
}

void TestText::rowValue()
{
    QFETCH(QString, value);
    QFETCH(QString, oneLine);
    QCOMPARE(RowValue(value), oneLine);
    // DataRow joins the one-line values with commas.
    QCOMPARE(DataRow({value, QStringLiteral("x")}), oneLine + QStringLiteral(",x"));
    // A walk cuts cells as rows take them; GetDataStr's commas still go.
    PageWalk walk(QStringLiteral("<td>") + value + QStringLiteral("</td>"));
    // A cell cut by a walk is the one-line value without commas, so 10,123 becomes 10123.
    QCOMPARE(walk.cell(QStringLiteral("<td>"), QStringLiteral("</td>")), QString(oneLine).remove(QLatin1Char(',')));
}

// chgDate is ChgDate's result for text, empty where the form is not converted; fourDigit is
// ChgTo4Date's result and is checked only where given.
void TestText::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("chgDate");
    QTest::addColumn<QString>("fourDigit");
    // Only the two digit forms are ever given to ChgTo4Date.
    QTest::newRow("kanji date") << u8("2025年1月5日") << "250105" << "";
    QTest::newRow("kanji year end") << u8("2025年12月31日") << "251231" << "";
    // A kanji date without its day mark gives an empty result, as does the slashed form.
    QTest::newRow("kanji date without its day") << u8("2025年12月31") << "" << "";
    QTest::newRow("slashed") << "2025/12/31" << "" << "";
    // Six and eight digits both give a four-digit year with slashes.
    QTest::newRow("six digits") << "250115" << "" << "2025/01/15";
    QTest::newRow("eight digits") << "20250115" << "" << "2025/01/15";
}

void TestText::dates()
{
    QFETCH(QString, text);
    QFETCH(QString, chgDate);
    QFETCH(QString, fourDigit);
    QCOMPARE(ChgDate(text), chgDate);
    if (!fourDigit.isEmpty())
        QCOMPARE(ChgTo4Date(text), fourDigit);
}

// The expected cells are the close, the change against the previous close to two decimals, and
// that change as a percentage to two decimals.
void TestText::dispTextGrid_data()
{
    QTest::addColumn<QString>("newest");
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("ratio");
    // 110 against 100 gives a change of 10.00 and a ratio of 10 / 100 × 100 = 10.00.
    QTest::newRow("rise of 10 per cent") << "110" << "100" << "  110" << "  10.00" << "  10.00";
    // The comma in the previous close is read, so 11400 - 12000 = -600.00, and -600 / 12000 × 100
    // = -5.00.
    QTest::newRow("fall") << "11400" << "12,000" << "  11400" << "-600.00" << "  -5.00";
    // Nothing to compare with: neither a change against zero nor what the
    // columns showed before.
    QTest::newRow("no previous close") << "110" << "" << "  110" << "" << "";
    QTest::newRow("previous close zero") << "110" << "0" << "  110" << "" << "";
    // An empty newest close still shows the two leading blanks of the close column.
    QTest::newRow("no newest close") << "" << "100" << "  " << "" << "";
}

// Columns 2 to 4 of grid row 6 are filled first, so the test can see whether each one is
// overwritten or cleared.
void TestText::dispTextGrid()
{
    QFETCH(QString, newest);
    QFETCH(QString, previous);
    QFETCH(QString, close);
    QFETCH(QString, change);
    QFETCH(QString, ratio);
    FakeForm form;
    for (int col = 2; col <= 4; ++col)
        form.setCell(QStringLiteral("AddTextGrid"), col, 6, QStringLiteral("old"));
    // data[3] holds the newest close and data[2] the previous one, with DLnumTemp set to 3 before
    // the call.
    std::array<QString, 101> data;
    data[3] = newest;
    data[2] = previous;
    DLnumTemp = 3;
    // Row 6 here is the grid row that was filled above and is read back below.
    DispTextGrid(data, 6, 3);
    QCOMPARE(form.textTableRow(6), (QStringList{close, change, ratio}));
}

// Runs the tests under a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
