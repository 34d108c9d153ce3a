// Tavrel's settings file and registry value: reading them as the Windows
// functions do, and saving our keys without disturbing anything of Tavrel's.
#include "Fixtures.h"
#include "TavrelIni.h"
#include "TempPrefix.h"
#include "platform/Ansi.h"
#include "platform/Files.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Every IniFile here opens this Windows path, while the tests write the file through
// prefix.onC("tavrel/tavrel.ini"), so the cases only pass if the two name the same file.
const QString kIni = QStringLiteral("c:\\tavrel\\tavrel.ini");
// Marks editsLines rows in which no file exists before the save. It is compared byte for byte with
// the row's "before" column, so it stays distinct from the empty file of the "new section in an
// empty file" row.
const QByteArray kMissing("<missing>");
// The default handed to readString. A result equal to it means no value was found, which keeps
// "missing" apart from "empty", as in the "empty value is no default" row.
const QString kDefault = QStringLiteral("<default>");

// Lists every name in a host folder, hidden and system entries included, without . and ..;
// saveKeepsTavrelsLines uses it to show no temporary file is left, and failedSaveLeavesNothing to
// show drive C stays empty.
QStringList entries(const QString &hostFolder)
{
    return QDir(hostFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Each slot builds its own TempPrefix, so no case sees files or registry values that another case
// left behind.
class TestSettingsFiles : public QObject
{
    Q_OBJECT

private slots:
    void readRules_data();
    void readRules();
    void numbers_data();
    void numbers();
    void readsTavrelsFile_data();
    void readsTavrelsFile();
    void editsLines_data();
    void editsLines();
    void saveKeepsTavrelsLines();
    void keepsByteOrderMark_data();
    void keepsByteOrderMark();
    void failedSaveLeavesNothing();
    void registryValue_data();
    void registryValue();
    void registryMissing();
};

// Rows give the file text (a null QString means no file at all), the section and key asked for,
// and what readString returns; kDefault in the expected column means the lookup found nothing.
void TestSettingsFiles::readRules_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    const QString s = QStringLiteral("a");
    const QString k = QStringLiteral("k");
    // Case is ignored for both names: "DATA" finds [Data], and "sakkyudate" finds SakkyuDate.
    QTest::newRow("names ignore case") << "[Data]\r\nSakkyuDate=10\r\n" << "DATA" << "sakkyudate" << "10";
    QTest::newRow("blanks around key and value") << "[a]\r\n  k \t=  v w  \r\n" << s << k << "v w";
    QTest::newRow("blanks around section name") << "[ a ]\r\nk=1\r\n" << s << k << "1";
    // Only one matching pair of quotes around the whole value is removed, and blanks inside it
    // stay, so "\" v \"" reads as " v ".
    QTest::newRow("double quotes dropped") << "[a]\r\nk=\" v \"\r\n" << s << k << " v ";
    QTest::newRow("single quotes dropped") << "[a]\r\nk='v'\r\n" << s << k << "v";
    QTest::newRow("unpaired quote stays") << "[a]\r\nk=\"v\r\n" << s << k << "\"v";
    QTest::newRow("mixed quotes stay") << "[a]\r\nk=\"v'\r\n" << s << k << "\"v'";
    QTest::newRow("lone quote stays") << "[a]\r\nk=\"\r\n" << s << k << "\"";
    QTest::newRow("empty value is no default") << "[a]\r\nk=\r\n" << s << k << "";
    QTest::newRow("equals sign in value") << "[a]\r\nk=x=y\r\n" << s << k << "x=y";
    // Of two keys whose names differ only in case, only the first one is ever read.
    QTest::newRow("first key wins") << "[a]\r\nK=1\r\nk=2\r\n" << s << k << "1";
    // The lookup stops at the first section whose name matches, [a], which lacks k; the k in [A]
    // below it is never reached.
    QTest::newRow("only the first matching section")
        << "[a]\r\nj=1\r\n[A]\r\nk=2\r\n" << s << k << kDefault;
    QTest::newRow("key of the next section") << "[a]\r\nj=1\r\n[b]\r\nk=2\r\n" << s << k << kDefault;
    // A key above every section header belongs to no section, so k=0 is not returned for [a].
    QTest::newRow("key before every section") << "k=0\r\n[a]\r\nk=1\r\n" << s << k << "1";
    QTest::newRow("line without equals sign") << "[a]\r\nk\r\nk=2\r\n" << s << k << "2";
    // A line starting with ';' is a comment even when it looks like a key, so asking for the key
    // ";k" finds nothing.
    QTest::newRow("comment line") << "[a]\r\n;k=1\r\n" << s << ";k" << kDefault;
    // A lone LF or a lone CR ends a line just as CR LF does; here "j=1\r" and "k=2\n" are both
    // separate lines.
    QTest::newRow("LF and CR line ends") << "[a]\nj=1\rk=2\n" << s << k << "2";
    QTest::newRow("no final line end") << "[a]\r\nk=2" << s << k << "2";
    QTest::newRow("Japanese names and value") << QString::fromUtf8("[表示]\r\n名前=ソフト\r\n")
                                              << QString::fromUtf8("表示") << QString::fromUtf8("名前")
                                              << QString::fromUtf8("ソフト");
    QTest::newRow("missing key") << "[a]\r\nj=1\r\n" << s << k << kDefault;
    QTest::newRow("missing section") << "[b]\r\nk=1\r\n" << s << k << kDefault;
    // A null content makes readRules write no file, so the reader meets a missing file and returns
    // the default.
    QTest::newRow("missing file") << QString() << s << k << kDefault;
}

void TestSettingsFiles::readRules()
{
    QFETCH(QString, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    TempPrefix prefix;
    QVERIFY(prefix.isValid());
    // isNull, not isEmpty, is tested here: an empty but non-null text still writes an empty file,
    // and only the "missing file" row leaves the file absent.
    if (!content.isNull())
        put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")), Platform::toAnsi(content));
    // The text was written in the ANSI code page through Platform::toAnsi, so the Japanese row
    // checks that the reader decodes that page back.
    const IniFile ini(kIni);
    QCOMPARE(ini.readString(section, key, kDefault), expected);
}

void TestSettingsFiles::numbers_data()
{
    // The value as it stands after "k=" (a null text: no such key), the
    // integer read with default 42, and the boolean read with either default.
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("integer");
    QTest::addColumn<bool>("boolOrFalse");
    QTest::addColumn<bool>("boolOrTrue");
    QTest::newRow("decimal") << "10" << 10 << true << true;
    // readBool gives false for a number that reads as zero and true for any other number,
    // whichever default is passed.
    QTest::newRow("zero") << "0" << 0 << false << false;
    QTest::newRow("negative") << "-1" << -1 << true << true;
    QTest::newRow("plus sign") << "+7" << 7 << true << true;
    QTest::newRow("blanks around") << "  12  " << 12 << true << true;
    // Quotes are dropped before the number is read, just as they are for strings.
    QTest::newRow("in quotes") << "\"5\"" << 5 << true << true;
    // This is the largest int. One more, in the next row, is out of range, so readInteger falls
    // back to 42 and readBool to its default, as for every value that is not a whole decimal
    // number.
    QTest::newRow("largest") << "2147483647" << 2147483647 << true << true;
    QTest::newRow("too large") << "2147483648" << 42 << false << true;
    QTest::newRow("letters") << "abc" << 42 << false << true;
    QTest::newRow("trailing letters") << "12abc" << 42 << false << true;
    QTest::newRow("fraction") << "1.5" << 42 << false << true;
    QTest::newRow("hexadecimal") << "0x10" << 42 << false << true;
    // Only ASCII digits count, so full-width ones fall back to the defaults.
    QTest::newRow("full-width digits") << QString::fromUtf8("１２") << 42 << false << true;
    QTest::newRow("sign alone") << "-" << 42 << false << true;
    QTest::newRow("empty") << "" << 42 << false << true;
    // A null value writes no k line at all, while the "empty" row above writes "k=". Both give the
    // defaults.
    QTest::newRow("missing") << QString() << 42 << false << true;
}

void TestSettingsFiles::numbers()
{
    QFETCH(QString, value);
    QFETCH(int, integer);
    QFETCH(bool, boolOrFalse);
    QFETCH(bool, boolOrTrue);
    TempPrefix prefix;
    QVERIFY(prefix.isValid());
    // The section header is always written, so only the key line differs from row to row.
    QString content = QStringLiteral("[a]\r\n");
    if (!value.isNull())
        content += QLatin1String("k=") + value + QLatin1String("\r\n");
    put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")), Platform::toAnsi(content));
    const IniFile ini(kIni);
    QCOMPARE(ini.readInteger(QStringLiteral("a"), QStringLiteral("k"), 42), integer);
    // readBool is read with both defaults so that a value actually read (same result twice) is
    // told apart from a fallback (result follows the default).
    QCOMPARE(ini.readBool(QStringLiteral("a"), QStringLiteral("k"), false), boolOrFalse);
    QCOMPARE(ini.readBool(QStringLiteral("a"), QStringLiteral("k"), true), boolOrTrue);
}

// Rows read the fixture settings/tavrel.ini, spelling section and key names in varying case.
void TestSettingsFiles::readsTavrelsFile_data()
{
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    QTest::newRow("home") << "directory" << "home" << "c:\\tavrel";
    QTest::newRow("blanks around equals sign") << "DIRECTORY" << "sinyo" << "c:\\tavrel\\sinyo";
    QTest::newRow("quoted folder") << "directory" << "USA" << "c:\\tavrel\\usa";
    QTest::newRow("commented-out key") << "directory" << "kessanoutfile" << kDefault;
    QTest::newRow("full-width font name") << "Font" << "name" << QString::fromUtf8("ＭＳ ゴシック");
    QTest::newRow("line ending in LF only") << "font" << "size" << "9";
    // This key sits on the line after one that ends in LF only. Its value holds a CP932
    // double-byte character whose trail byte is 0x5C, the ASCII backslash byte, so it must not be
    // split or taken as a separator.
    QTest::newRow("line after it, 0x5C trail byte") << "font" << "title" << QString::fromUtf8("株価チャート表示");
    QTest::newRow("day count") << "Data" << "sakkyudate" << "10";
    QTest::newRow("check marks") << "data" << "addtext" << "0100000001";
    QTest::newRow("key we do not have") << "data" << "kessanteiseicode2" << kDefault;
    // Two codes of CP932 stand for this character; the file uses the
    // NEC-selected one.
    QTest::newRow("NEC-selected code") << "memo" << "broker" << QString::fromUtf8("髙木証券");
    QTest::newRow("section we do not have") << "window" << "left" << kDefault;
}

void TestSettingsFiles::readsTavrelsFile()
{
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    TempPrefix prefix;
    QVERIFY(prefix.isValid());
    put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")), fixture(QStringLiteral("settings/tavrel.ini")));
    // The path's case differs from the file written through onC, so the cases pass only if the
    // file is found whatever the case of the path.
    const IniFile ini(QStringLiteral("c:\\TAVREL\\Tavrel.ini"));
    QCOMPARE(ini.readString(section, key, kDefault), expected);
}

// Rows give the raw bytes before the save (kMissing: no file), one writeString, and the exact
// bytes expected after it.
void TestSettingsFiles::editsLines_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    const QString s = QStringLiteral("a");
    const QString k = QStringLiteral("k");
    const QString v = QStringLiteral("v");
    // A replaced key is rewritten as key=value without blanks, keeping the file's spelling "Key"
    // rather than the "KEY" that was asked for; the following lines are left alone.
    QTest::newRow("key replaced in place, spelling kept")
        << QByteArray("[a]\r\n  Key = old \r\nz=1\r\n") << s << "KEY" << v << QByteArray("[a]\r\nKey=v\r\nz=1\r\n");
    QTest::newRow("first of two keys replaced")
        << QByteArray("[a]\r\nk=1\r\nk=2\r\n") << s << k << v << QByteArray("[a]\r\nk=v\r\nk=2\r\n");
    // A new key goes right after the section's last key line, ahead of blank lines and, in the
    // next row, a comment before the next section.
    QTest::newRow("new key before blank lines")
        << QByteArray("[a]\r\nx=1\r\n\r\n\r\n[b]\r\ny=2\r\n") << s << k << v
        << QByteArray("[a]\r\nx=1\r\nk=v\r\n\r\n\r\n[b]\r\ny=2\r\n");
    QTest::newRow("new key before a comment on the next section")
        << QByteArray("[a]\r\nx=1\r\n; b follows\r\n[b]\r\n") << s << k << v
        << QByteArray("[a]\r\nx=1\r\nk=v\r\n; b follows\r\n[b]\r\n");
    // A commented-out ";k=0" is not taken as the key, so k=v is added after x=1 instead of
    // replacing it.
    QTest::newRow("new key after a commented-out one")
        << QByteArray("[a]\r\n;k=0\r\nx=1\r\n") << s << k << v << QByteArray("[a]\r\n;k=0\r\nx=1\r\nk=v\r\n");
    QTest::newRow("new key in a section without keys")
        << QByteArray("[a]\r\n\r\n[b]\r\n") << s << k << v << QByteArray("[a]\r\nk=v\r\n\r\n[b]\r\n");
    QTest::newRow("new key in the first of two same sections")
        << QByteArray("[a]\r\nx=1\r\n[A]\r\nk=2\r\n") << s << k << v
        << QByteArray("[a]\r\nx=1\r\nk=v\r\n[A]\r\nk=2\r\n");
    QTest::newRow("key before every section is not the section's")
        << QByteArray("k=0\r\n[a]\r\n") << s << k << v << QByteArray("k=0\r\n[a]\r\nk=v\r\n");
    // A missing final line end is supplied before the new line is appended.
    QTest::newRow("new key at the end without final line end")
        << QByteArray("[a]\r\nx=1") << s << k << v << QByteArray("[a]\r\nx=1\r\nk=v\r\n");
    QTest::newRow("new section at the end")
        << QByteArray("[b]\r\nx=1\r\n\r\n") << s << k << v << QByteArray("[b]\r\nx=1\r\n\r\n[a]\r\nk=v\r\n");
    QTest::newRow("new section in an empty file") << QByteArray("") << s << k << v << QByteArray("[a]\r\nk=v\r\n");
    QTest::newRow("new file") << kMissing << s << k << v << QByteArray("[a]\r\nk=v\r\n");
    // Values are written as given, with no quoting or trimming, though reading them back would
    // drop the quotes and the blanks.
    QTest::newRow("value written as given")
        << QByteArray("[a]\r\nk=1\r\n") << s << k << " \"x\" " << QByteArray("[a]\r\nk= \"x\" \r\n");
    // The value is stored in CP932 bytes, not in UTF-8.
    QTest::newRow("value in CP932") << QByteArray("[a]\r\n") << s << k << QString::fromUtf8("表示")
                                    << QByteArray("[a]\r\nk=\x95\x5C\x8E\xA6\r\n");
    // Every line of the saved file ends in CR LF, the last one included.
    QTest::newRow("LF line ends become CR LF")
        << QByteArray("[a]\nk=1\nz=2") << s << k << v << QByteArray("[a]\r\nk=v\r\nz=2\r\n");
    // Bytes that decode to "?" or to a character with another preferred
    // code come back exactly as they were.
    QTest::newRow("other lines keep their bytes")
        << QByteArray("[m]\r\nn=\xEE\xE0\x80!\r\n[a]\r\n") << s << k << v
        << QByteArray("[m]\r\nn=\xEE\xE0\x80!\r\n[a]\r\nk=v\r\n");
}

void TestSettingsFiles::editsLines()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);
    TempPrefix prefix;
    QVERIFY(prefix.isValid());
    const QString host = prefix.onC(QStringLiteral("tavrel/tavrel.ini"));
    // The folder is made here because the kMissing row writes no file, so the save itself must
    // create tavrel.ini in an existing folder.
    QDir().mkpath(QFileInfo(host).absolutePath());
    if (before != kMissing)
        put(host, before);
    IniFile ini(kIni);
    ini.writeString(section, key, value);
    QVERIFY(ini.save());
    // hostBytes reads the saved file back, so whole-file bytes are compared and not just values.
    QCOMPARE(hostBytes(host), after);
}

