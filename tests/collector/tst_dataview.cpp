// What the data page is given to draw: a file's rows laid on the sessions
// of its market, with the audit's marks on the right days, the file's last
// rows as written, and the list of files the page offers.
#include "DataView.h"
#include "Fixtures.h"
#include "TempPrefix.h"

#include <QDir>
#include <QtTest>

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

const QDate kToday(2025, 1, 16); // a Thursday

QString yymmdd(const QDate &d) { return d.toString(QStringLiteral("yyMMdd")); }

// The slot of `date` on the axis, or -1.
int slotOf(const DataView::Series &s, const QDate &date)
{
    for (int i = 0; i < s.axis.size(); ++i)
        if (s.axis[i].date == date)
            return i;
    return -1;
}

QStringList dates(const DataView::Series &s)
{
    QStringList out;
    for (const DataView::Slot &slot : s.axis)
        out << yymmdd(slot.date) + (slot.bar < 0 ? (slot.gap ? QStringLiteral("-gap") : QStringLiteral("-none")) : QString());
    return out;
}

} // namespace

class TestDataView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shapes_data();
    void shapes();
    void marksLandOnTheirSessions();
    void shortRunsOfUnknownHolidaysAreNoGaps();
    void seriesMatchesALongFile();
    void unreadableFile_data();
    void unreadableFile();
    void choices();

private:
    // Writes a text data file named `name` with `rows` into the test's
    // folder on drive C and returns its Windows path.
    QString write(const QString &name, const QStringList &rows);
    DataView::Series load(const QString &name, const QStringList &rows, Audit::Days days = Audit::Days::Tokyo)
    {
        return DataView::load(write(name, rows), days, kToday);
    }

    std::unique_ptr<TempPrefix> m_prefix;
};

void TestDataView::initTestCase()
{
    m_prefix = std::make_unique<TempPrefix>();
    QVERIFY(m_prefix->isValid());
    QVERIFY(QDir().mkpath(m_prefix->onC(QStringLiteral("tavrel/textdata"))));
    QVERIFY(QDir().mkpath(m_prefix->onC(QStringLiteral("tavrel/usa"))));
    QVERIFY(Audit::loadClosures());
}

QString TestDataView::write(const QString &name, const QStringList &rows)
{
    put(m_prefix->onC(QStringLiteral("tavrel/textdata/") + name), fileBytes(withHeader(name, rows)));
    return QStringLiteral("c:\\tavrel\\textdata\\") + name;
}

// The shapes Tavrel's files take: what the chart draws of each, and the
// table's newest row.
void TestDataView::shapes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("bars");
    QTest::addColumn<bool>("candles");
    QTest::addColumn<bool>("volumes");
    QTest::addColumn<double>("lastClose");
    QTest::addColumn<QStringList>("newestFields");
    QTest::addColumn<QString>("summary");

    QTest::newRow("with volume")
        << u8("マザーズ指数.csv") << QStringList{"250114,640,650.1,638,648.9,131200", "250115,648,655,645,652.5,98000"}
        << 2 << true << true << 652.5 << QStringList{"250115", "648", "655", "645", "652.5", "98000"}
        << u8("最新日 250115・行 2・欠損なし");
    QTest::newRow("without volume")
        << u8("日経ボラ.csv") << QStringList{"250114,20.1,21.5,19.8,20.6", "250115,20.6,22,20.2,21.9"} << 2 << true
        << false << 21.9 << QStringList{"250115", "20.6", "22", "20.2", "21.9"} << u8("最新日 250115・行 2・欠損なし");
    QTest::newRow("empty volume field")
        << u8("日経ボラ.csv") << QStringList{"250115,20.6,22,20.2,21.9,"} << 1 << true << false << 21.9
        << QStringList{"250115", "20.6", "22", "20.2", "21.9", ""} << u8("最新日 250115・行 1・欠損なし");
    QTest::newRow("futures with Tavrel's further columns")
        << u8("日経先物.csv") << QStringList{"250114,38500,38700,38300,38450,41000,5,7", "250115,38450,38900,38400,38880,39000,6,8"}
        << 2 << true << true << 38880.0 << QStringList{"250115", "38450", "38900", "38400", "38880", "39000", "6", "8"}
        << u8("最新日 250115・行 2・欠損なし");
    QTest::newRow("a fund: one price in all four")
        << u8("公益株式.csv") << QStringList{"250114,10512,10512,10512,10512", "250115,10530,10530,10530,10530"} << 2
        << false << false << 10530.0 << QStringList{"250115", "10530", "10530", "10530", "10530"}
        << u8("最新日 250115・行 2・欠損なし");
    QTest::newRow("closes alone")
        << u8("その他.csv") << QStringList{"250114,101.5", "250115,102"} << 2 << false << false << 102.0
        << QStringList{"250115", "102"} << u8("最新日 250115・行 2・欠損なし・不正な行 2");
    QTest::newRow("one row") << u8("マザーズ指数.csv") << QStringList{"250115,648,655,645,652.5,98000"} << 1 << true
                             << true << 652.5 << QStringList{"250115", "648", "655", "645", "652.5", "98000"}
                             << u8("最新日 250115・行 1・欠損なし");
    QTest::newRow("headers only") << u8("マザーズ指数.csv") << QStringList{} << 0 << false << false << 0.0
                                  << QStringList{} << u8("最新日 なし・行 0・欠損なし");
    // A damaged row is drawn as far as it can be and named; the row after it
    // still stands on its day.
    QTest::newRow("a damaged row")
        << u8("マザーズ指数.csv") << QStringList{"250114,640,6x0,638,648.9,131200", "250115,648,655,645,652.5,98000"} << 2
        << true << true << 652.5 << QStringList{"250115", "648", "655", "645", "652.5", "98000"}
        << u8("最新日 250115・行 2・欠損なし・不正な行 1");
    QTest::newRow("a row without a date")
        << u8("マザーズ指数.csv") << QStringList{"250115,648,655,645,652.5,98000", "2501xx,1,2,1,2,3"} << 1 << true
        << true << 652.5 << QStringList{"2501xx", "1", "2", "1", "2", "3"}
        << u8("最新日 250115・行 2・欠損なし・不正な行 1・日付の読めない行 1");
}

