// Tavrel's instrument lists read into the shared stock tables: the field
// rules of each list, the counts, the messages, and that one list never
// leaves anything of another behind.
#include "ChartDef.h"
#include "DataIO.h"
#include "Fixtures.h"
#include "ScriptedUi.h"
#include "TempPrefix.h"
#include "platform/Ansi.h"

#include <QDir>
#include <QFile>
#include <QtTest>

namespace {

// This is the home folder as the readers receive it. The lists the tests put under tavrel/ on the
// temporary c: prefix are what the readers find through it.
const QString kHome = QStringLiteral("c:\\tavrel");

// Converts a UTF-8 literal into the platform's ANSI bytes, the form in which the tables store
// names, so comparisons through bytes() are byte for byte.
QByteArray sjis(const char *utf8) { return Platform::toAnsi(QString::fromUtf8(utf8)); }

// Entries beyond `count` must be empty in both tables.
bool restIsEmpty(int count)
{
    // Entries are numbered from 1, so the first unused one is count + 1; index 0 is not checked.
    for (int i = count + 1; i < kMeigaraTableSize; ++i) {
        // Only these fields are checked: the code, both names, the market and one pointer across
        // the two tables.
        if (meigaraP1[i].code != 0 || !meigaraP1[i].name.isEmpty() || !meigaraP1[i].realname.isEmpty()
            || meigaraP2[i].sijo != 0 || meigaraP2[i].SinyoPtr != 0)
            return false;
    }
    return true;
}

} // namespace

class TestMeigaraList : public QObject
{
    Q_OBJECT

private slots:
    // The tables are allocated once and shared by every test, so a test that needs a known start
    // must clear them or rely on the reader to.
    void initTestCase() { AllocateMeigaraTables(); }
    void cleanupTestCase() { ReleaseMeigaraTables(); }
    // Para holds the per-kind counts and is reset before each test, so one test's counts are not
    // seen by the next.
    void init() { Para = ParameterType(); }

    void kabuLstFields();
    void userKabuColumnCountDecidesNFlg_data();
    void userKabuColumnCountDecidesNFlg();
    void kabuLstMissingOrEmpty();
    void kabuLstStopsAt8000();
    void textFileListKeepsEntriesWithData();
    void textFileListStopsAt120();
    void usaListAndNothingLeftOfTheStockList();
    void missingListMessages_data();
    void missingListMessages();
    void searchCode_data();
    void searchCode();
    void writeMsgIconsAndButtons_data();
    void writeMsgIconsAndButtons();
};

void TestMeigaraList::kabuLstFields()
{
    TempPrefix prefix;
    ScriptedUi ui;
    // Tavrel spells the names in several ways; the reader finds either.
    put(prefix.onC(QStringLiteral("tavrel/KABU.LST")), fixture(QStringLiteral("lists/Kabu.lst")));
    // For the dtFpac list the count comes back both as the return value and in
    // Para.MaxDpacMeigaraNum.
    QCOMPARE(ReadMeigaraList(dtFpac, kHome), 4);
    QCOMPARE(Para.MaxDpacMeigaraNum, 4);
    QVERIFY(ui.shown.isEmpty());

    struct Row {
        int code;
        QByteArray name;
        int sijo, oldFlg, nikkei, sinyo;
        QByteArray realname;
        bool deleted;
        int gyoshu, jpx400;
    };
    const Row rows[] = {
        {1301, sjis("極洋"), 0, 1, 2, 50, sjis("株式会社極洋"), false, 1, 1},
        // Over 12 bytes: cut to 12, then to a character boundary within 8;
        // flags out of range are stored as 0.
        {1332, sjis("日本水産"), 0, 0, 0, 0, sjis("株式会社ニッスイ"), true, 2, 0},
        // The closing quotation mark goes; flags at their upper bounds stay.
        {7203, sjis("トヨタ"), 0, 10, 3, 100, sjis("トヨタ自動車株式会社"), false, 16, 1},
        // Half-width katakana: the cut falls between characters, 7 bytes.
        {8001, sjis("ｲﾄﾁｭｳ商"), 2, 5, 0, 7, sjis("伊藤忠商事株式会社"), false, 20, 1},
    };
    // Row i of the expectations sits at table entry i + 1.
    for (int i = 0; i < 4; ++i) {
        const Row &r = rows[i];
        const MeigaraSubType1 &m1 = meigaraP1[i + 1];
        const MeigaraSubType2 &m2 = meigaraP2[i + 1];
        QCOMPARE(m1.code, r.code);
        QCOMPARE(m1.name.bytes(), r.name);
        QCOMPARE(m2.sijo, r.sijo);
        QCOMPARE(m1.oldFlg, r.oldFlg);
        QCOMPARE(m2.nikkei, r.nikkei);
        QCOMPARE(m2.Sinyo, r.sinyo);
        QCOMPARE(m1.realname.bytes(), r.realname);
        QCOMPARE(m1.DeleteF, r.deleted);
        QCOMPARE(m1.DataGetGyoshuNo, r.gyoshu);
        QCOMPARE(m2.JPX400, r.jpx400);
    }
    QVERIFY(restIsEmpty(4));
}