void TestSettingsFiles::saveKeepsTavrelsLines()
{
    TempPrefix prefix;
    QVERIFY(prefix.isValid());
    const QByteArray original = fixture(QStringLiteral("settings/tavrel.ini"));
    const QString host = prefix.onC(QStringLiteral("tavrel/tavrel.ini"));
    put(host, original);
    // A reader that had the file open before the save keeps seeing the old
    // file whole: the new one replaces it instead of being written into it.
    // (Windows refuses to replace a file that another program holds open.)
    QFile reader(host);
#ifndef Q_OS_WIN
    // Opened before the save. On Windows it stays closed, since an open handle would make the
    // replacing save fail.
    QVERIFY(reader.open(QIODevice::ReadOnly));
#endif

    // Our keys in the order we save them; kessanoutfile and
    // kessanteiseicode2 are not in the file yet.
    IniFile ini(QStringLiteral("c:\\tavrel\\Tavrel.ini"));
    const QString dir = QStringLiteral("directory");
    const QString data = QStringLiteral("data");
    ini.writeString(dir, QStringLiteral("home"), QStringLiteral("c:\\tavrel"));
    ini.writeString(dir, QStringLiteral("chokan"), QString::fromUtf8("c:\\tavrel\\表示"));
    ini.writeString(dir, QStringLiteral("sinyo"), QStringLiteral("c:\\tavrel\\sinyo"));
    ini.writeString(dir, QStringLiteral("text"), QStringLiteral("c:\\tavrel\\textdata"));
    ini.writeString(dir, QStringLiteral("usa"), QStringLiteral("c:\\tavrel\\usa"));
    ini.writeString(dir, QStringLiteral("gyoseki"), QStringLiteral("d:\\gyoseki"));
    ini.writeString(dir, QStringLiteral("kessanoutfile"), QStringLiteral("c:\\tavrel\\kessan.csv"));
    // Integers and booleans go into the same text lines as strings; the fixture
    // settings/tavrel-saved.ini holds the exact result.
    ini.writeInteger(data, QStringLiteral("pageindex"), 2);
    ini.writeBool(data, QStringLiteral("useinvestingf"), false);
    ini.writeString(data, QStringLiteral("sakkyudate"), QStringLiteral("5"));
    ini.writeInteger(data, QStringLiteral("kessansourcebox"), -1);
    ini.writeString(data, QStringLiteral("kessanteiseicode1"), QStringLiteral("1301"));
    ini.writeString(data, QStringLiteral("kessanteiseicode2"), QStringLiteral("9999"));
    ini.writeString(data, QStringLiteral("addtext"), QStringLiteral("1000000000"));
    QVERIFY(ini.save());

    // Every byte is compared with the fixture, so the untouched lines must keep their exact bytes,
    // encoding and order.
    QCOMPARE(hostBytes(host), fixture(QStringLiteral("settings/tavrel-saved.ini")));
#ifndef Q_OS_WIN
    // The reader still sees the original bytes, so the save put a new file in place rather than
    // rewriting the open one.
    QCOMPARE(reader.readAll(), original);
#endif
    // The file kept its own name, and no temporary file is left beside it.
    QCOMPARE(entries(prefix.onC(QStringLiteral("tavrel"))), QStringList{QStringLiteral("tavrel.ini")});
}