void TestDataView::shapes()
{
    QFETCH(QString, name);
    QFETCH(QStringList, rows);
    const DataView::Series s = load(name, rows);
    QVERIFY(s.audit.readable);
    QTEST(int(s.bars.size()), "bars");
    QTEST(s.candles, "candles");
    QTEST(s.volumes, "volumes");
    QTEST(DataView::summary(s), "summary");
    if (!s.bars.isEmpty())
        QTEST(s.bars.last().close, "lastClose");
    QFETCH(QStringList, newestFields);
    QCOMPARE(s.last.isEmpty() ? QStringList{} : s.last.first().fields, newestFields);
    QCOMPARE(s.last.size(), rows.size());
    // Every drawn row sits on its own day of the axis.
    for (int b = 0; b < s.bars.size(); ++b)
        QCOMPARE(s.axis[slotOf(s, s.bars[b].date)].bar, b);
}

// A gap, a refused row and a large move, each on its own session; a
// holiday and the weekend are no slots at all.
void TestDataView::marksLandOnTheirSessions()
{
    const DataView::Series s = load(u8("マザーズ指数.csv"),
                                    {"241227,640,650,630,645,1000", "241230,645,655,640,650,1000",
                                     // 6 and 7 January missing
                                     "250108,650,660,645,655,1000", "250109,655,665,650,660,1000",
                                     "250110,660,650,670,665,1000", // high below low
                                     "250114,665,980,660,965,1000", // +45 % on the 10th's close
                                     "250115,960,970,950,955,1000"});
    QCOMPARE(dates(s), (QStringList{"241227", "241230", "250106-gap", "250107-gap", "250108", "250109", "250110",
                                    "250114", "250115"}));
    const auto markOf = [&](int y, int m, int d) { return s.axis[slotOf(s, QDate(y, m, d))]; };
    QCOMPARE(markOf(2025, 1, 10).mark, DataView::Mark::Refused);
    QCOMPARE(markOf(2025, 1, 10).reason, u8("高値が安値より低い"));
    QCOMPARE(markOf(2025, 1, 14).mark, DataView::Mark::Move);
    QCOMPARE(markOf(2025, 1, 14).reason, u8("前日比 +45%: 確認してください"));
    for (const QDate &d : {QDate(2024, 12, 27), QDate(2025, 1, 8), QDate(2025, 1, 15)})
        QCOMPARE(markOf(d.year(), d.month(), d.day()).mark, DataView::Mark::None);
    QCOMPARE(s.moves, 1);
    QCOMPARE(DataView::summary(s), u8("最新日 250115・行 7・欠損 2 営業日 (直近 250 営業日)・不正な行 1・要確認 1"));
    // The table names the same rows, newest first.
    QCOMPARE(s.last[1].mark, DataView::Mark::Move);
    QCOMPARE(s.last[2].mark, DataView::Mark::Refused);
    QCOMPARE(s.last[2].fields.first(), QStringLiteral("250110"));
    // The tool tips say so.
    QVERIFY(DataView::describe(s, slotOf(s, QDate(2025, 1, 6))).contains(u8("欠損")));
    QCOMPARE(DataView::describe(s, slotOf(s, QDate(2025, 1, 10))),
             u8("2025/01/10\n始値 660\n高値 650\n安値 670\n終値 665\n出来高 1000\n不正な行: 高値が安値より低い"));
}

