// Text and number helpers: the tokenizers, the Shift-JIS cutter, the number
// readers and the fixed-width writers whose text Tavrel reads back byte for
// byte, the path joiner, the folder remover and the small platform shims.
#include "ChartUtl.h"

#include "ScriptedUi.h"
#include "TempPrefix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

QByteArray bytesOf(const ShortString &s) { return s.bytes(); }

// "f1,f2,...,fN"
QString numberedFields(int count, QChar sep)
{
    QStringList parts;
    for (int i = 1; i <= count; ++i)
        parts << QStringLiteral("f%1").arg(i);
    return parts.join(sep);
}

QString describe(float v) { return QString::number(v, 'g', 10); }

} // namespace

class TestChartUtl : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void getNextStr_data();
    void getNextStr();
    void changeStrToArray_data();
    void changeStrToArray();
    void changeStrToArrayClearsOldFields();
    void pressStr_data();
    void pressStr();

    void tostr_data();
    void tostr();
    void tostrS_data();
    void tostrS();
    void tostrN_data();
    void tostrN();
    void tostrZero_data();
    void tostrZero();
    void sizestr2_data();
    void sizestr2();

    void toSingle_data();
    void toSingle();
    void toint_data();
    void toint();

    void getDrive_data();
    void getDrive();
    void getSijoShortName_data();
    void getSijoShortName();
    void getUSASymbol_data();
    void getUSASymbol();

    void deleteDirectoryRemovesFolderWithContents();
    void delayLetsPendingEventsRunEvenForZero();
    void beepSoundsThroughActiveUi();

private:
    QTemporaryDir m_dataHome;
};

void TestChartUtl::initTestCase()
{
    // Keep anything the folder remover sends to a trash out of the real
    // user's one, and do not pretend to be inside a desktop session.
    QVERIFY(m_dataHome.isValid());
    qputenv("XDG_DATA_HOME", m_dataHome.path().toLocal8Bit());
    qunsetenv("XDG_CURRENT_DESKTOP");
}

// ---------------------------------------------------------------- tokenizers

void TestChartUtl::getNextStr_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("rest");

    QTest::newRow("both sides trimmed") << "a, b ,c" << "a" << "b ,c";
    QTest::newRow("leading comma, rest untouched") << ", x " << "" << " x ";
    QTest::newRow("leading comma") << ",x" << "" << "x";
    QTest::newRow("last field") << " z " << "z" << "";
    QTest::newRow("control chars trimmed") << "\ta\x01,\r b\n" << "a" << "b";
    QTest::newRow("empty") << "" << "" << "";
    QTest::newRow("only a comma") << "," << "" << "";
    QTest::newRow("full-width blank kept") << QStringLiteral("\u3000a\u3000,b") << QStringLiteral("\u3000a\u3000") << "b";
}

void TestChartUtl::getNextStr()
{
    QFETCH(QString, line);
    QFETCH(QString, field);
    QFETCH(QString, rest);

    QCOMPARE(::getNextStr(line), field);
    QCOMPARE(line, rest);
}

void TestChartUtl::changeStrToArray_data()
{
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<QByteArray>>("fields");

    using L = QList<QByteArray>;
    QTest::newRow("empty middle field") << QChar(',') << "a,,b" << L{"a", "", "b"};
    QTest::newRow("separator at the end") << QChar(',') << "a,b," << L{"a", "b"};
    QTest::newRow("empty text") << QChar(',') << "" << L{};
    QTest::newRow("blank kept before, dropped after") << QChar(',') << "a ,  b" << L{"a ", "b"};
    QTest::newRow("leading separator") << QChar(',') << ",a" << L{"", "a"};
    QTest::newRow("no separator, untrimmed") << QChar(',') << " x " << L{" x "};
    QTest::newRow("blanks after last separator") << QChar(',') << "a, \t" << L{"a"};
    QTest::newRow("other separator") << QChar(';') << "1,5;2" << L{"1,5", "2"};
    QTest::newRow("Shift-JIS field")
        << QChar(',') << QStringLiteral("東１,ｼﾞｬｽ") << L{"\x93\x8c\x82\x50", "\xbc\xde\xac\xbd"};

    // 200 double-byte characters are 400 bytes; the field keeps 255 of them,
    // splitting the last character as Tavrel's own records do.
    QByteArray cut;
    for (int i = 0; i < 127; ++i)
        cut += "\x82\xa0";
    cut += '\x82';
    QTest::newRow("field cut to 255 bytes") << QChar(',') << QString(200, QChar(0x3042)) + ",b"
                                            << L{cut, "b"};

    L hundred;
    for (int i = 1; i <= 100; ++i)
        hundred << QByteArray("f") + QByteArray::number(i);
    QTest::newRow("150 separators keep 100 fields") << QChar(',') << numberedFields(151, ',') << hundred;
    QTest::newRow("100 fields and a final separator")
        << QChar(',') << numberedFields(100, ',') + "," << hundred;
}