// The encoding is carried as an int and turned back into Platform::TextEncoding in
// keepsByteOrderMark.
void TestSettingsFiles::keepsByteOrderMark_data()
{
    QTest::addColumn<int>("encoding");
    QTest::newRow("UTF-8") << int(Platform::TextEncoding::Utf8);
    QTest::newRow("UTF-16 LE") << int(Platform::TextEncoding::Utf16LE);
    QTest::newRow("UTF-16 BE") << int(Platform::TextEncoding::Utf16BE);
}

void TestSettingsFiles::keepsByteOrderMark()
{
    QFETCH(int, encoding);
    const auto enc = Platform::TextEncoding(encoding);
    TempPrefix prefix;
    QVERIFY(prefix.isValid());
    const QString host = prefix.onC(QStringLiteral("tavrel/tavrel.ini"));
    // The true argument puts a byte order mark in front of the text, and the lines end in LF only.
    put(host, Platform::encodeText(QString::fromUtf8("[データ]\nk=古い\n"), enc, true));

    IniFile ini(kIni);
    // Reading "K" finds "k", so the file is decoded from its marked encoding and the usual case
    // rules still hold.
    QCOMPARE(ini.readString(QString::fromUtf8("データ"), QStringLiteral("K"), kDefault), QString::fromUtf8("古い"));
    ini.writeBool(QString::fromUtf8("データ"), QStringLiteral("k"), true);
    ini.writeString(QString::fromUtf8("データ"), QString::fromUtf8("名前"), QString::fromUtf8("表示"));
    QVERIFY(ini.save());
    // The save keeps the encoding and the mark, turns line ends into CR LF, writes true as 1, and
    // appends the new key after k.
    QCOMPARE(hostBytes(host), Platform::encodeText(QString::fromUtf8("[データ]\r\nk=1\r\n名前=表示\r\n"), enc, true));
}

