// The company page parsers of the results run: the marker cut, the value
// clean-up and the bounded cut as tables of cases, then each parser against
// its pages on the local server.
#include "ChartDef.h"
#include "FakeForm.h"
#include "RowCheck.h"
#include "Fixtures.h"
#include "ScriptedUi.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "ZaimuFixtures.h"
#include "ZaimuIO.h"

#include <QTemporaryFile>
#include <QtTest>

using namespace ZaimuIO;

namespace {

// Decodes the UTF-8 literals holding Japanese text so they compare equal to what the parsers and
// checks return.
QString u8(const char *s) { return QString::fromUtf8(s); }

// The rows of 1301's non-consolidated table as the tandoku line holds them.
const QStringList kTandoku1301 = {
    "2024年3月,2023年3月,2022年3月",
    "201234,195678,180012",
    "6120,5431,4987",
    "6502,5760,5011",
    "4210,3905,-1234",
    "385.24,357.33,-112.90",
    "120,100,90",
    "4012.55,3701.20,3410.08",
    "10928,10928,10930",
    "150300,141820,133007",
    "60120,55400,51002",
    "5664,5664,5664",
    "55210,---,49870",
    "40.0,39.1,38.3",
    "2.80,2.75,-0.93",
    "7.00,7.05,-2.42",
    "4.33,4.06,3.77",
};

// The consolidated rows as the renketu line holds them: 15 rows, two fewer than the
// non-consolidated table, which is why resultsLineCheck refuses the tandoku rows under the renketu
// kind. The 7203 case reuses these rows unchanged.
const QStringList kRenketu1301 = {
    "2024年3月,2023年3月,2022年3月",
    "276550,260401,254912",
    "8801,7990,7003",
    "9310,8422,7560",
    "6015,5580,5012",
    "550.41,510.60,458.72",
    "120,100,90",
    "5230.10,4820.66,4402.13",
    "201900,190355,180040",
    "78500,72010,66300",
    "5664,5664,5664",
    "70120,66800,---",
    "2.98,2.93,2.78",
    "7.66,7.75,7.56",
    "4.61,4.42,4.20",
};

// Builds a whole results line: the code, the kind with its commas and colon, the rows joined by
// colons, then the fixed tail. For example, code "1301", kind ",tandoku:" and rows {"a","b"} give
// "1301,tandoku:a:b:0,0,0,0". The "tail missing" case depends on that last tail.
QString resultsLine(const QString &code, const char *kind, const QStringList &rows)
{
    return code + QLatin1String(kind) + rows.join(QLatin1Char(':')) + QStringLiteral(":0,0,0,0");
}

} // namespace

// Runs the cut helpers against tables of lines, then each company page parser against the local
// server. A fresh temporary prefix and scripted UI are made for every test function.
class TestZaimuIO : public QObject
{
    Q_OBJECT

private slots:
    // Fails the whole suite if the local sites are not up, since every parser test below fetches
    // from them.
    void initTestCase();
    void init();
    void cleanup();

    void markerCut_data();
    void markerCut();
    void cleanUp_data();
    void cleanUp();
    void boundedCut_data();
    void boundedCut();
    void cursorCopiesSearchTheirOwnRest();
    void resultsLineCheck_data();
    void resultsLineCheck();

    void profileAndResults_data();
    void profileAndResults();
    void missingResultsFolder();
    void periodHeader_data();
    void periodHeader();
    void consensus_data();
    void consensus();
    void rakuten_data();
    void rakuten();

private:
    ZaimuSites m_sites;
    // Binds to the server inside m_sites. It is declared after m_sites so that m_sites is built
    // first; swapping the two declarations would bind to an unconstructed member.
    TestServer &m_server = m_sites.server;
    std::unique_ptr<TempPrefix> m_prefix;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<FakeForm> m_form;