void TestChartUtl::changeStrToArray()
{
    QFETCH(QChar, sep);
    QFETCH(QString, text);
    QFETCH(QList<QByteArray>, fields);

    FieldArray dt;
    QCOMPARE(::ChangeStrToArray(sep, text, dt), int(fields.size()));
    for (int i = 0; i < fields.size(); ++i)
        QCOMPARE(bytesOf(dt[i + 1]), fields.at(i));
}

void TestChartUtl::changeStrToArrayClearsOldFields()
{
    FieldArray dt;
    ::ChangeStrToArray(QLatin1Char(','), QStringLiteral("a,b,c,d"), dt);
    QCOMPARE(::ChangeStrToArray(QLatin1Char(','), QStringLiteral("x"), dt), 1);
    QCOMPARE(bytesOf(dt[1]), QByteArray("x"));
    QVERIFY(dt[2].isEmpty());
    QVERIFY(dt[4].isEmpty());
    QVERIFY(dt[0].isEmpty());
}

void TestChartUtl::pressStr_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("one-byte characters") << QByteArray("abcdefghij") << 8 << QByteArray("abcdefg");
    QTest::newRow("cut between double-byte characters")
        << QByteArray("\x93\x8c\x82\x50\x91\xe5") << 5 << QByteArray("\x93\x8c\x82\x50");
    // A character on positions L-1 and L is kept whole, and the walk stops
    // right after it instead of running to the end.
    QTest::newRow("four double-byte characters")
        << QByteArray("\x93\x8c\x82\x50\x91\xe5\x82\x50") << 8
        << QByteArray("\x93\x8c\x82\x50\x91\xe5\x82\x50");
    QTest::newRow("double-byte character across the cut")
        << QByteArray("abcdef\x93\x8c" "xyz") << 8 << QByteArray("abcdef\x93\x8c");
    QTest::newRow("half-width katakana are one byte")
        << QByteArray("\xbc\xde\xac\xbd" "abcd") << 6 << QByteArray("\xbc\xde\xac\xbd" "a");
    QTest::newRow("shorter than the width") << QByteArray("abc") << 8 << QByteArray("abc");
    QTest::newRow("empty") << QByteArray() << 8 << QByteArray();
    QTest::newRow("width 1 keeps nothing") << QByteArray("\x93\x8c" "a") << 1 << QByteArray();
    QTest::newRow("lone lead byte at the end dropped") << QByteArray("ab\x93") << 8 << QByteArray("ab");
    QTest::newRow("tab ends the walk") << QByteArray("ab\tcd") << 8 << QByteArray("ab");
    QTest::newRow("0x7F ends the walk") << QByteArray("ab\x7f" "cd") << 8 << QByteArray("ab");
    QTest::newRow("0x80 ends the walk") << QByteArray("ab\x80" "cd") << 8 << QByteArray("ab");
    QTest::newRow("0xA0 ends the walk") << QByteArray("ab\xa0" "cd") << 8 << QByteArray("ab");
    QTest::newRow("lead byte 0xFC") << QByteArray("\xfc\x40" "abc") << 4 << QByteArray("\xfc\x40" "a");
}

void TestChartUtl::pressStr()
{
    QFETCH(QByteArray, text);
    QFETCH(int, width);
    QFETCH(QByteArray, expected);

    QCOMPARE(bytesOf(::pressStr(ShortString(text), width)), expected);
}

// ------------------------------------------------------------ number writers