// Where the market's holidays are not known, one or two missing weekdays
// may be a holiday: they are empty slots but no gap; three are a gap. Two
// rows of one day and rows out of order are drawn on their days.
void TestDataView::shortRunsOfUnknownHolidaysAreNoGaps()
{
    const DataView::Series s = load(QStringLiteral("USD_JPY.csv"),
                                    {"241227,157,158,156,157.5", "250102,157,158,156,157.6",
                                     "241231,157,158,156,157.4", // out of order
                                     "250109,157,158,156,157.7", "250110,157,158,156,157.8",
                                     "250110,157,158,156,157.9"},
                                    Audit::Days::Weekdays);
    QCOMPARE(dates(s), (QStringList{"241227", "241230-none", "241231", "250101-none", "250102", "250103-gap",
                                    "250106-gap", "250107-gap", "250108-gap", "250109", "250110"}));
    // The later of the two rows of the 10th is drawn, and both are named.
    QCOMPARE(s.bars.last().close, 157.9);
    QCOMPARE(s.axis.last().mark, DataView::Mark::Refused);
    QCOMPARE(s.axis.last().reason, u8("同じ日付の行が 2 行あります"));
    QCOMPARE(s.last[0].mark, DataView::Mark::Refused);
    QCOMPARE(s.last[1].mark, DataView::Mark::Refused);
}

// A file of 10,000 sessions: every row on its session in order, the table
// its last 30 rows, no gaps.
void TestDataView::seriesMatchesALongFile()
{
    QStringList rows;
    QList<QDate> days;
    for (QDate d = kToday.addDays(-1); days.size() < 10000; d = d.addDays(-1)) {
        if (Audit::isSession(Audit::Days::NewYork, d))
            days.prepend(d);
    }
    for (int i = 0; i < days.size(); ++i) {
        const double close = 100 + (i % 20);
        rows << yymmdd(days[i]) + QStringLiteral(",%1,%2,%3,%4,%5")
                                      .arg(close - 1)
                                      .arg(close + 2)
                                      .arg(close - 2)
                                      .arg(close)
                                      .arg(1000 + i);
    }
    put(m_prefix->onC(QStringLiteral("tavrel/usa/LONG.csv")), fileBytes(withHeader(QStringLiteral("LONG.csv"), rows)));
    const DataView::Series s = DataView::load(QStringLiteral("c:\\tavrel\\usa\\LONG.csv"), Audit::Days::NewYork, kToday);
    QVERIFY(s.audit.whole);
    QCOMPARE(s.bars.size(), 10000);
    QCOMPARE(s.axis.size(), 10000);
    for (int i = 0; i < days.size(); ++i) {
        QCOMPARE(s.axis[i].date, days[i]);
        QCOMPARE(s.axis[i].bar, i);
        QCOMPARE(s.bars[i].close, 100.0 + (i % 20));
        QCOMPARE(*s.bars[i].volume, 1000.0 + i);
    }
    QCOMPARE(s.last.size(), DataView::kLastRows);
    QCOMPARE(s.last.first().fields.first(), yymmdd(days.last()));
    QCOMPARE(s.last.last().fields.first(), yymmdd(days[days.size() - DataView::kLastRows]));
    // The drop every 20 sessions (119 to 100) is within 30 %.
    QCOMPARE(s.moves, 0);
}

void TestDataView::unreadableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("summary");
    QTest::newRow("missing") << u8("ない.csv") << u8("ない.csv: 読めません (ファイルがありません)");
    QTest::newRow("a folder") << u8("フォルダー.csv") << u8("フォルダー.csv: 読めません (通常のファイルではありません)");
}

void TestDataView::unreadableFile()
{
    QFETCH(QString, name);
    QVERIFY(QDir().mkpath(m_prefix->onC(u8("tavrel/textdata/フォルダー.csv"))));
    const DataView::Series s = DataView::load(QStringLiteral("c:\\tavrel\\textdata\\") + name, Audit::Days::Tokyo, kToday);
    QVERIFY(!s.audit.readable);
    QVERIFY(s.axis.isEmpty());
    QTEST(DataView::summary(s), "summary");
}

