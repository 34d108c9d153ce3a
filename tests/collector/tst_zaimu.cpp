// The financial results run through the plain form, where every prompt line
// and caption stays visible, with every results site on the local server and
// a stock list that mixes companies with funds, deleted entries, fund
// industries and a code of three digits: the range and name rules, the
// companies collected, bad rows, stops and files that cannot be written.
// The whole run through the real window, its output files compared byte for
// byte with hand-written copies under tests/fixtures/zaimu/expected/, is
// tests/collector/tst_zaimu_window.cpp.
#include "ChartDef.h"
#include "ChartUtl.h"
#include "DataIO.h"
#include "FakeForm.h"
#include "Fixtures.h"
#include "Outcome.h"
#include "Sites.h"
#include "TestServer.h"
#include "Zaimu.h"
#include "ZaimuHome.h"
#include "platform/Ansi.h"

#include <QDir>
#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

const QString kSources[4] = {u8("Yahoo確定決算データを取得"), u8("Yahoo予想決算データを取得"),
                             u8("Yahoo確定、予想データを取得"), u8("楽天決算確定予想データ取得")};
const QString kCodeError = u8("指定銘柄コードが不正です。");

// The plain form, keeping every caption shown. With `stopAt` set, the
// user asks to stop as soon as that text shows on the prompt line.
struct RunForm : FakeForm {
    void setCaption(const QString &caption) override
    {
        captions << caption;
        FakeForm::setCaption(caption);
    }
    void ShowPrompt(const QString &msg, int SleepTime, TColor MsgColor) override
    {
        FakeForm::ShowPrompt(msg, SleepTime, MsgColor);
        if (!stopAt.isEmpty() && msg.startsWith(stopAt))
            requestStop();
    }
    QStringList captions;
    QString stopAt;
};

struct PlainRun : ZaimuHome {
    RunForm form;

    PlainRun(int source, const QString &start, const QString &end, const QString &outFile = QStringLiteral("k.kak"))
    {
        AllocateMeigaraTables();
        ReadDpacMeigaraList(QStringLiteral("c:\\tavrel"));
        form.texts[QStringLiteral("TextFolder")] = QStringLiteral("c:\\tavrel\\textdata");
        form.texts[QStringLiteral("GyosekiFolder")] = QStringLiteral("c:\\tavrel\\gyoseki");
        form.texts[QStringLiteral("KessanoutFile")] = outFile;
        form.texts[QStringLiteral("KessanSourceBox")] = source >= 0 ? kSources[source] : QString();
        form.texts[QStringLiteral("TeiseiCode1")] = start;
        form.texts[QStringLiteral("TeiseiCode2")] = end;
        form.setCaption(QStringLiteral("Harvex Ver 1.5"));
        form.captions.clear();
    }
    QString box(const char *name) const { return form.texts.value(QString::fromLatin1(name)); }
};

// The codes whose pages a run asked for, in order.
QStringList codesAsked(const TestServer &server, qsizetype from)
{
    QStringList codes;
    const QStringList targets = server.requestedTargets();
    for (qsizetype i = from; i < targets.size(); ++i) {
        const QString t = targets[i];
        const QString code = t.contains(QLatin1Char('=')) ? t.section(QLatin1Char('='), -1) : t.section(QLatin1Char('/'), -1);
        if (codes.isEmpty() || codes.last() != code)
            codes << code;
    }
    return codes;
}

} // namespace

class TestZaimu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void promptAndCaption();
    void codeRange_data();
    void codeRange();
    void outputName_data();
    void outputName();
    void refused_data();
    void refused();
    void nothingCollected_data();
    void nothingCollected();
    void companiesToCollect_data();
    void companiesToCollect();
    void badRows_data();
    void badRows();
    void stopBetweenCompanies();
    void partOfAnInterruptedRunIsKeptAside();
    void filesThatCannotBeWritten_data();
    void filesThatCannotBeWritten();

private:
    ZaimuSites m_sites;
    TestServer &m_server = m_sites.server;
};

void TestZaimu::initTestCase()
{
    QVERIFY(m_sites.isReady());
    qputenv("HARVEX_TODAY", "2024-03-02");
}

void TestZaimu::cleanupTestCase() { qunsetenv("HARVEX_TODAY"); }