    // The page kept beside the run log, by the name it was kept under
    // without its time; empty when none was kept.
    QString keptPage() const
    {
        // Lists the files under the state folder's pages directory. section('-', 0, -3) drops the
        // last two dash-separated fields, the time the page was kept under, so one kept page
        // yields a name such as "ifis-8001".
        const QStringList kept = QDir(m_prefix->stateFolder() + QStringLiteral("/pages")).entryList(QDir::Files);
        return kept.isEmpty() ? QString() : kept.join(QLatin1Char('|')).section(QLatin1Char('-'), 0, -3);
    }
};

void TestZaimuIO::initTestCase()
{
    QVERIFY(m_sites.isReady());
}

void TestZaimuIO::init()
{
    // The prefix must exist before makeZaimuHome fills it; everything below then works inside that
    // temporary home.
    m_prefix = std::make_unique<TempPrefix>();
    makeZaimuHome(*m_prefix);
    m_ui = std::make_unique<ScriptedUi>();
    m_form = std::make_unique<FakeForm>();
    // The Rakuten page goes through the line file on the text folder's drive.
    m_form->texts[QStringLiteral("TextFolder")] = QStringLiteral("c:\\tavrel\\textdata");
    // Resets the shared parameters so a folder set by an earlier test, such as the missing one in
    // missingResultsFolder, does not leak into the next test.
    Para = ParameterType();
    // Points the results folder at the one the home provides, so the parsers find it unless a test
    // overrides it.
    Para.GyosekiDrive = QStringLiteral("c:\\tavrel\\gyoseki");
}

void TestZaimuIO::cleanup()
{
    // Tears down in the reverse of init's order, so the temporary prefix is the last to go.
    m_form.reset();
    m_ui.reset();
    m_prefix.reset();
}

void TestZaimuIO::markerCut_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("rest");

    // 300 characters sits just inside the search window for the end marker, and 301 just outside
    // it, as the two rows using it show.
    const QString a300(300, QLatin1Char('a'));
    QTest::newRow("first of two") << "" << "[" << "]" << "x[1][2]" << true << "1" << "[2]";
    QTest::newRow("second of two") << "" << "[" << "]" << "[2]" << true << "2" << "";
    QTest::newRow("nothing left") << "" << "[" << "]" << "" << false << "" << "";
    QTest::newRow("after the label") << "L:" << "[" << "]" << "[0]L:[1]" << true << "1" << "";
    QTest::newRow("label missing: cursor stays") << "M:" << "[" << "]" << "L:[1]" << false << "" << "L:[1]";
    // The label "L:" is found and consumed, but no "[" follows, so the cursor is left after the
    // label at "bc" rather than put back.
    QTest::newRow("start missing: label stays consumed") << "L:" << "[" << "]" << "aL:bc" << false << "" << "bc";
    // Through without an end marker: the cursor loses the end marker's
    // length less one from the value's start.
    QTest::newRow("end missing goes through") << "" << "[" << "]]" << "x[123" << true << "" << "23";
    // With a one-character end marker the loss is 1 − 1 = 0, so the rest keeps all of "123".
    QTest::newRow("end missing, end of one character") << "" << "[" << "]" << "x[123" << true << "" << "123";
    // An empty start marker means the value begins right at the cursor and runs to the end marker.
    QTest::newRow("no start marker") << "" << "" << "]" << "ab]c" << true << "ab" << "c";
    QTest::newRow("no start marker and no end") << "" << "" << "]" << "abc" << false << "" << "abc";
    // The end marker lies 300 characters after the start marker, still inside the window, so the
    // 300 characters are returned whole.
    QTest::newRow("end 300 after the start marker") << "" << "[" << "]" << "[" + a300 + "]z" << true << a300 << "z";
    // Here 301 characters come before "]", so the cut fails. The cursor is then put back to before
    // the label, not left after it as in the start-missing row.
    QTest::newRow("end beyond the window: cursor restored")
        << "L" << "[" << "]" << "zL[" + a300 + "a]" << false << "" << "zL[" + a300 + "a]";
    // The window is counted from the start marker's own position, so a start
    // marker far into the cursor widens it.
    QTest::newRow("window counts from the start marker's position")
        << "" << "[" << "]" << QString(200, QLatin1Char('x')) + "[" + a300 + "]z" << true << a300 << "z";
}