void TestSettingsFiles::failedSaveLeavesNothing()
{
    TempPrefix prefix;
    QVERIFY(prefix.isValid());

    // The folder disappears between reading and saving.
    const QString gone = prefix.onC(QStringLiteral("gone"));
    put(gone + QLatin1String("/tavrel.ini"), QByteArray("[a]\r\nk=1\r\n"));
    IniFile ini(QStringLiteral("c:\\gone\\tavrel.ini"));
    // The IniFile was built while the file existed, and only then is its folder removed.
    QVERIFY(QDir(gone).removeRecursively());
    ini.writeString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2"));
    QVERIFY(!ini.save());
    // The failed save does not create the folder again.
    QVERIFY(!QFileInfo::exists(gone));
#ifndef Q_OS_WIN // where drive C is the system's, it holds the system
    // Nothing at all is left on drive C, not even a temporary file.
    QCOMPARE(entries(prefix.driveC()), QStringList());
#endif

    // A drive the prefix does not have.
    IniFile onMissingDrive(QStringLiteral("q:\\tavrel.ini"));
    onMissingDrive.writeString(QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("2"));
    QVERIFY(!onMissingDrive.save());
#ifndef Q_OS_WIN
    // The failed save does not create a drive entry for q: in the prefix.
    QVERIFY(!QFileInfo::exists(prefix.prefix() + QLatin1String("/dosdevices/q:")));
#endif
}