void TestZaimu::init() { Para = ParameterType(); }

void TestZaimu::promptAndCaption()
{
    PlainRun run(0, QStringLiteral("1301"), QStringLiteral("4063"));
    // A name of ten bytes and more is cut at ten, through a double-byte
    // character if one stands there.
    meigaraP1[1].name = AnsiStr<12>(QByteArray("ABCDEFGHI") + Platform::toAnsi(u8("日")));
    GetKessanZaimuData();

    QList<FakeForm::Prompt> expected = {
        {u8("No=1   (1/3)  東１  1301  ABCDEFGHI") + Platform::fromAnsi("\x93"), 100, clWindowText},
        {u8("No=3   (2/3)  東１  1332  ニッスイ"), 100, clWindowText},
        {u8("not Exist 会社概要(1332)"), 1000, clRed},
        {u8("No=9   (3/3)  東１  4063  信越化学"), 100, clWindowText},
        // The broken page is asked for twice more before the company fails.
        {retryNotes(u8("接続が切れました"))[0], 0, clRed},
        {retryNotes(u8("接続が切れました"))[1], 0, clRed},
        {u8("not get line data 単独決算データ(4063)"), 1000, clRed},
        {kZaimuEnd + u8("　更新 1・失敗 2"), 1000, clWindowText},
    };
    QCOMPARE(run.form.prompts.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(run.form.prompts[i].text, expected[i].text);
        QCOMPARE(run.form.prompts[i].sleep, expected[i].sleep);
        QCOMPARE(run.form.prompts[i].color, expected[i].color);
    }
    QCOMPARE(run.form.captions, (QStringList{"33%", "67%", "100%"}));
    // Only the profile failure names the company in the error file.
    QCOMPARE(hostBytes(run.errorFile()), QByteArray("1332\r\n"));
    QCOMPARE(run.ui.beeps, 1);
}

void TestZaimu::codeRange_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("startAfter");
    QTest::addColumn<QString>("endAfter");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("collected");

    QTest::newRow("end empty takes the start") << "1301" << "" << "1301" << "1301" << false << QStringList{"1301"};
    QTest::newRow("start not listed") << "1300" << "1400" << "1301" << "1400" << false << QStringList{"1301", "1332"};
    QTest::newRow("unreadable start, no end") << "abc" << "" << "" << "" << true << QStringList();
    QTest::newRow("zero start takes the end") << "0" << "7203" << "7203" << "7203" << false << QStringList{"7203"};
    QTest::newRow("blanks around the code") << " 1332 " << "" << "1332" << "1332" << false << QStringList{"1332"};
    QTest::newRow("start below 1300") << "1299" << "1400" << "1299" << "1400" << true << QStringList();
    QTest::newRow("end above 9999") << "1301" << "10000" << "1301" << "10000" << true << QStringList();
    QTest::newRow("start above end") << "5000" << "4000" << "5000" << "4000" << true << QStringList();
    QTest::newRow("no code at the start bound") << "9500" << "9999" << "9500" << "9999" << true << QStringList();
    QTest::newRow("whole list") << "1301" << "9999" << "1301" << "9433" << false
                                << QStringList{"1301", "1332", "4063", "6501", "7203", "8001"};
    // The bounds are found by text: "464" comes after "2000", and the
    // three-digit code is never collected itself.
    QTest::newRow("text order finds the three-digit code")
        << "2000" << "5000" << "464" << "4063" << false << QStringList{"4063"};
    QTest::newRow("end not listed") << "1301" << "1302" << "1301" << "1301" << false << QStringList{"1301"};
}

void TestZaimu::codeRange()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, startAfter);
    QFETCH(QString, endAfter);
    QFETCH(bool, refused);
    QFETCH(QStringList, collected);

    PlainRun run(1, start, end);
    const qsizetype asked = m_server.requestedTargets().size();
    GetKessanZaimuData();
    QCOMPARE(run.box("TeiseiCode1"), startAfter);
    QCOMPARE(run.box("TeiseiCode2"), endAfter);
    QCOMPARE(run.ui.texts(), refused ? QStringList{kCodeError} : QStringList());
    QCOMPARE(codesAsked(m_server, asked), collected);
    // A refused run touches no file and does not end as a run.
    QCOMPARE(QFileInfo::exists(run.gyoseki(QStringLiteral("k.yos"))), !refused);
    QCOMPARE(QFileInfo::exists(run.errorFile()), !refused);
    QCOMPARE(endedAsRun(run.form.promptTexts()), !refused);
    QCOMPARE(run.form.report().notStarted(), refused);
    QCOMPARE(run.ui.beeps, refused ? 0 : 1);
}