void TestZaimuIO::markerCut()
{
    QFETCH(QString, label);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, line);
    QFETCH(bool, found);
    QFETCH(QString, value);
    QFETCH(QString, rest);

    // before starts empty. Every row expects the cut to fill it with the line as it was before the
    // cut, whatever the outcome.
    Cursor cursor(line);
    Cursor before;
    // Seeded with a value so the test shows temp is overwritten, and cleared to empty when the cut
    // fails.
    QString temp = QStringLiteral("old");
    QCOMPARE(GetDataStr(label, start, temp, end, cursor, before), found);
    QCOMPARE(temp, value);
    QCOMPARE(cursor.toString(), rest);
    QCOMPARE(before.toString(), line);
}

void TestZaimuIO::cleanUp_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("cleaned");

    QTest::newRow("millions of yen") << u8("1,234百万円") << "1234";
    QTest::newRow("period") << u8("2024年3月期") << u8("2024年3月");
    QTest::newRow("thousands of shares") << u8("1,000千株") << "1000";
    QTest::newRow("per cent") << "12.5%" << "12.5";
    QTest::newRow("negative in blue") << "<span class=\"str_blue\">-12</span>" << "-12";
    // Only the first closing span is removed, so the second "</span>" stays in the value.
    QTest::newRow("only the first span goes")
        << "<span class=\"str_blue\">1</span></span>" << "1</span>";
    // As in the next row, any value containing "---" comes out as just "---", whatever surrounds
    // it.
    QTest::newRow("unknown value") << u8("△---円") << "---";
    QTest::newRow("unknown before the shares go") << u8("5千株---") << "---";
    // Only the line feed is removed; the carriage return survives. The results line check later
    // accepts such a value.
    QTest::newRow("carriage return stays") << "a\r\nb" << "a\rb";
    QTest::newRow("tabs, line feeds and breaks") << "\t1\t2<br>\n3" << "123";
    // Commas are removed before breaks are, so "<b,r>" first becomes "<br>" and is then removed in
    // turn.
    QTest::newRow("commas before breaks") << "<b,r>x" << "x";
    // Each unit word and the percent sign are removed once, not globally: "期期円円%%" keeps one of
    // each.
    QTest::newRow("first of each unit only") << u8("期期円円%%") << u8("期円%");
    QTest::newRow("blanks and other words stay") << u8(" 100 株 ") << u8(" 100 株 ");
}

void TestZaimuIO::cleanUp()
{
    QFETCH(QString, value);
    QFETCH(QString, cleaned);
    QCOMPARE(delTabStr(value), cleaned);
}

void TestZaimuIO::boundedCut_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("rest");

    // ExtractStrData returns the cleaned text between the markers when it is at most 15
    // characters, and advances the cursor past the end marker.
    QTest::newRow("short value") << "<th>" << "</th>" << u8("<th>2024/05/10 発表</th>rest") << u8("2024/05/10 発表")
                                 << "rest";
    QTest::newRow("15 characters") << "<th>" << "</th>" << "<th>123456789012345</th>r" << "123456789012345"
                                   << "r";
    // At 16 characters the value is refused and the cursor is not moved.
    QTest::newRow("16 characters: nothing, cursor stays")
        << "<th>" << "</th>" << "<th>1234567890123456</th>r" << "" << "<th>1234567890123456</th>r";
    // The raw text is 17 characters, but with its four commas removed it is 13, so the length
    // guard applies to the cleaned value.
    QTest::newRow("counted after the clean-up") << "<th>" << "</th>" << "<th>1,234,567,890,123</th>r"
                                                << "1234567890123" << "r";
    // The failures in this row and the two below all return empty and leave the cursor where it
    // was.
    QTest::newRow("end missing") << "<th>" << "</th>" << "<th>1" << "" << "<th>1";
    QTest::newRow("end only before the start") << "<th>" << "</th>" << "</th><th>1" << "" << "</th><th>1";
    QTest::newRow("empty marker") << "" << "</th>" << "<th>1</th>" << "" << "<th>1</th>";
}