void TestChartUtl::tostr_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("half up") << 2.5f << QByteArray("3");
    QTest::newRow("half away from zero, negative") << -2.5f << QByteArray("-3");
    QTest::newRow("half of one") << 0.5f << QByteArray("1");
    QTest::newRow("just below half") << 2.4999998f << QByteArray("2");
    QTest::newRow("carry into a new digit") << -9.5f << QByteArray("-10");
    QTest::newRow("rounds to zero, no minus") << -0.4f << QByteArray("0");
    QTest::newRow("negative zero") << -0.0f << QByteArray("0");
    QTest::newRow("largest float, cut to 20")
        << std::numeric_limits<float>::max() << QByteArray("34028234663852885981");
    QTest::newRow("most negative float, cut to 20")
        << -std::numeric_limits<float>::max() << QByteArray("-3402823466385288598");
}

void TestChartUtl::tostr()
{
    QFETCH(float, value);
    QFETCH(QByteArray, expected);

    QCOMPARE(::Tostr(value).bytes(), expected);
}

void TestChartUtl::tostrS_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");

    QTest::newRow("month") << 7.0f << 2 << "07";
    QTest::newRow("already wide enough") << 12.0f << 2 << "12";
    QTest::newRow("rounded first") << 2.5f << 2 << "03";
    QTest::newRow("at most 12 zeros") << 5.0f << 20 << "0000000000005";
    QTest::newRow("wider than asked stays whole") << 123.0f << 2 << "123";
    QTest::newRow("negative") << -5.0f << 3 << "0-5";
}

void TestChartUtl::tostrS()
{
    QFETCH(float, value);
    QFETCH(int, width);
    QFETCH(QString, expected);

    QCOMPARE(::TostrS(value, width), expected);
}

void TestChartUtl::tostrN_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected");

    QTest::newRow("padded") << 5.0 << 6 << 2 << "  5.00";
    QTest::newRow("negative padded") << -1.5 << 8 << 1 << "    -1.5";
    QTest::newRow("exact half up") << 0.125 << 6 << 2 << "  0.13";
    QTest::newRow("exact half, negative") << -0.125 << 6 << 2 << " -0.13";
    QTest::newRow("1.005 is stored below the half") << 1.005 << 6 << 2 << "  1.00";
    QTest::newRow("half with no decimals") << 0.5 << 1 << 0 << "1";
    QTest::newRow("carry through the point") << 9.99609375 << 6 << 2 << " 10.00";
    QTest::newRow("small negative rounds to zero") << -0.004 << 6 << 2 << "  0.00";
    QTest::newRow("cut, final point removed") << 123456.789 << 5 << 2 << "123456";
    QTest::newRow("cut inside the number") << 1234567.5 << 3 << 2 << "12345";
    QTest::newRow("cut with no decimals") << 123456.0 << 2 << 0 << "12";
    QTest::newRow("zero with decimals") << 0.0 << 6 << 2 << "  0.00";
    QTest::newRow("zero without decimals") << 0.0 << 3 << 0 << "  0";
    QTest::newRow("zero, narrower than its digits") << 0.0 << 2 << 2 << "0.00";
    QTest::newRow("zero, at most 77 spaces") << 0.0 << 100 << 0 << QString(77, ' ') + "0";
    QTest::newRow("zero with decimals, at most 77 spaces")
        << 0.0 << 100 << 2 << QString(77, ' ') + "0.00";
}

void TestChartUtl::tostrN()
{
    QFETCH(double, value);
    QFETCH(int, width);
    QFETCH(int, decimals);
    QFETCH(QString, expected);

    QCOMPARE(::TostrN(value, width, decimals), expected);
}

void TestChartUtl::tostrZero_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("day") << 7.0f << 2 << 0 << QByteArray("07");
    QTest::newRow("zero") << 0.0f << 2 << 0 << QByteArray("00");
    QTest::newRow("zero with decimals") << 0.0f << 6 << 2 << QByteArray("000.00");
    QTest::newRow("negative keeps zeros before the sign") << -5.0f << 3 << 0 << QByteArray("0-5");
    QTest::newRow("half up") << 2.5f << 3 << 0 << QByteArray("003");
    QTest::newRow("exact half with decimals") << 0.125f << 5 << 2 << QByteArray("00.13");
    QTest::newRow("final point kept") << 123456.789f << 5 << 2 << QByteArray("123456.");
}

void TestChartUtl::tostrZero()
{
    QFETCH(float, value);
    QFETCH(int, width);
    QFETCH(int, decimals);
    QFETCH(QByteArray, expected);

    QCOMPARE(bytesOf(::TostrZero(value, width, decimals)), expected);
}