#ifdef Q_OS_WIN
namespace {

// The keys and values of settings/user.reg, written into the registry of
// the Wine prefix that exists for the tests, and removed again.
class RegistryFixture
{
public:
    // Values are written in order, and && stops at the first failure, leaving ok false for
    // registryValue to check.
    RegistryFixture()
    {
        const QString tavrel = QStringLiteral("Software\\Tavrel");
        const QString dir = tavrel + QStringLiteral("\\directory");
        // Byte arrays that hold zeros are built with an explicit length, so the zeros are kept as
        // data.
        ok = text(tavrel, "root", QStringLiteral("c:\\parent\\"))
            && text(dir, "root", QStringLiteral("c:\\tavrel\\"))
            && raw(dir, "Big", REG_BINARY, QByteArray::fromHex("000102030405060708090a0b0c0d0e0f10111213141516171819"))
            && raw(dir, "Count", REG_DWORD, QByteArray("\x03\x00\x00\x00", 4))
            && text(dir, "Expand", QStringLiteral("%USERPROFILE%\\tavrel"), REG_EXPAND_SZ)
            && raw(dir, "Multi", REG_MULTI_SZ, QByteArray("a\0\0\0b\0\0\0\0\0", 10))
            && text(dir, "Quoted", QStringLiteral("say \"hi\"\tthen\nbye"))
            && text(dir, "User", QString::fromUtf8("タブレルé1"))
            && text(dir, "at", QStringLiteral("@@home"))
            && text(dir, "a/b", QStringLiteral("slash in the name"))
            && raw(dir, "Text bytes", REG_BINARY, QByteArray("c\0:\0\\\0\0\0", 8))
            && text(dir, "", QStringLiteral("default text"))
            && text(dir + QStringLiteral("\\backup"), "root", QStringLiteral("c:\\backup\\"))
            && text(QString::fromUtf8("Software\\テスト"), "root", QString::fromUtf8("c:\\テスト\\"));
    }
    // Deleting the whole trees also removes the directory and backup subkeys.
    ~RegistryFixture()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tavrel");
        RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t *>(u"Software\\テスト"));
    }
    bool ok = false;