void TestZaimuIO::boundedCut()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, line);
    QFETCH(QString, value);
    QFETCH(QString, rest);
    Cursor cursor(line);
    QCOMPARE(ExtractStrData(start, end, cursor), value);
    QCOMPARE(cursor.toString(), rest);
}

void TestZaimuIO::periodHeader_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("value");

    // A year ending in December: the period would be 16 characters with its
    // column's word, and is kept.
    QTest::newRow("December, consensus") << u8("<th>2024年12月期(コンセンサス)</th>") << u8("2024年12月");
    QTest::newRow("October, company forecast") << u8("<th>2024年10月期(会社予想)</th>") << u8("2024年10月");
    QTest::newRow("March, consensus") << u8("<th>2025年3月期(コンセンサス)</th>") << u8("2025年3月");
    QTest::newRow("no column word") << u8("<th>2023年3月期</th>") << u8("2023年3月");
    // Any other long text is still refused by the guard.
    QTest::newRow("too long otherwise") << u8("<th>2024年12月期(アナリスト予想)</th>") << QString();
}

// ExtractPeriodHeader keeps a period whose column word pushes it past the plain guard. For
// example, "2024年12月期(コンセンサス)" is 16 characters once "期" is removed, yet "2024年12月" comes back.
void TestZaimuIO::periodHeader()
{
    QFETCH(QString, line);
    QFETCH(QString, value);
    Cursor cursor(line);
    QCOMPARE(ExtractPeriodHeader(QStringLiteral("<th>"), QStringLiteral("</th>"), cursor), value);
    // The plain cut keeps its guard as it was.
    Cursor plain(line);
    // Only the rows with a December period are over the plain cut's 15-character limit; the others
    // would pass it anyway, so they are not checked here.
    if (line.contains(u8("12月期(")))
        QCOMPARE(ExtractStrData(QStringLiteral("<th>"), QStringLiteral("</th>"), plain), QString());
}

// Copies of a cursor share their page and what it remembers of it: a cursor
// put back to an earlier place (a failed cut) still finds what lies between,
// and one further on never finds what lies behind it.
void TestZaimuIO::cursorCopiesSearchTheirOwnRest()
{
    // Positions in "a]b[c]d]": "]" at 1, 5 and 7, "[" at 3. Results from indexOf are relative to
    // each cursor's own place.
    Cursor start(QStringLiteral("a]b[c]d]"));
    Cursor later = start;
    // later now starts at "b", so its first "]" is absolute position 5, which is relative 3.
    later.skip(2);
    QCOMPARE(later.indexOf(QStringLiteral("]")), 3);
    QCOMPARE(start.indexOf(QStringLiteral("]")), 1);
    // Searching on start in between does not change what later finds.
    QCOMPARE(later.indexOf(QStringLiteral("]")), 3);
    // Searching from relative 4 (absolute 6) finds the final "]" at absolute 7, which is relative
    // 5.
    QCOMPARE(later.indexOf(QStringLiteral("]"), 4), 5);
    later.skip(6);
    // After skipping all six remaining characters, nothing is left to find.
    QCOMPARE(later.indexOf(QStringLiteral("]")), -1);
    QCOMPARE(start.indexOf(QStringLiteral("]"), 2), 5);
    // An empty needle is reported as not found, not as a match at 0.
    QCOMPARE(start.indexOf(QString()), -1);
    // Skipping past the end of an empty cursor leaves it empty.
    later.skip(5);
    QVERIFY(later.isEmpty());
}