void TestChartUtl::sizestr2_data()
{
    QTest::addColumn<float>("size");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("whole") << 3.0f << QByteArray("3");
    QTest::newRow("whole and large") << 1048576.0f << QByteArray("1048576");
    QTest::newRow("fraction") << 1.5f << QByteArray("1.50");
    QTest::newRow("negative fraction") << -2.5f << QByteArray("-2.50");
    QTest::newRow("tiny fraction") << 0.004f << QByteArray("0.00");
    QTest::newRow("eight characters at most") << 123456.5f << QByteArray("123456.5");
}

void TestChartUtl::sizestr2()
{
    QFETCH(float, size);
    QFETCH(QByteArray, expected);

    QCOMPARE(bytesOf(::sizestr2(size)), expected);
}

// ------------------------------------------------------------ number readers

void TestChartUtl::toSingle_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("expected");

    QTest::newRow("separators and a unit") << QStringLiteral("1,234.5円") << 1234.5f;
    QTest::newRow("blanks around a sign") << " -12 " << -12.0f;
    QTest::newRow("blank inside the digits") << "1 234" << 1234.0f;
    QTest::newRow("plus sign") << "+7" << 7.0f;
    QTest::newRow("point first") << ".5" << 0.5f;
    QTest::newRow("nearest float") << "0.1" << 0.1f;
    QTest::newRow("above 2^24") << "16777217" << 16777216.0f;
    QTest::newRow("2^31 - 1") << "2147483647" << 2147483648.0f;
    QTest::newRow("letters end the number") << "12abc" << 12.0f;
    QTest::newRow("no exponents") << "1e5" << 1.0f;
    QTest::newRow("currency sign first") << QStringLiteral("¥1,000") << 0.0f;
    QTest::newRow("sign after digits") << "12-3" << 0.0f;
    QTest::newRow("two points") << "1.2.3" << 0.0f;
    QTest::newRow("lone sign") << "-" << 0.0f;
    QTest::newRow("lone point") << "." << 0.0f;
    QTest::newRow("empty") << "" << 0.0f;
    QTest::newRow("blanks only") << " \t " << 0.0f;
    QTest::newRow("full-width digits") << QStringLiteral("１２") << 0.0f;
    QTest::newRow("beyond the float range") << "1" + QString(40, '0') << 0.0f;
}

void TestChartUtl::toSingle()
{
    QFETCH(QString, text);
    QFETCH(float, expected);

    // Exact comparison: the reader must land on this very float.
    const float got = ::ToSingle(text);
    QVERIFY2(got == expected, qPrintable(describe(got) + " != " + describe(expected)));
}

void TestChartUtl::toint_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint32>("expected");

    QTest::newRow("above 2^24") << QByteArray("16777217") << 16777216;
    QTest::newRow("thousands") << QByteArray("3,000") << 3000;
    QTest::newRow("half up") << QByteArray("2.5") << 3;
    QTest::newRow("below half") << QByteArray("2.4") << 2;
    QTest::newRow("negative half goes up") << QByteArray("-2.5") << -2;
    QTest::newRow("negative fraction") << QByteArray("-2.3") << -1;
    QTest::newRow("small negative") << QByteArray("-0.4") << 0;
    QTest::newRow("letters") << QByteArray("abc") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("2^31 - 1 reads as 2^31") << QByteArray("2147483647") << 0;
    QTest::newRow("largest float below 2^31") << QByteArray("2147483520") << 2147483520;
    QTest::newRow("most negative in range") << QByteArray("-2147483520") << -2147483520;
    QTest::newRow("-2^31") << QByteArray("-2147483648") << 0;
}

void TestChartUtl::toint()
{
    QFETCH(QByteArray, text);
    QFETCH(qint32, expected);

    QCOMPARE(::Toint(ShortString(text)), expected);
}

// ---------------------------------------------------------- paths and names