void TestMeigaraList::userKabuColumnCountDecidesNFlg_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<int>("nFlg7203");
    // Whether column 19 is read anywhere depends on how many fields the first line has. With 18
    // fields, 7203's nFlg stays 0 even though its own line is longer.
    QTest::newRow("first line of 18 fields: no column 19 anywhere") << "lists/UserKabu18.ini" << 0;
    QTest::newRow("first line of 19 fields") << "lists/UserKabu19.ini" << 9;
}

void TestMeigaraList::userKabuColumnCountDecidesNFlg()
{
    QFETCH(QString, fixtureName);
    QFETCH(int, nFlg7203);
    TempPrefix prefix;
    ScriptedUi ui;
    put(prefix.onC(QStringLiteral("tavrel/Kabu.lst")), fixture(QStringLiteral("lists/Kabu.lst")));
    // This test names the file userkabu.INI and another names it UserKabu.ini; both spellings are
    // read.
    put(prefix.onC(QStringLiteral("tavrel/userkabu.INI")), fixture(fixtureName));
    // Reads the stock list first, then lays the user settings over the entries whose codes match.
    QCOMPARE(ReadDpacMeigaraList(kHome), 4);

    // 1301: its first line is also a candidate entry.
    const MeigaraSubType1 &a1 = meigaraP1[1];
    const MeigaraSubType2 &a2 = meigaraP2[1];
    QCOMPARE(a2.SinyoPtr, 11);
    QCOMPARE(a2.KigyoPointer, 22);
    QCOMPARE(a1.kizami.bytes(), sjis("5円"));
    QCOMPARE(a1.LineF, true);
    QCOMPARE(a1.MemoF, false);
    QCOMPARE(a1.MemoPosX, 100);
    QCOMPARE(a1.MemoPosY, 200);
    QCOMPARE(a1.DataPosX, 300);
    QCOMPARE(a1.DataPosY, 400);
    QCOMPARE(a2.keta, 2);
    QCOMPARE(a2.Dketa, 1);
    // ChumokuFlg is unsigned, hence the 7u.
    QCOMPARE(a1.ChumokuFlg, 7u);
    QCOMPARE(a1.FixMemoriDn.bytes(), QByteArray("1000"));
    QCOMPARE(a1.FixMemoriUp.bytes(), QByteArray("2000"));
    QCOMPARE(a2.UseSijoNo, 3);
    QCOMPARE(a1.oldFlg, 5);

    // 7203: a long line.
    const MeigaraSubType1 &t1 = meigaraP1[3];
    const MeigaraSubType2 &t2 = meigaraP2[3];
    // A negative position is kept as read.
    QCOMPARE(t1.MemoPosX, -5);
    QCOMPARE(t1.FixMemoriDn.bytes(), QByteArray());
    QCOMPARE(t2.UseSijoNo, 0);  // above 256
    QCOMPARE(t1.oldFlg, 10);    // 0 does not replace the stock list's value
    QCOMPARE(t1.nFlg, nFlg7203);
    QCOMPARE(t2.ipEMA, 12);
    // These floats compare exactly because 1.5, 2.0 and 500.5 are all representable in binary.
    QCOMPARE(t2.ipRate, 1.5f);
    QCOMPARE(t2.fiDate1.bytes(), QByteArray("2024/01/05"));
    QCOMPARE(t2.fiDate2.bytes(), QByteArray("2024/02/06"));
    QCOMPARE(t2.fiPrice1, 2.0f);
    QCOMPARE(t2.fiPrice2, 500.5f);

    // 8001: a short line after leading blanks; the missing fields read 0.
    QCOMPARE(meigaraP2[4].SinyoPtr, 55);
    QCOMPARE(meigaraP2[4].KigyoPointer, 0);
    QCOMPARE(meigaraP1[4].oldFlg, 5); // kept from the stock list

    // 1332 has no line, and 9999 is not in the stock list: nothing changed,
    // nothing added.
    QCOMPARE(meigaraP2[2].SinyoPtr, 0);
    // Entries from 5 on stay empty, so the 9999 line was not appended.
    QVERIFY(restIsEmpty(4));
    QVERIFY(ui.shown.isEmpty());
}