void TestZaimuIO::resultsLineCheck_data()
{
    using K = RowCheck::ResultsLine;
    QTest::addColumn<K>("kind");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("why"); // empty: the file takes it

    const QString gaiyo = u8("1301,gaiyo:水産・農林業,東証プライム,1949年5月14日,100,672,2718,41.2,7451");
    // Built from the same row tables the parser test expects, so the check and the parser agree on
    // the shape of a line.
    const QString tandoku = resultsLine("1301", ",tandoku:", kTandoku1301);
    const QString renketu = resultsLine("1301", ",renketu:", kRenketu1301);
    const QString consensus = u8("1301:2023年3月,2024年3月,--,2025年3月:253000,261500,--,268300:7003,7990,8400,8810:"
                                 "7560,8422,8900,9215:5012,5580,5900,6120:2024/05/10:+5.2:1");
    // Keeps the code and the five columns before the date, rate and kind, which is the shape of a
    // Rakuten line.
    const QString rakuten = consensus.section(QLatin1Char(':'), 0, 5);
    // Takes the line by value, so replacing text never alters the shared base lines used by other
    // rows.
    auto with = [](QString line, const QString &from, const QString &to) { return line.replace(from, to); };

    QTest::newRow("feature") << K::Tokushoku << u8("1301,tokushoku:水産品の調達・加工") << "";
    // A CR LF page leaves a carriage return in a value: the writer drops it.
    QTest::newRow("feature over two lines") << K::Tokushoku << u8("1301,tokushoku:強み、\r電動化") << "";
    QTest::newRow("markup in the feature")
        << K::Tokushoku << u8("1301,tokushoku:強み<a href=x>") << u8("特色: 値にタグが含まれています");
    QTest::newRow("control character") << K::Tokushoku << u8("1301,tokushoku:強み\x01") << u8("特色: 値に制御文字が含まれています");
    QTest::newRow("another company's line") << K::Tokushoku << u8("1332,tokushoku:強み")
                                           << u8("特色: 行が 1301,tokushoku: で始まっていません");
    QTest::newRow("profile") << K::Gaiyo << gaiyo << "";
    // The row still holds eight values ("100,,---,41.2"), so an empty figure and "---" are both
    // accepted.
    QTest::newRow("profile without figures") << K::Gaiyo << with(gaiyo, "672,2718", ",---") << "";
    QTest::newRow("employees with their unit")
        << K::Gaiyo << with(gaiyo, "672", u8("672人")) << u8("概要 従業員数（単独）: 「672人」は数値ではありません");
    // Removing ",41.2" leaves 7 of the 8 profile values.
    QTest::newRow("a profile value short") << K::Gaiyo << with(gaiyo, ",41.2", "") << u8("概要: 値の数が7です（8のはず）");
    QTest::newRow("results") << K::Tandoku << tandoku << "";
    QTest::newRow("consolidated results") << K::Renketu << renketu << "";
    // An emptied row, as the CR LF page produces for row 13, is accepted; only the count of values
    // in a non-empty row is checked.
    QTest::newRow("a row the page lacks") << K::Tandoku << with(tandoku, "40.0,39.1,38.3", "") << "";
    QTest::newRow("no figures in a row") << K::Tandoku << with(tandoku, "40.0,39.1,38.3", "--,,---") << "";
    QTest::newRow("periods are names") << K::Renketu << with(renketu, u8("2024年3月,"), u8("2024年3月 (変則),")) << "";
    QTest::newRow("a row short of a value")
        << K::Tandoku << with(tandoku, "120,100,90", "120,100") << u8("単独決算 1株配当: 値の数が2です（3のはず）");
    QTest::newRow("a figure with its unit") << K::Renketu << with(renketu, "276550", u8("276550億"))
                                            << u8("連結決算 売上高: 「276550億」は数値ではありません");
    QTest::newRow("markup in a period") << K::Tandoku << with(tandoku, u8("2023年3月"), u8("<b>2023年3月"))
                                        << u8("単独決算 決算期: 値にタグが含まれています");
    // The consolidated line has two rows less than the non-consolidated one.
    QTest::newRow("rows of the other table")
        << K::Renketu << with(tandoku, ",tandoku:", ",renketu:") << u8("連結決算: 行の数が17です（15のはず）");
    QTest::newRow("tail missing") << K::Tandoku << with(tandoku, ":0,0,0,0", ":0,0,0")
                                  << u8("単独決算: 末尾が 0,0,0,0 ではありません");
    QTest::newRow("forecast") << K::Consensus << consensus << "";
    QTest::newRow("Rakuten forecast") << K::Rakuten << rakuten << "";
    QTest::newRow("blank columns") << K::Rakuten << with(rakuten, "7003,7990,8400,8810", ",,,") << "";
    // Split on colons, the consensus line has 8 columns after the code; a Rakuten line has 5.
    QTest::newRow("Rakuten line with the consensus tail")
        << K::Rakuten << consensus << u8("予想: 欄の数が8です（5のはず）");
    QTest::newRow("a forecast row short") << K::Consensus << with(consensus, "7560,8422,8900,9215", "7560,8422,8900")
                                          << u8("予想 経常利益: 値の数が3です（4のはず）");
    QTest::newRow("markup in a figure") << K::Consensus << with(consensus, "5900", "5900</span>")
                                        << u8("予想 当期利益: 値にタグが含まれています");
    QTest::newRow("rate not a number") << K::Consensus << with(consensus, "+5.2", u8("+5.2倍"))
                                       << u8("予想 修正率: 「+5.2倍」は数値ではありません");
    QTest::newRow("date with letters") << K::Consensus << with(consensus, "2024/05/10", "2024/05/1x")
                                       << u8("予想 発表日: 「2024/05/1x」は日付ではありません");
    // What a reason shows of a value is short, and holds no markup.
    QTest::newRow("date with markup") << K::Consensus << with(consensus, "2024/05/10", "<b>2024/05/10</b> 発表の予想")
                                      << u8("予想 発表日: 「?b?2024/05/10?/b? 発表…」は日付ではありません");
    // Only the trailing ":1" matches here, so just the kind changes, to 3.
    QTest::newRow("unknown kind") << K::Consensus << with(consensus, ":1", ":3")
                                  << u8("予想 種別: 「3」は 0, 1, 2 のどれでもありません");
}

