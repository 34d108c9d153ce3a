// Text data files: where a row lands, what the file looks like afterwards,
// byte for byte, and the page cutting, date and display helpers beside them.
#include "DataIO.h"
#include "FakeForm.h"
#include "FolderLock.h"
#include "Fixtures.h"
#include "ScriptedUi.h"
#include "TempPrefix.h"
#include "Text.h"
#include "platform/Ansi.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

QByteArray crlf(const QStringList &lines) { return Platform::joinLinesCrLf(lines); }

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
    void getDataStr();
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
    const QStringList three{u8("マザーズ指数.csv"), "F:DSHLE", "250113,1,1,1,1", "250114,2,2,2,2", "250116,3,3,3,3"};
    QTest::newRow("newer than the last: appended")
        << three << "250117,9,9,9,9" << (QStringList(three) << "250117,9,9,9,9");
    QTest::newRow("same day as the last: replaced")
        << three << "250116,9,9,9,9,100"
        << QStringList{three[0], three[1], three[2], three[3], "250116,9,9,9,9,100"};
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
    QTest::newRow("a non-data line after the rows: inserted after it")
        << QStringList{"a.csv", "F:DSHLE", "250113,1,1,1,1", "memo"} << "250101,9,9,9,9"
        << QStringList{"a.csv", "F:DSHLE", "250113,1,1,1,1", "memo", "250101,9,9,9,9"};
    QTest::newRow("blank last line: not added")
        << QStringList{"a.csv", "F:DSHLE", "250113,1,1,1,1", ""} << "250114,9,9,9,9"
        << QStringList{"a.csv", "F:DSHLE", "250113,1,1,1,1", ""};
    QTest::newRow("unreadable date among the rows: not added")
        << QStringList{"a.csv", "F:DSHLE", "251340,1,1,1,1"} << "250114,9,9,9,9"
        << QStringList{"a.csv", "F:DSHLE", "251340,1,1,1,1"};
    QTest::newRow("only the name line: never examined, not added")
        << QStringList{"250101,1"} << "250114,9,9,9,9" << QStringList{"250101,1"};
}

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

void TestText::newFileGetsHeaderAndRowsInOrder()
{
    TempPrefix prefix;
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
    for (const char *row : {"250115,3,3,3,3", "250114,2,2,2,2", "250113,1,1,1,1"})
        AddToTextData(kFolder, u8("日経ボラ.csv"), QString::fromLatin1(row));
    QCOMPARE(hostBytes(prefix.onC(QStringLiteral("tavrel/textdata/") + u8("日経ボラ.csv"))),
             Platform::toAnsi(u8("日経ボラ.csv\r\nF:DSHLE\r\n250113,1,1,1,1\r\n250114,2,2,2,2\r\n250115,3,3,3,3\r\n")));
}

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

void TestText::interruptedWriteLeavesOldOrNew()
{
    TempPrefix prefix;
    QStringList lines{QStringLiteral("big.csv"), QStringLiteral("F:DSHLE")};
    QDate day(2000, 1, 1);
    for (int i = 0; i < 10000; ++i, day = day.addDays(1))
        lines << day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(",12345.5,12400,12300.25,12390,1234567");
    const QByteArray old = crlf(lines);
    const QString row = day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(",1,2,3,4,5");
    const QByteArray fresh = crlf(QStringList(lines) << row);
    const QString file = prefix.onC(QStringLiteral("tavrel/textdata/big.csv"));

    int sawOld = 0;
    int sawNew = 0;
    for (int run = 0; run < 40; ++run) {
        put(file, old);
        QProcess writer;
        writer.setProcessEnvironment(prefix.environment());
        writer.start(QStringLiteral(TEXTWRITER_PATH), {kFolder, QStringLiteral("big.csv"), row});
        QVERIFY(writer.waitForStarted());
        QThread::usleep(QRandomGenerator::global()->bounded(40000));
        writer.kill();
        writer.waitForFinished();
        const QByteArray now = hostBytes(file);
        QVERIFY2(now == old || now == fresh, qPrintable(QStringLiteral("run %1: %2 bytes").arg(run).arg(now.size())));
        (now == old ? sawOld : sawNew)++;
    }
    qInfo("old contents %d times, new contents %d times", sawOld, sawNew);
}

void TestText::getDataStr()
{
    QString page = QStringLiteral("x<td>1,234,567</td><td>8</td>");
    QCOMPARE(GetDataStr("<td>", "</td>", page), QStringLiteral("1234567"));
    QCOMPARE(page, QStringLiteral("<td>8</td>"));
    QCOMPARE(GetDataStr("<td>", "</td>", page), QStringLiteral("8"));
    QCOMPARE(page, QString());
    QCOMPARE(GetDataStr("<td>", "</td>", page), QString());

    // The fourth comma and line feed stay; carriage returns and blanks too.
    page = QStringLiteral("<b>1,234,567,890,123</b><b>\r\n1\n2\n3\n4 </b>");
    QCOMPARE(GetDataStr("<b>", "</b>", page), QStringLiteral("1234567890,123"));
    QCOMPARE(GetDataStr("<b>", "</b>", page), QStringLiteral("\r123\n4 "));

    // A missing end marker leaves the page as it was.
    page = QStringLiteral("<td>5");
    QCOMPARE(GetDataStr("<td>", "</td>", page), QString());
    QCOMPARE(page, QStringLiteral("<td>5"));
}

void TestText::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("chgDate");
    QTest::addColumn<QString>("fourDigit");
    // Only the two digit forms are ever given to ChgTo4Date.
    QTest::newRow("kanji date") << u8("2025年1月5日") << "250105" << "";
    QTest::newRow("kanji year end") << u8("2025年12月31日") << "251231" << "";
    QTest::newRow("kanji date without its day") << u8("2025年12月31") << "" << "";
    QTest::newRow("slashed") << "2025/12/31" << "" << "";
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

void TestText::dispTextGrid_data()
{
    QTest::addColumn<QString>("previous");
    QTest::addColumn<QString>("close");
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("ratio");
    QTest::newRow("rise of 10 per cent") << "100" << "  110" << "  10.00" << "  10.00";
    QTest::newRow("fall") << "12,000" << "  11400" << "-600.00" << "  -5.00";
    QTest::newRow("no previous close: ratio kept") << "" << "  110" << " 110.00" << "old";
    QTest::newRow("previous close zero: ratio kept") << "0" << "  110" << " 110.00" << "old";
}

void TestText::dispTextGrid()
{
    QFETCH(QString, previous);
    QFETCH(QString, close);
    QFETCH(QString, change);
    QFETCH(QString, ratio);
    FakeForm form;
    form.setCell(QStringLiteral("AddTextGrid"), 4, 6, QStringLiteral("old"));
    std::array<QString, 101> data;
    data[3] = close.trimmed() == QLatin1String("110") ? QStringLiteral("110") : QStringLiteral("11400");
    data[2] = previous;
    DLnumTemp = 3;
    DispTextGrid(data, 6, 3);
    QCOMPARE(form.cell(QStringLiteral("AddTextGrid"), 2, 6), close);
    QCOMPARE(form.cell(QStringLiteral("AddTextGrid"), 3, 6), change);
    QCOMPARE(form.cell(QStringLiteral("AddTextGrid"), 4, 6), ratio);
}

QTEST_GUILESS_MAIN(TestText)
#include "tst_text.moc"