void TestChartUtl::getDrive_data()
{
    QTest::addColumn<QString>("drive");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("folder with separator") << R"(c:\data\)" << "Kabu.lst" << R"(c:\data\Kabu.lst)";
    QTest::newRow("folder without separator") << R"(c:\data)" << "Kabu.lst" << R"(c:\data\Kabu.lst)";
    QTest::newRow("no folder") << "" << "Kabu.lst" << "Kabu.lst";
    QTest::newRow("no name") << R"(c:\data)" << "" << R"(c:\data\)";
    QTest::newRow("no name, separator doubled") << R"(c:\data\)" << "" << R"(c:\data\\)";
    QTest::newRow("nothing") << "" << "" << "";
    QTest::newRow("three backslashes") << R"(c:\a\\)" << "f" << R"(c:\a\f)";
    QTest::newRow("three pairs mended, no more")
        << R"(c:\a\)" << R"(b\\c\\d\\e)" << R"(c:\a\b\c\d\\e)";
    QTest::newRow("network path") << R"(\\srv\share)" << "f.txt" << R"(\\srv\share\f.txt)";
    QTest::newRow("network path shields later pairs")
        << R"(\\srv\share\)" << "f.txt" << R"(\\srv\share\\f.txt)";
}

void TestChartUtl::getDrive()
{
    QFETCH(QString, drive);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    QCOMPARE(::GetDrive(drive, name), expected);
}

void TestChartUtl::getSijoShortName_data()
{
    QTest::addColumn<int>("sijo");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("0") << 0 << QByteArray("\x93\x8c\x82\x50");
    QTest::newRow("1") << 1 << QByteArray("\x91\xe5\x82\x50");
    QTest::newRow("2") << 2 << QByteArray("\x96\xbc\x82\x50");
    QTest::newRow("3") << 3 << QByteArray("\xbc\xde\xac\xbd");
    QTest::newRow("4") << 4 << QByteArray("\xcf\xbb\xde\xb0\xbd\xde");
    QTest::newRow("5") << 5 << QByteArray("\x8e\x77\x90\x94");
    QTest::newRow("6") << 6 << QByteArray("\x93\x8c\x82\x51");
    QTest::newRow("7") << 7 << QByteArray("\x91\xe5\x82\x51");
    QTest::newRow("8") << 8 << QByteArray("\x96\xbc\x82\x51");
    QTest::newRow("9") << 9 << QByteArray("\x8a\x4f\x8d\x91");
    QTest::newRow("10") << 10 << QByteArray("\xcd\xd7\xb8\xda\xbd");
    QTest::newRow("11") << 11 << QByteArray("\x8e\x44\x96\x79");
    QTest::newRow("12") << 12 << QByteArray("\x95\x9f\x89\xaa");
    QTest::newRow("13") << 13 << QByteArray("   ");
    QTest::newRow("-1") << -1 << QByteArray("   ");
}

void TestChartUtl::getSijoShortName()
{
    QFETCH(int, sijo);
    QFETCH(QByteArray, expected);

    QCOMPARE(bytesOf(::GetSijoShortName(sijo)), expected);
}

void TestChartUtl::getUSASymbol_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("symbol and name") << "IBM,International Business Machines" << "IBM";
    QTest::newRow("symbol only") << "MSFT" << "MSFT";
    QTest::newRow("empty first field") << ",AAPL" << "";
    QTest::newRow("empty") << "" << "";
}

void TestChartUtl::getUSASymbol()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);

    QCOMPARE(::GetUSASymbol(line), expected);
}

// ----------------------------------------------------------- platform shims

void TestChartUtl::deleteDirectoryRemovesFolderWithContents()
{
    TempPrefix prefix;
    QVERIFY(prefix.isValid());
    QVERIFY(QDir().mkpath(prefix.onC("tavrel/old/sub")));
    QVERIFY(QDir().mkpath(prefix.onC("tavrel/keep")));
    QFile file(prefix.onC("tavrel/old/sub/data.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();

    ::DeleteDirectory(QStringLiteral("c:\\tavrel\\old\\"));
    QVERIFY(!QFileInfo::exists(prefix.onC("tavrel/old")));
    QVERIFY(QFileInfo(prefix.onC("tavrel/keep")).isDir());

    // Gone already: nothing happens, nothing else goes.
    ::DeleteDirectory(QStringLiteral("c:\\tavrel\\old"));
    QVERIFY(QFileInfo(prefix.onC("tavrel/keep")).isDir());
}

void TestChartUtl::delayLetsPendingEventsRunEvenForZero()
{
    bool ran = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&ran] { ran = true; }, Qt::QueuedConnection);
    ::Delay(false, 0);
    QVERIFY(ran);
}

void TestChartUtl::beepSoundsThroughActiveUi()
{
    ScriptedUi ui;
    ::beep();
    QCOMPARE(ui.beeps, 1);
}

QTEST_GUILESS_MAIN(TestChartUtl)
#include "tst_chartutl.moc"