// A line goes into a results file only as its kind has it: Tavrel reads
// each value by its place.
void TestZaimuIO::resultsLineCheck()
{
    QFETCH(RowCheck::ResultsLine, kind);
    QFETCH(QString, line);
    QFETCH(QString, why);
    // The code passed is always 1301, which is why the 1332 line is refused for not starting with
    // it.
    QCOMPARE(RowCheck::resultsLine(kind, QStringLiteral("1301"), line), why);
}

void TestZaimuIO::profileAndResults_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QStringList>("lines"); // tokushoku, gaiyo, tandoku, renketu when complete
    QTest::addColumn<QString>("kept");      // the page kept for the run log: it lacks its marker

    // Row 13 is the one emptied, the same row "a row the page lacks" empties in the check above.
    QStringList tandoku7203 = kTandoku1301;
    tandoku7203[13].clear();
    QTest::newRow("complete")
        << "1301" << ""
        << QStringList{u8("1301,tokushoku:水産品の調達・加工が柱。寿司ネタなど冷凍食品に強み、海外にも加工拠点"),
                       u8("1301,gaiyo:水産・農林業,東証プライム,1949年5月14日,100,672,2718,41.2,7451"),
                       resultsLine("1301", ",tandoku:", kTandoku1301), resultsLine("1301", ",renketu:", kRenketu1301)}
        << "";
    // Written with CR LF, the feature spans two lines: the carriage return
    // stays in the value. The equity ratio row is missing: its place stays
    // empty.
    QTest::newRow("CR LF page without the equity ratio")
        << "7203" << ""
        << QStringList{u8("7203,tokushoku:世界首位級の自動車メーカー。ハイブリッド車に強み、\r電動化と金融事業も展開"),
                       u8("7203,gaiyo:輸送用機器,東証プライム,1949年5月16日,100,70056,380793,40.5,8954"),
                       resultsLine("7203", ",tandoku:", tandoku7203), resultsLine("7203", ",renketu:", kRenketu1301)}
        << "";
    // A missing marker keeps the page for the run log; a page that breaks off does not.
    QTest::newRow("profile marker missing")
        << "1332" << u8("not Exist 会社概要(1332)") << QStringList() << "yahoo-fundamental-1332";
    QTest::newRow("profile page broken off") << "6501" << u8("not get line data 会社概要(6501)") << QStringList() << "";
    QTest::newRow("non-consolidated page broken off")
        << "4063" << u8("not get line data 単独決算データ(4063)") << QStringList() << "";
    QTest::newRow("consolidated page broken off")
        << "4502" << u8("not get line data 連結決算(4502)") << QStringList() << "";
    // When a table is missing, only "Error" is reported, and the page is kept under the name of
    // the table that was looked for.
    QTest::newRow("no consolidated table") << "8001" << "Error" << QStringList() << "yahoo-consolidate-8001";
    QTest::newRow("no non-consolidated table") << "9984" << "Error" << QStringList() << "yahoo-independent-9984";
}