void TestZaimu::outputName_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("used");

    QTest::newRow("other extension") << 0 << "2024.txt" << "2024.kak";
    QTest::newRow("extension in capitals") << 0 << "DATA.KAK" << "data.kak";
    QTest::newRow("several dots") << 0 << "a.b.c" << "a.kak";
    QTest::newRow("no dot") << 0 << "results" << "results.kak";
    QTest::newRow("right extension kept as typed") << 0 << "Data.kak" << "Data.kak";
    QTest::newRow("forecasts") << 1 << "2024.kak" << "2024.yos";
    QTest::newRow("forecast extension kept") << 1 << "ABC.yos" << "ABC.yos";
    QTest::newRow("Rakuten keeps the name") << 2 << "2024.KAK" << "2024.KAK";
}

void TestZaimu::outputName()
{
    QFETCH(int, source);
    QFETCH(QString, name);
    QFETCH(QString, used);
    PlainRun run(source, QStringLiteral("1332"), QString(), name);
    GetKessanZaimuData();
    QCOMPARE(run.box("KessanoutFile"), used);
    QStringList files{used, "Kigyo.dat"};
    files.sort();
    QCOMPARE(QDir(run.gyoseki(QString())).entryList(QDir::Files, QDir::Name), files);
}

void TestZaimu::refused_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("kigyo");
    QTest::addColumn<QString>("message");

    QTest::newRow("no company file") << 0 << false << u8("業績フォルダーがないか、kigyo.datがありません。");
    QTest::newRow("Rakuten item") << 3 << true << u8("工事中...");
    QTest::newRow("only a fund in the range") << 0 << true << u8("取得する項目がありません。");
}

void TestZaimu::refused()
{
    QFETCH(int, source);
    QFETCH(bool, kigyo);
    QFETCH(QString, message);
    const QString code = message == u8("取得する項目がありません。") ? QStringLiteral("1305") : QStringLiteral("1301");
    PlainRun run(source, code, code, QStringLiteral("x.txt"));
    if (!kigyo)
        QVERIFY(QFile::remove(run.gyoseki(QStringLiteral("Kigyo.dat"))));
    const qsizetype asked = m_server.requestedTargets().size();
    GetKessanZaimuData();
    // Without its company file the message names the file looked for.
    const QString named = kigyo ? QString()
                                : run.prefix.shownOnC(QStringLiteral("c:\\tavrel\\gyoseki\\Kigyo.dat"),
                                                      QStringLiteral("tavrel/gyoseki/Kigyo.dat"));
    QCOMPARE(run.ui.texts(), QStringList{message + named});
    // Refused before the output name is looked at, or with it made right.
    QCOMPARE(run.box("KessanoutFile"), code == QLatin1String("1301") ? QStringLiteral("x.txt") : QStringLiteral("x.kak"));
    QCOMPARE(m_server.requestedTargets().size(), asked);
    QVERIFY(!QFileInfo::exists(run.errorFile()));
    QCOMPARE(QDir(run.gyoseki(QString())).entryList(QDir::Files), kigyo ? QStringList{"Kigyo.dat"} : QStringList());
    QVERIFY(run.form.prompts.isEmpty());
    QCOMPARE(run.ui.beeps, 0);
    // A run that could not start counts nothing, and says why.
    QCOMPARE(run.form.report().refusal(), message + named);
    QVERIFY(run.form.report().items().isEmpty());
}

void TestZaimu::nothingCollected_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("captions");

    // The company is begun (caption, prompt line), and nothing fetched.
    QTest::newRow("no source selected") << -1 << "1301" << QStringList{"100%"};
}