private:
    // Creates or opens the key under HKEY_CURRENT_USER with set-value access only, writes the data
    // as the given type, and closes the key whatever the write did; it returns false if either
    // step failed.
    static bool raw(const QString &key, const char *name, DWORD type, const QByteArray &data)
    {
        HKEY h = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t *>(key.utf16()), 0, nullptr, 0,
                            KEY_SET_VALUE, nullptr, &h, nullptr) != ERROR_SUCCESS)
            return false;
        // The name is given as UTF-8 and passed in UTF-16 to the wide API; an empty name sets the
        // key's default value.
        const QString valueName = QString::fromUtf8(name);
        const bool done = RegSetValueExW(h, reinterpret_cast<const wchar_t *>(valueName.utf16()), 0, type,
                                         reinterpret_cast<const BYTE *>(data.constData()),
                                         static_cast<DWORD>(data.size())) == ERROR_SUCCESS;
        RegCloseKey(h);
        return done;
    }
    static bool text(const QString &key, const char *name, const QString &value, DWORD type = REG_SZ)
    {
        // utf16() ends in a zero code unit, so (size + 1) * 2 bytes include the terminator; for
        // example "c:\\parent\\" has 10 characters and gives 22 bytes.
        return raw(key, name, type, QByteArray(reinterpret_cast<const char *>(value.utf16()),
                                                (value.size() + 1) * 2));
    }
};

} // namespace
#endif