void TestZaimuIO::profileAndResults()
{
    QFETCH(QString, code);
    QFETCH(QString, error);
    QFETCH(QStringList, lines);
    QFETCH(QString, kept);
    QString Tokushoku, Gaiyo, Tandoku, Renketu, ErrMsg;
    // Fills the four line kinds plus the error message from the company's pages in one call.
    DLZaimuDataFromYahoo(code, Tokushoku, Gaiyo, Tandoku, Renketu, ErrMsg);
    QCOMPARE(ErrMsg, error);
    // The lines are compared only on success; on failure their contents are not part of the
    // contract.
    if (error.isEmpty())
        QCOMPARE((QStringList{Tokushoku, Gaiyo, Tandoku, Renketu}), lines);
    QCOMPARE(keptPage(), kept);
    // None of these cases shows a box. Failures travel only in ErrMsg and the kept page.
    QVERIFY2(m_ui->shown.isEmpty(), qPrintable(m_ui->texts().join(QLatin1Char('|'))));
}

// The box comes once for a whole run (a run over the stock list would ask
// thousands of times); outside a run every call tells it.
void TestZaimuIO::missingResultsFolder()
{
    Para.GyosekiDrive = QStringLiteral("c:\\tavrel\\nowhere");
    // Records the current hit count so the test can show that a missing folder stops the call
    // before any request is made.
    const int hits = m_server.hits(QStringLiteral("/fundamental/1301"));
    QString Tokushoku, Gaiyo, Tandoku, Renketu, ErrMsg;
    {
        // One FolderNoticeOnce spans three calls; each call still fails with "Error", but only one
        // box appears.
        FolderNoticeOnce run;
        for (int i = 0; i < 3; ++i) {
            DLZaimuDataFromYahoo(QStringLiteral("1301"), Tokushoku, Gaiyo, Tandoku, Renketu, ErrMsg);
            QCOMPARE(ErrMsg, QStringLiteral("Error"));
        }
    }
    QCOMPARE(m_ui->texts(), QStringList{u8("企業・財務データ・フォルダーが見つかりません。")
                                        + m_prefix->shownOnC(QStringLiteral("c:\\tavrel\\nowhere"), QStringLiteral("tavrel/nowhere"))});
    // The one box is shown as an error.
    QCOMPARE(m_ui->shown.first().icon, Platform::MsgIcon::Error);
    QCOMPARE(m_server.hits(QStringLiteral("/fundamental/1301")), hits);

    m_ui->clear();
    {
        FolderNoticeOnce nextRun;
        // A new run scope shows the box again. The two calls after it are outside any scope, so
        // each shows its own, for 3 in all.
        DLZaimuDataFromYahoo(QStringLiteral("1301"), Tokushoku, Gaiyo, Tandoku, Renketu, ErrMsg);
    }
    DLZaimuDataFromYahoo(QStringLiteral("1301"), Tokushoku, Gaiyo, Tandoku, Renketu, ErrMsg);
    DLZaimuDataFromYahoo(QStringLiteral("1301"), Tokushoku, Gaiyo, Tandoku, Renketu, ErrMsg);
    QCOMPARE(m_ui->shown.size(), 3);

    // The settings without a results folder mean c:\tavrel\gyoseki.
    Para.GyosekiDrive = QString();
    DLZaimuDataFromYahoo(QStringLiteral("1301"), Tokushoku, Gaiyo, Tandoku, Renketu, ErrMsg);
    // An empty ErrMsg shows that the default folder exists in the home and the fetch went through.
    QCOMPARE(ErrMsg, QString());
}