// Both files come out empty, and the run still ends as one.
void TestZaimu::nothingCollected()
{
    QFETCH(int, source);
    QFETCH(QString, code);
    QFETCH(QStringList, captions);
    PlainRun run(source, code, code);
    put(run.gyoseki(QStringLiteral("k.kak")), "old\r\n");
    const qsizetype asked = m_server.requestedTargets().size();
    GetKessanZaimuData();
    QCOMPARE(m_server.requestedTargets().size(), asked);
    QCOMPARE(hostBytes(run.gyoseki(QStringLiteral("k.kak"))), QByteArray());
    QCOMPARE(hostBytes(run.errorFile()), QByteArray());
    QCOMPARE(run.form.captions, captions);
    QCOMPARE(run.form.promptTexts().size(), captions.size() + 1);
    QCOMPARE(run.form.promptTexts().last(), kZaimuEnd + u8("　新データなし 1"));
    QCOMPARE(run.ui.beeps, 1);
    QCOMPARE(run.shell.sounds.size(), 1);
}

void TestZaimu::companiesToCollect_data()
{
    QTest::addColumn<QString>("realname");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("industry");
    QTest::addColumn<bool>("collected");

    QTest::newRow("company") << u8("株式会社極洋") << false << 1301 << 1 << true;
    for (const char *word : {"投資", "投信", "ETF", "ＥＴＦ", "NEXT", "インデックス", "指数", "UBS", "大和", "信託",
                             "MAXIS", "iシェア", "JPX", "上場", "NZAM"})
        QTest::addRow("name with %s", word) << u8("株式会社") + u8(word) + u8("ホールディングス") << false << 1301 << 1
                                             << false;
    QTest::newRow("words are case-sensitive") << u8("etf商事株式会社") << false << 1301 << 1 << true;
    QTest::newRow("deleted") << u8("株式会社極洋") << true << 1301 << 1 << false;
    QTest::newRow("empty entry") << u8("株式会社極洋") << false << 0 << 1 << false;
    QTest::newRow("industry 36") << u8("株式会社極洋") << false << 1301 << 36 << true;
    for (int industry = 37; industry <= 41; ++industry)
        QTest::addRow("industry %d", industry) << u8("株式会社極洋") << false << 1301 << industry << false;
    QTest::newRow("industry 42") << u8("株式会社極洋") << false << 1301 << 42 << true;
}

void TestZaimu::companiesToCollect()
{
    QFETCH(QString, realname);
    QFETCH(bool, deleted);
    QFETCH(int, code);
    QFETCH(int, industry);
    QFETCH(bool, collected);
    AllocateMeigaraTables();
    ClearMeigaraTables();
    meigaraP1[5].realname = AnsiStr<60>(realname);
    meigaraP1[5].DeleteF = deleted;
    meigaraP1[5].code = static_cast<qint16>(code);
    meigaraP1[5].DataGetGyoshuNo = static_cast<qint8>(industry);
    QCOMPARE(CheckKessanMeigara(5), collected);
}