// The list: each text row's files under its label (row 8 by the sources in
// use, row 5 every pair), every symbol of Usa.Lst, then the other files.
void TestDataView::choices()
{
    // Folders of their own: on Windows every prefix is the one drive C.
    const QString text = QStringLiteral("c:\\choices\\textdata"), usa = QStringLiteral("c:\\choices\\usa");
    for (const char *name : {"マザーズ指数.csv", "USD_JPY.csv", "EUR_JPY.csv", "GBP_JPY.csv", "WTI原油.csv", "WTI.csv",
                             "自作.csv", "memo.txt"})
        put(m_prefix->onC(QStringLiteral("choices/textdata/") + u8(name)), fileBytes({u8(name)}));
    for (const char *name : {"AAPL.csv", "^DJI.csv", "OLD.csv"})
        put(m_prefix->onC(QStringLiteral("choices/usa/") + u8(name)), fileBytes({u8(name)}));
    const QStringList usaList{u8("^DJI,ダウ工業株30種平均"), QStringLiteral("AAPL,Apple Inc."), QStringLiteral("MSFT"),
                              QStringLiteral("../x,escape")};

    const auto listed = [](const QList<DataView::Choice> &choices) {
        QStringList out;
        for (const DataView::Choice &c : choices)
            out << (c.path.isEmpty() ? QStringLiteral("# ") : QString()) + c.text.trimmed();
        return out;
    };
    const QList<DataView::Choice> normal = DataView::choices(text, Audit::Sources::Normal, usa, usaList);
    const QStringList expected{
        u8("# マザーズ指数(株短）"), u8("マザーズ指数.csv"), u8("# 日経225先物(Labo225)（ファイルなし）"),
        u8("# TOPIX先物(Labo225)（ファイルなし）"), u8("# 日経225ミニ期近先物(TRADE MASTER LABO)（ファイルなし）"),
        u8("# 為替(株短、TFX)"), u8("USD_JPY.csv"), u8("EUR_JPY.csv"), u8("GBP_JPY.csv"),
        u8("# 日経平均ボラティリティー・インデックス（ファイルなし）"), u8("# 上海総合指数(^SSEC,みん株)（ファイルなし）"),
        u8("# WTI(株短)"), u8("WTI原油.csv"), u8("# iTrust世界公益株式(為替ヘッジなし)（ファイルなし）"),
        u8("# グローバル３倍３分法ファンド（１年決算型）（ファイルなし）"), u8("# 米国株 (Usa.Lst)"),
        u8("^DJI　ダウ工業株30種平均"), u8("AAPL　Apple Inc."), u8("MSFT"), u8("# その他のファイル"),
        u8("WTI.csv (テキスト)"), u8("自作.csv (テキスト)"), u8("OLD.csv (米国株)")};
    QCOMPARE(listed(normal), expected);
    // A choice knows its row or line and its calendar.
    const auto find = [&](const QList<DataView::Choice> &choices, const QString &text) {
        for (const DataView::Choice &c : choices)
            if (c.text.trimmed() == text)
                return c;
        return DataView::Choice{};
    };
    QCOMPARE(find(normal, u8("USD_JPY.csv")).textRow, 5);
    QCOMPARE(int(find(normal, u8("USD_JPY.csv")).days), int(Audit::Days::Weekdays));
    QCOMPARE(find(normal, QStringLiteral("MSFT")).usaLine, 2);
    QCOMPARE(find(normal, QStringLiteral("MSFT")).path, QStringLiteral("c:\\choices\\usa\\MSFT.csv"));
    QCOMPARE(int(find(normal, u8("OLD.csv (米国株)")).days), int(Audit::Days::NewYork));

    // With the Investing sources row 8 is Investing's WTI, and the fund's
    // file is one of the others.
    const QList<DataView::Choice> investing = DataView::choices(text, Audit::Sources::Investing, usa, usaList);
    QCOMPARE(find(investing, QStringLiteral("WTI.csv")).textRow, 8);
    QCOMPARE(find(investing, u8("WTI原油.csv (テキスト)")).textRow, 0);

    // Without folders (no settings yet) nothing is offered to read.
    const QList<DataView::Choice> none = DataView::choices(QString(), Audit::Sources::Normal, QString(), usaList);
    QVERIFY(!none.isEmpty());
    for (const DataView::Choice &c : none)
        QVERIFY2(c.path.isEmpty(), qPrintable(c.path));
}

QTEST_GUILESS_MAIN(TestDataView)
#include "tst_dataview.moc"