void TestMeigaraList::kabuLstMissingOrEmpty()
{
    TempPrefix prefix;
    ScriptedUi ui;
    put(prefix.onC(QStringLiteral("tavrel/Kabu.lst")), fixture(QStringLiteral("lists/Kabu.lst")));
    QCOMPARE(ReadDpacMeigaraList(kHome), 4);

    // Missing: the tables and the count stay as they were.
    QCOMPARE(ReadDpacMeigaraList(QStringLiteral("c:\\elsewhere")), 0);
    QCOMPARE(Para.MaxDpacMeigaraNum, 4);
    QCOMPARE(meigaraP1[1].code, 1301);
    QCOMPARE(ui.shown.size(), 1);
    // The message names the file it looked for.
    QCOMPARE(ui.shown[0].text, QStringLiteral("指定のﾌｧｲﾙがありません(KABU.lst)。")
                                   + prefix.shownOnC(QStringLiteral("c:\\elsewhere\\Kabu.lst"), QStringLiteral("elsewhere/Kabu.lst")));
    QCOMPARE(ui.shown[0].title, QStringLiteral("ファイル・エラー"));
    QCOMPARE(ui.beeps, 1);

    // Present but without a single company: the tables are emptied.
    ui.clear();
    // Neither line yields a company, so the count drops to 0 and every entry from 1 on is cleared,
    // unlike the missing-file case.
    put(prefix.onC(QStringLiteral("tavrel/Kabu.lst")), "0999,x\r\nABCD,y\r\n");
    QCOMPARE(ReadDpacMeigaraList(kHome), 0);
    QCOMPARE(Para.MaxDpacMeigaraNum, 0);
    QVERIFY(restIsEmpty(0));
    QCOMPARE(ui.texts(), QStringList{QStringLiteral("KABU.LSTの銘柄数はゼロです。")});
    // This message carries no title.
    QCOMPARE(ui.shown[0].title, QString());
    QCOMPARE(ui.beeps, 1);
}

void TestMeigaraList::kabuLstStopsAt8000()
{
    TempPrefix prefix;
    QByteArray big;
    // Writes 8999 codes, 1000 through 9998.
    for (int code = 1000; code < 9999; ++code)
        big += QByteArray::number(code) + ",n,0\r\n";
    put(prefix.onC(QStringLiteral("tavrel/Kabu.lst")), big);
    // Reading stops at 8000 entries; the last one kept is code 1000 + 7999 = 8999.
    QCOMPARE(ReadDpacMeigaraList(kHome), 8000);
    QCOMPARE(meigaraP1[8000].code, 8999);
}

void TestMeigaraList::textFileListKeepsEntriesWithData()
{
    TempPrefix prefix;
    ScriptedUi ui;
    // The text list's data files are looked up in this folder.
    Para.TextDataDrive = QStringLiteral("c:\\tavrel\\textdata");
    put(prefix.onC(QStringLiteral("tavrel/TextFile.lst")), fixture(QStringLiteral("lists/TextFile.lst")));
    // The data files are 51, 50 and 60 bytes long; the expected rows below show which entries keep
    // their names.
    put(prefix.onC(QStringLiteral("tavrel/textdata/") + QString::fromUtf8("日経平均.csv")), QByteArray(51, 'x'));
    put(prefix.onC(QStringLiteral("tavrel/textdata/TOPIX.csv")), QByteArray(50, 'x'));
    put(prefix.onC(QStringLiteral("tavrel/textdata/") + QString::fromUtf8("ドル円.csv")), QByteArray(60, 'x'));

    QCOMPARE(ReadMeigaraList(dtText, kHome), 4);
    QCOMPARE(Para.MaxTextmeigaraNum, 4);
    QCOMPARE(Para.MaxDpacMeigaraNum, 4);
    // Entries 2 and 3 are expected empty, and entry 5 is checked too, beyond the reported count of
    // 4.
    const QList<QByteArray> names{sjis("日経平均"), {}, {}, sjis("ドル円"), "WTI"};
    const QList<QByteArray> realnames{sjis("日経平均株価"), {}, {}, sjis("米ドル円"), {}};
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(meigaraP1[i + 1].name.bytes(), names[i]);
        QCOMPARE(meigaraP1[i + 1].realname.bytes(), realnames[i]);
    }
    QVERIFY(ui.shown.isEmpty());
}