void TestZaimu::badRows_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("target");      // the page that shows something else
    QTest::addColumn<QString>("fixtureName"); // than this fixture:
    QTest::addColumn<QString>("from");        // this part of it
    QTest::addColumn<QString>("to");          // shown as this
    QTest::addColumn<QStringList>("lines");   // the results file
    QTest::addColumn<QStringList>("refused"); // the lines named instead
    QTest::addColumn<QString>("kept");        // the page kept beside the run log

    // 1301's lines when its pages are whole.
    const auto expectedLines = [](const char *name) {
        return Platform::fromAnsi(fixture(QStringLiteral("zaimu/expected/") + QLatin1String(name)))
            .split(QStringLiteral("\r\n"))
            .filter(QRegularExpression(QStringLiteral("^1301[,:]")));
    };
    const QStringList kak = expectedLines("yahoo.kak");
    const QStringList yos = expectedLines("consensus.yos");
    const QStringList rakuten = expectedLines("rakuten.txt");
    const auto edited = [](QStringList lines, int i, const QString &from, const QString &to) {
        lines[i].replace(from, to);
        return lines;
    };
    const auto without = [](QStringList lines, int i) {
        lines.removeAt(i);
        return lines;
    };
    const QString independent = QStringLiteral("/independent/1301");
    const QString fundamental = QStringLiteral("/fundamental/1301");
    const QString ifis = QStringLiteral("/index.php?id=100&action=tp1&sa=report&bcode=1301");
    const QString rakutenPage = QStringLiteral("/web/market/search/performance.html?ric=1301");

    // A "---" cell where the first cell's end marker carries the unit: no
    // figure, in its place, and the rows after it keep theirs.
    QTest::newRow("profile: no figure in a first cell")
        << 0 << independent << "yahoo/independent-1301.html" << u8("<td align=\"right\">385.24円</td>")
        << "<td align=\"right\">---</td>" << edited(kak, 2, "385.24,357.33", "---,357.33") << QStringList() << "";
    QTest::newRow("profile: a row short of a cell")
        << 0 << independent << "yahoo/independent-1301.html" << u8("<td align=\"right\">90円</td></tr>") << "</tr>"
        << without(kak, 2) << QStringList{u8("単独決算 1株配当: 欄が足りません")} << "yahoo-independent-1301";
    QTest::newRow("profile: a figure in another unit")
        << 0 << "/consolidate/1301" << "yahoo/consolidate-1301.html" << u8("276,550百万円") << u8("27.6兆円")
        << without(kak, 3) << QStringList{u8("連結決算 売上高: 「27.6兆」は数値ではありません")}
        << "yahoo-consolidate-1301";
    QTest::newRow("profile: markup in a period")
        << 0 << independent << "yahoo/independent-1301.html" << u8(">2024年3月期</td>") << u8("><b>2024年3月期</b></td>")
        << without(kak, 2) << QStringList{u8("単独決算 決算期: 値にタグが含まれています")} << "yahoo-independent-1301";
    // The next cell, with the consolidated employees, is not reached for
    // the unit.
    QTest::newRow("profile: employees without 人")
        << 0 << fundamental << "yahoo/fundamental-1301.html" << u8(">672人</td>") << ">672</td>" << without(kak, 1)
        << QStringList{u8("概要 従業員数（単独）: 欄の中に目印が見つかりません 人</td>")} << "yahoo-fundamental-1301";
    QTest::newRow("profile: employees unknown")
        << 0 << fundamental << "yahoo/fundamental-1301.html" << u8(">672人</td>") << ">---</td>"
        << edited(kak, 1, ",672,", ",---,") << QStringList() << "";
    QTest::newRow("profile: a cell left open")
        << 0 << independent << "yahoo/independent-1301.html" << "<td align=\"right\">3.77%</td></tr>"
        << "<td align=\"right\">3.7" << without(kak, 2)
        << QStringList{u8("単独決算 総資産経常利益率: 欄の中に目印が見つかりません </td>")} << "yahoo-independent-1301";
    QTest::newRow("profile: a feature too long for a cell")
        << 0 << fundamental << "yahoo/fundamental-1301.html" << u8("寿司ネタ") << QString(301, QChar(0x9B5A))
        << without(kak, 0) << QStringList{u8("特色: 欄が長すぎます")} << "yahoo-fundamental-1301";
    QTest::newRow("profile: markup in the feature")
        << 0 << fundamental << "yahoo/fundamental-1301.html" << u8("寿司ネタ") << u8("<i>寿司ネタ</i>") << without(kak, 0)
        << QStringList{u8("特色: 値にタグが含まれています")} << "yahoo-fundamental-1301";

    const QString withRate = u8("<td class=\"num\">261,500<br><span class=\"str_s\">(+3.4%)</span></td>");
    QTest::newRow("consensus: a figure without <br>")
        << 1 << ifis << "ifis/consensus-red.html" << withRate << "<td class=\"num\">261,500</td>" << QStringList()
        << QStringList{u8("予想 売上高: 欄の中に目印が見つかりません <br>")} << "ifis-1301";
    QTest::newRow("consensus: no figure without <br>")
        << 1 << ifis << "ifis/consensus-red.html" << withRate << "<td class=\"num\">---</td>"
        << edited(yos, 0, "253000,261500,", "253000,---,") << QStringList() << "";
    QTest::newRow("consensus: a row short of a cell")
        << 1 << ifis << "ifis/consensus-red.html"
        << "<td class=\"num none_right\"><span class=\"str_b\">8,810</span></td>" << "" << QStringList()
        << QStringList{u8("予想 営業利益: 欄が足りません")} << "ifis-1301";
    QTest::newRow("consensus: a row missing")
        << 1 << ifis << "ifis/consensus-red.html" << u8(">経常利益</th>") << u8(">経常利益等</th>") << QStringList()
        << QStringList{u8("予想 経常利益: 行がありません")} << "ifis-1301";
    QTest::newRow("consensus: a period missing")
        << 1 << ifis << "ifis/consensus-red.html" << u8("<th class=\"th_stock_comp\">2025年3月期(会社予想)</th>") << ""
        << QStringList() << QStringList{u8("予想 決算期: 欄が足りません")} << "ifis-1301";
    QTest::newRow("consensus: a figure in another unit")
        << 1 << ifis << "ifis/consensus-red.html" << ">5,900</span>" << u8(">5,900億</span>") << QStringList()
        << QStringList{u8("予想 当期利益: 「5900億」は数値ではありません")} << "ifis-1301";
    QTest::newRow("consensus: a rate that is no number")
        << 1 << ifis << "ifis/consensus-red.html" << "+5.2%<span>" << u8("+5.2倍%<span>") << QStringList()
        << QStringList{u8("予想 修正率: 「+5.2倍」は数値ではありません")} << "ifis-1301";

    QTest::newRow("Rakuten: a figure without <br>")
        << 2 << rakutenPage << "rakuten/performance-1301.html" << "261,500<br>(+3.4%)" << "261,500 (+3.4%)"
        << QStringList() << QStringList{u8("予想 売上高: 欄の中に目印が見つかりません <br>")} << "rakuten-1301";
    QTest::newRow("Rakuten: a period missing")
        << 2 << rakutenPage << "rakuten/performance-1301.html" << u8("<th class=\"th_stock_comp\">2024年3月期</th>")
        << "" << QStringList() << QStringList{u8("予想 決算期: 欄が足りません")} << "rakuten-1301";
    QTest::newRow("Rakuten: markup in a period")
        << 2 << rakutenPage << "rakuten/performance-1301.html" << u8(">2023年3月期</th>") << u8("><b>2023年3月期</b></th>")
        << QStringList() << QStringList{u8("予想 決算期: 値にタグが含まれています")} << "rakuten-1301";
    QTest::newRow("Rakuten: no figure")
        << 2 << rakutenPage << "rakuten/performance-1301.html" << ">7,990<br>" << ">---<br>"
        << edited(rakuten, 0, "7003,7990,", "7003,---,") << QStringList() << "";
}