void TestZaimuIO::consensus_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("kept");

    const QString figures = QStringLiteral("253000,261500,270000,268300:7003,7990,8400,8810:7560,8422,8900,9215:"
                                           "5012,5580,5900,6120");
    const QString periods = u8("2023年3月,2024年3月,2025年3月,2025年3月");
    // The line holds the code, periods, sales, two profit rows, net profit, the announcement date,
    // the revision rate and the kind.
    QTest::newRow("company forecast, red revision")
        << "1301" << "1301:" + periods + ":" + figures + ":2024/05/10:+5.2:1" << "";
    QTest::newRow("green revision") << "1332" << "1332:" + periods + ":" + figures + ":2024/05/10:-3.1:1" << "";
    // Without a company forecast, the third column is "--", the date and rate are empty, and the
    // kind is 2.
    QTest::newRow("no company forecast, a consensus")
        << "4063"
        << u8("4063:2023年3月,2024年3月,--,2025年3月:253000,261500,--,268300:7003,7990,8400,8810:"
              "7560,8422,8900,9215:5012,5580,5900,6120:::2")
        << "";
    // A date cell too long for the bounded cut leaves the date empty, and the kind drops to 0.
    QTest::newRow("forecast date cell too long") << "7203" << "7203:" + periods + ":" + figures + "::+5.2:0" << "";
    // All three of these failures clear the line; only the missing corner cell keeps the page.
    QTest::newRow("no sales in the first three columns") << "6501" << "" << "";
    QTest::newRow("no corner cell") << "8001" << "" << "ifis-8001";
    QTest::newRow("no page") << "9999" << "" << "";
}

void TestZaimuIO::consensus()
{
    QFETCH(QString, code);
    QFETCH(QString, line);
    QFETCH(QString, kept);
    // Seeded so the test shows a failing fetch clears the output rather than leaving it as it was.
    QString getData = QStringLiteral("old");
    DLYosoDataFromYahoo(code, getData);
    QCOMPARE(getData, line);
    QCOMPARE(keptPage(), kept);
    QVERIFY2(m_ui->shown.isEmpty(), qPrintable(m_ui->texts().join(QLatin1Char('|'))));
}

void TestZaimuIO::rakuten_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("kept");

    // The header cells have no length limit here.
    QTest::newRow("complete")
        << "1301"
        << u8("1301:2023年3月,2024年3月,2025年3月,2025年3月 アナリスト予想:253000,261500,270000,268300:"
              "7003,7990,8400,8810:7560,8422,8900,9215:5012,5580,5900,6120")
        << QStringList() << "";
    QTest::newRow("first two sales columns zero") << "1332" << "" << QStringList() << "";
    QTest::newRow("no corner cell") << "4063" << "" << QStringList() << "rakuten-4063";
    // An empty answer: the fetch itself says so.
    QTest::newRow("empty page") << "8001" << "" << QStringList{u8("データ取得エラー")} << "";
}

void TestZaimuIO::rakuten()
{
    QFETCH(QString, code);
    QFETCH(QString, line);
    QFETCH(QStringList, shown);
    QFETCH(QString, kept);
    QString getData = QStringLiteral("old");
    DLKessanDataFromRakuten(code, getData);
    QCOMPARE(getData, line);
    // Only the empty page shows a box: the fetch's own error message.
    QCOMPARE(m_ui->texts(), shown);
    QCOMPARE(keptPage(), kept);
    // The default line file holds the page in Shift-JIS.
    const QByteArray lineFile = hostBytes(m_prefix->onC(QStringLiteral("tavrel/line.txt")));
    // The line file is checked only when a line was produced, since a failed fetch need not leave
    // one.
    if (!line.isEmpty())
        QVERIFY(lineFile.contains(Platform::toAnsi(u8("アナリスト予想"))));
}

// Runs without widgets; every box goes through the scripted UI instead of a real window.
QTEST_GUILESS_MAIN(TestZaimuIO)
#include "tst_zaimuio.moc"