void TestMeigaraList::textFileListStopsAt120()
{
    TempPrefix prefix;
    // Blank lines count as empty entries without any data file.
    put(prefix.onC(QStringLiteral("tavrel/TextFile.lst")), QByteArray(130, '\n'));
    QCOMPARE(ReadTextFileMeigaraList(kHome, QStringLiteral("TextFile")), 120);
}

void TestMeigaraList::usaListAndNothingLeftOfTheStockList()
{
    TempPrefix prefix;
    ScriptedUi ui;
    put(prefix.onC(QStringLiteral("tavrel/Kabu.lst")), fixture(QStringLiteral("lists/Kabu.lst")));
    put(prefix.onC(QStringLiteral("tavrel/UserKabu.ini")), fixture(QStringLiteral("lists/UserKabu19.ini")));
    // The stock list and its user settings are read first, so the US list has something to
    // replace.
    QCOMPARE(ReadMeigaraList(dtFpac, kHome), 4);

    put(prefix.onC(QStringLiteral("tavrel/usa.lst")), fixture(QStringLiteral("lists/USA.lst")));
    QCOMPARE(ReadMeigaraList(dtUSA, kHome), 4);
    // The US count is reported in both MaxUSAmeigaraNum and MaxDpacMeigaraNum.
    QCOMPARE(Para.MaxUSAmeigaraNum, 4);
    QCOMPARE(Para.MaxDpacMeigaraNum, 4);
    const QList<QByteArray> names{"AAPL", "MSFT", "GOOG", "^DJI"};
    const QList<QByteArray> realnames{sjis("銘柄名なし"), "Microsoft Corporation", sjis("銘柄名なし"),
                                      sjis("ダウ平均")};
    // Where the list gives no real name, the fixed text 銘柄名なし is expected instead.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(meigaraP1[i + 1].name.bytes(), names[i]);
        QCOMPARE(meigaraP1[i + 1].realname.bytes(), realnames[i]);
        // Nothing of the stock list or its user settings survives.
        QCOMPARE(meigaraP1[i + 1].code, 0);
        QCOMPARE(meigaraP1[i + 1].oldFlg, 0);
        QCOMPARE(meigaraP2[i + 1].SinyoPtr, 0);
        QCOMPARE(meigaraP2[i + 1].ipRate, 0.0f);
    }
    QVERIFY(restIsEmpty(4));
    QVERIFY(ui.shown.isEmpty());
}

void TestMeigaraList::missingListMessages_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("file"); // below the home folder, which the message names
    QTest::newRow("text list") << int(dtText) << QStringLiteral("指定のﾌｧｲﾙがありません(TextFile.lst)。") << "TextFile.lst";
    QTest::newRow("US list") << int(dtUSA) << QStringLiteral("指定のﾌｧｲﾙがありません(USA.lst)。") << "USA.lst";
}

void TestMeigaraList::missingListMessages()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, file);
    TempPrefix prefix;
    ScriptedUi ui;
    // Seeded so that an untouched table can be told from a cleared one.
    meigaraP1[1].code = 4321;
    QCOMPARE(ReadMeigaraList(DataKindtype(kind), kHome), 0);
    QCOMPARE(meigaraP1[1].code, 4321); // tables unchanged
    QCOMPARE(ui.shown.size(), 1);
    // The message names the full path (home folder, backslash, file name), as shown under the
    // temporary prefix.
    QCOMPARE(ui.shown[0].text, text + prefix.shownOnC(kHome + QLatin1Char('\\') + file, QStringLiteral("tavrel/") + file));
    QCOMPARE(ui.shown[0].title, QStringLiteral("ファイル・エラー"));
    // A Question icon with one beep, the same as WriteMsg gives for flag 3 in
    // writeMsgIconsAndButtons.
    QCOMPARE(ui.shown[0].icon, Platform::MsgIcon::Question);
    QCOMPARE(ui.beeps, 1);
}