// A page a changed or broken site serves: each value is read inside its own
// row and cell, and a line that cannot be right is left out of the file and
// named, the company failing with it; no value moves to another column or
// row, and the company's other lines are written as they are.
void TestZaimu::badRows()
{
    QFETCH(int, source);
    QFETCH(QString, target);
    QFETCH(QString, fixtureName);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, refused);
    QFETCH(QString, kept);

    const QString page = QString::fromUtf8(fixture(QStringLiteral("zaimu/") + fixtureName));
    QVERIFY(page.contains(from));
    m_server.serve(target, QString(page).replace(from, to).toUtf8(), "text/html; charset=UTF-8");
    const auto restore = qScopeGuard([this] { serveZaimuSites(m_server); });
    const QString outFile = source == 1 ? QStringLiteral("k.yos") : QStringLiteral("k.kak");
    PlainRun run(source, QStringLiteral("1301"), QStringLiteral("1301"), outFile);
    GetKessanZaimuData();

    QCOMPARE(hostBytes(run.gyoseki(outFile)), lines.isEmpty() ? QByteArray() : Platform::joinLinesCrLf(lines));
    QCOMPARE(run.form.report().items().size(), 1);
    const Outcome::Item &item = run.form.report().items().first();
    QCOMPARE(item.refused, refused);
    QCOMPARE(item.rows, static_cast<int>(lines.size()));
    QCOMPARE(item.result, refused.isEmpty() ? Outcome::Result::Updated : Outcome::Result::Failed);
    if (!refused.isEmpty())
        QCOMPARE(item.reason, u8("不正な行 ") + refused.first());
    const QStringList pages = QDir(run.prefix.stateFolder() + QStringLiteral("/pages")).entryList(QDir::Files);
    QCOMPARE(pages.join(QLatin1Char('|')).section(QLatin1Char('-'), 0, -3), kept);
}