// An empty expected result covers missing keys and values, another hive, and values that are not
// plain or expandable strings; names match in any case.
void TestSettingsFiles::registryValue_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    const QString tavrel = QStringLiteral("HKEY_CURRENT_USER\\Software\\Tavrel\\directory");
    QTest::newRow("Tavrel's home folder") << tavrel << "root" << "c:\\tavrel\\";
    QTest::newRow("names ignore case") << "hkey_current_user\\SOFTWARE\\tavrel\\Directory" << "ROOT"
                                       << "c:\\tavrel\\";
    QTest::newRow("parent key") << "HKEY_CURRENT_USER\\Software\\Tavrel" << "root" << "c:\\parent\\";
    QTest::newRow("subkey") << tavrel + "\\backup" << "root" << "c:\\backup\\";
    QTest::newRow("escaped quotes, tab, line feed") << tavrel << "quoted" << "say \"hi\"\tthen\nbye";
    QTest::newRow("hex escapes") << tavrel << "user" << QString::fromUtf8("タブレルé1");
    QTest::newRow("key name with hex escapes")
        << QString::fromUtf8("HKEY_CURRENT_USER\\Software\\テスト") << "root" << QString::fromUtf8("c:\\テスト\\");
    // Expandable strings come back as stored, with the %USERPROFILE% reference left as it is.
    QTest::newRow("expandable string, unexpanded") << tavrel << "expand" << "%USERPROFILE%\\tavrel";
    QTest::newRow("default value") << tavrel << "" << "default text";
    // Numbers, binary data and multi-strings all read as empty text.
    QTest::newRow("number") << tavrel << "count" << "";
    QTest::newRow("binary over two lines") << tavrel << "big" << "";
    QTest::newRow("multi-string") << tavrel << "multi" << "";
    QTest::newRow("text starting with @") << tavrel << "at" << "@@home";
    QTest::newRow("slash in the value's name") << tavrel << "a/b" << "slash in the name";
    // Binary data whose bytes happen to form valid UTF-16 text still reads as empty, because the
    // value's type decides.
    QTest::newRow("binary that looks like text") << tavrel << "Text bytes" << "";
    QTest::newRow("missing value") << tavrel << "home" << "";
    // count exists only in the directory subkey, and a read of the parent key does not look into
    // its subkeys.
    QTest::newRow("value of the next key") << "HKEY_CURRENT_USER\\Software\\Tavrel" << "count" << "";
    QTest::newRow("missing key") << "HKEY_CURRENT_USER\\Software\\Tavrel\\other" << "root" << "";
    QTest::newRow("another hive") << "HKEY_LOCAL_MACHINE\\Software\\Tavrel\\directory" << "root" << "";
}

void TestSettingsFiles::registryValue()
{
    QFETCH(QString, key);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    TempPrefix prefix;
#ifdef Q_OS_WIN
    // On Windows the values are written straight into the registry, but only when a test prefix
    // exists.
    if (!prefix.isValid())
        QSKIP("the registry is only written in a Wine prefix made for the tests");
    RegistryFixture registry;
    QVERIFY(registry.ok);
#else
    QVERIFY(prefix.isValid());
    // Elsewhere the fixture user.reg is placed in the prefix, and the same rows must hold there.
    put(prefix.prefix() + QLatin1String("/user.reg"), fixture(QStringLiteral("settings/user.reg")));
#endif
    QCOMPARE(Platform::readRegistryString(key, name), expected);
}

void TestSettingsFiles::registryMissing()
{
#ifdef Q_OS_WIN
    QSKIP("Windows always has a registry");
#endif
    // A prefix that Wine never started in has no registry yet.
    TempPrefix prefix;
    QVERIFY(prefix.isValid());
    // With no user.reg in the prefix, the read gives an empty string, as for any missing value.
    QCOMPARE(Platform::readRegistryString(QStringLiteral("HKEY_CURRENT_USER\\Software\\Tavrel\\directory"),
                                          QStringLiteral("root")),
             QString());
}

QTEST_GUILESS_MAIN(TestSettingsFiles)
#include "tst_settingsfiles.moc"