void TestMeigaraList::searchCode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("no");
    QTest::addColumn<int>("market");
    // No starts at -7 so that "unchanged" shows.
    QTest::newRow("plain code: first entry in any market") << "1301" << true << 1 << 0;
    QTest::newRow("market 1 prefix") << "11301" << true << 2 << 1;
    // Market 2 matches the 1301 entry stored with market 8, and the next row shows it also matches
    // an entry stored with 2.
    QTest::newRow("Nagoya prefix finds the second section") << "021301" << true << 3 << 2;
    QTest::newRow("Nagoya prefix finds the first section") << "27203" << true << 5 << 2;
    QTest::newRow("market 8 prefix") << "81301" << true << 3 << 8;
    // Prefix 99 gives market 0, which then matches the first 1301 entry just as a plain code does.
    QTest::newRow("two-digit market out of range counts as none") << "991301" << true << 1 << 0;
    // A market with no entry for the code returns false and sets No to 0.
    QTest::newRow("market without the code") << "31301" << false << 0 << 3;
    // Too short to read, so No keeps -7, and the market becomes 0, replacing the -1 set before the
    // call.
    QTest::newRow("three characters") << "301" << false << -7 << 0;
    // The market is set from the prefix before the blank makes the code unreadable, and No keeps
    // -7.
    QTest::newRow("blank in the code part") << "1 301" << false << -7 << 1;
    // Code 0000 is read as 0 and stored in No, yet it does not count as a match.
    QTest::newRow("zero code keeps the number read") << "0000" << false << 0 << 0;
    QTest::newRow("unknown code") << "9999" << false << 0 << 0;
}

void TestMeigaraList::searchCode()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(int, no);
    QFETCH(int, market);
    // The tables are shared with the other tests, so they are cleared before seeding.
    ClearMeigaraTables();
    const struct {
        int index, code, sijo;
    } entries[] = {{1, 1301, 0}, {2, 1301, 1}, {3, 1301, 8}, {5, 7203, 2}};
    for (const auto &e : entries) {
        // The table fields are narrow types, hence the casts.
        meigaraP1[e.index].code = static_cast<qint16>(e.code);
        meigaraP2[e.index].sijo = static_cast<qint8>(e.sijo);
    }
    // No row expects -1, so every row shows that the call set the market.
    SelectSijoNo = -1;
    int No = -7;
    QCOMPARE(SearChCode(ShortString(text), No), found);
    QCOMPARE(No, no);
    QCOMPARE(SelectSijoNo, market);
}

void TestMeigaraList::writeMsgIconsAndButtons_data()
{
    using Platform::MsgButtons;
    using Platform::MsgIcon;
    QTest::addColumn<int>("flg");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("buttons");
    QTest::addColumn<int>("beeps");
    // Flag 1 gives a warning with an OK button only.
    QTest::newRow("1") << 1 << int(MsgIcon::Warning) << int(MsgButtons::Ok) << 0;
    QTest::newRow("2") << 2 << int(MsgIcon::Information) << int(MsgButtons::Ok) << 0;
    // Flag 3 is the only one that beeps.
    QTest::newRow("3 beeps first") << 3 << int(MsgIcon::Question) << int(MsgButtons::Ok) << 1;
    QTest::newRow("4") << 4 << int(MsgIcon::None) << int(MsgButtons::Ok) << 0;
    // Flag 5 is the only one that adds a Cancel button.
    QTest::newRow("5") << 5 << int(MsgIcon::None) << int(MsgButtons::OkCancel) << 0;
    // A flag outside 1 to 5 falls back to what flag 1 gives.
    QTest::newRow("other") << 9 << int(MsgIcon::Warning) << int(MsgButtons::Ok) << 0;
}

void TestMeigaraList::writeMsgIconsAndButtons()
{
    QFETCH(int, flg);
    QFETCH(int, icon);
    QFETCH(int, buttons);
    QFETCH(int, beeps);
    ScriptedUi ui;
    // The text and title pass through unchanged, and exactly one message is shown.
    WriteMsg(ShortString(QStringLiteral("本文")), ShortString(QStringLiteral("題")), flg);
    QCOMPARE(ui.shown.size(), 1);
    QCOMPARE(ui.shown[0].text, QStringLiteral("本文"));
    QCOMPARE(ui.shown[0].title, QStringLiteral("題"));
    QCOMPARE(int(ui.shown[0].icon), icon);
    QCOMPARE(int(ui.shown[0].buttons), buttons);
    QCOMPARE(ui.beeps, beeps);
}

// Runs under a core application object, without a GUI.
QTEST_GUILESS_MAIN(TestMeigaraList)
#include "tst_meigaralist.moc"