// Asked to stop during the second company, the run ends before the third:
// what was collected stays in the file, and the run does not end as a whole
// one (no sound, no closing text, the program goes on).
// A run that was killed left its part beside the old files: the next run
// keeps it aside under a name of its own, says so, and replaces the files
// only when it has ended.
void TestZaimu::partOfAnInterruptedRunIsKeptAside()
{
    PlainRun run(1, QStringLiteral("1301"), QStringLiteral("1301"), QStringLiteral("k.yos"));
    put(run.gyoseki(QStringLiteral("k.yos")), "old\r\n");
    put(run.gyoseki(QStringLiteral("k.yos.part")), "1301:cut");
    put(run.gyoseki(QStringLiteral("k.yos.part.1")), "older part");
    GetKessanZaimuData();
    QCOMPARE(hostBytes(run.gyoseki(QStringLiteral("k.yos.part.2"))), QByteArray("1301:cut"));
    QCOMPARE(hostBytes(run.gyoseki(QStringLiteral("k.yos.part.1"))), QByteArray("older part"));
    QVERIFY(!QFileInfo::exists(run.gyoseki(QStringLiteral("k.yos.part"))));
    QVERIFY(hostBytes(run.gyoseki(QStringLiteral("k.yos"))).startsWith("1301:"));
    QVERIFY(run.form.promptTexts().contains(u8("前回中断した実行の途中ファイルを c:\\tavrel\\gyoseki\\k.yos.part.2 として残しました。")));
}

void TestZaimu::stopBetweenCompanies()
{
    PlainRun run(1, QStringLiteral("1301"), QStringLiteral("9999"));
    run.form.stopAt = u8("No=3 ");
    const qsizetype asked = m_server.requestedTargets().size();
    GetKessanZaimuData();
    QCOMPARE(codesAsked(m_server, asked), (QStringList{"1301", "1332"}));
    QCOMPARE(run.form.promptTexts().last(), u8("中止しました 2/6　更新 2"));
    QVERIFY(!endedAsRun(run.form.promptTexts()));
    // What was collected before the stop takes the file's place.
    const QList<QByteArray> lines = hostBytes(run.gyoseki(QStringLiteral("k.yos"))).split('\n');
    QVERIFY(!QFileInfo::exists(run.gyoseki(QStringLiteral("k.yos.part"))));
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith("1301:") && lines[1].startsWith("1332:"));
    QCOMPARE(run.ui.beeps, 0);
    QVERIFY(run.shell.sounds.isEmpty());
}

void TestZaimu::filesThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("outFile");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("collected");

    QTest::newRow("output name taken by a folder")
        << "taken.kak" << u8("ファイル c:\\tavrel\\gyoseki\\taken.kak を作成できません。") << QStringList();
    QTest::newRow("error file name taken by a folder")
        << "k.kak" << u8("ファイル c:\\tavrel\\gaiyoerror.txt を作成できません。") << QStringList();
}

// Nothing is collected into a file that cannot take it; the user is told
// which file failed, and the run still ends as a run.
void TestZaimu::filesThatCannotBeWritten()
{
    QFETCH(QString, outFile);
    QFETCH(QString, message);
    QFETCH(QStringList, collected);
    PlainRun run(0, QStringLiteral("1301"), QStringLiteral("9999"), outFile);
    QVERIFY(QDir().mkpath(run.gyoseki(QStringLiteral("taken.kak"))));
    if (outFile == QLatin1String("k.kak"))
        QVERIFY(QDir().mkpath(run.errorFile()));
    const qsizetype asked = m_server.requestedTargets().size();
    GetKessanZaimuData();
    QCOMPARE(run.ui.texts(), QStringList{message});
    QCOMPARE(codesAsked(m_server, asked), collected);
    QVERIFY(endedAsRun({run.form.promptTexts().last()}));
    // What could not be written is a failure of the run, never a success.
    QVERIFY(run.form.report().anyFailed());
    QCOMPARE(run.ui.beeps, 1);
}

QTEST_GUILESS_MAIN(TestZaimu)
#include "tst_zaimu.moc"
