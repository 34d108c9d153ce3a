// The days each market is shut: the published closures of whole years,
// checked both ways (each listed day shut for its reason, every other
// weekday open), the rules' awkward days, and the one-off closures read
// from an ini file.
#include "Calendar.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using Calendar::Market;

// Lets Market travel through QTest's data columns: the addColumn<Market> and QFETCH(Market, ...)
// calls below need it registered as a metatype.
Q_DECLARE_METATYPE(Calendar::Market)

namespace {

// One published closure: the market, the day as yyyy-MM-dd text that dateOf parses at each use,
// and the expected reason as UTF-8 bytes. The reason is compared after QString::fromUtf8, so this
// file must be saved as UTF-8 for the Japanese names to match.
struct Closure
{
    Market market;
    const char *date;
    const char *reason;
};

// These two constants name the rows of kClosures whose days stay open until the shipped ini file
// is loaded, as missingIniLeavesNoSpecialClosures and specialClosuresFromIni show. Their text must
// therefore equal that file's values, since listedDayClosed compares the reasons exactly.
const char *const kTokyoHalt = "売買システム障害による終日売買停止";
const char *const kCarter = "National Day of Mourning for President Carter";

// Every weekday each market was or is to be shut, as the exchanges publish
// them, with the weekend holidays whose name the day still carries.
const Closure kClosures[] = {
    // Tokyo 2020: the Olympic moves of the sea, sports and mountain days.
    {Market::Tokyo, "2020-01-01", "元日"},
    {Market::Tokyo, "2020-01-02", "年末年始"},
    {Market::Tokyo, "2020-01-03", "年末年始"},
    {Market::Tokyo, "2020-01-13", "成人の日"},
    {Market::Tokyo, "2020-02-11", "建国記念の日"},
    {Market::Tokyo, "2020-02-23", "天皇誕生日"},
    {Market::Tokyo, "2020-02-24", "振替休日"},
    {Market::Tokyo, "2020-03-20", "春分の日"},
    {Market::Tokyo, "2020-04-29", "昭和の日"},
    {Market::Tokyo, "2020-05-04", "みどりの日"},
    {Market::Tokyo, "2020-05-05", "こどもの日"},
    {Market::Tokyo, "2020-05-06", "振替休日"},
    {Market::Tokyo, "2020-07-23", "海の日"},
    {Market::Tokyo, "2020-07-24", "スポーツの日"},
    {Market::Tokyo, "2020-08-10", "山の日"},
    {Market::Tokyo, "2020-09-21", "敬老の日"},
    {Market::Tokyo, "2020-09-22", "秋分の日"},
    {Market::Tokyo, "2020-10-01", kTokyoHalt},
    {Market::Tokyo, "2020-11-03", "文化の日"},
    {Market::Tokyo, "2020-11-23", "勤労感謝の日"},
    {Market::Tokyo, "2020-12-31", "年末年始"},
    // Tokyo 2021
    {Market::Tokyo, "2021-01-01", "元日"},
    {Market::Tokyo, "2021-01-11", "成人の日"},
    {Market::Tokyo, "2021-02-11", "建国記念の日"},
    {Market::Tokyo, "2021-02-23", "天皇誕生日"},
    {Market::Tokyo, "2021-03-20", "春分の日"},
    {Market::Tokyo, "2021-04-29", "昭和の日"},
    {Market::Tokyo, "2021-05-03", "憲法記念日"},
    {Market::Tokyo, "2021-05-04", "みどりの日"},
    {Market::Tokyo, "2021-05-05", "こどもの日"},
    {Market::Tokyo, "2021-07-22", "海の日"},
    {Market::Tokyo, "2021-07-23", "スポーツの日"},
    {Market::Tokyo, "2021-08-08", "山の日"},
    {Market::Tokyo, "2021-08-09", "振替休日"},
    {Market::Tokyo, "2021-09-20", "敬老の日"},
    {Market::Tokyo, "2021-09-23", "秋分の日"},
    {Market::Tokyo, "2021-11-03", "文化の日"},
    {Market::Tokyo, "2021-11-23", "勤労感謝の日"},
    {Market::Tokyo, "2021-12-31", "年末年始"},
    // Tokyo 2022
    {Market::Tokyo, "2022-01-01", "元日"},
    {Market::Tokyo, "2022-01-03", "年末年始"},
    {Market::Tokyo, "2022-01-10", "成人の日"},
    {Market::Tokyo, "2022-02-11", "建国記念の日"},
    {Market::Tokyo, "2022-02-23", "天皇誕生日"},
    {Market::Tokyo, "2022-03-21", "春分の日"},
    {Market::Tokyo, "2022-04-29", "昭和の日"},
    {Market::Tokyo, "2022-05-03", "憲法記念日"},
    {Market::Tokyo, "2022-05-04", "みどりの日"},
    {Market::Tokyo, "2022-05-05", "こどもの日"},
    {Market::Tokyo, "2022-07-18", "海の日"},
    {Market::Tokyo, "2022-08-11", "山の日"},
    {Market::Tokyo, "2022-09-19", "敬老の日"},
    {Market::Tokyo, "2022-09-23", "秋分の日"},
    {Market::Tokyo, "2022-10-10", "スポーツの日"},
    {Market::Tokyo, "2022-11-03", "文化の日"},
    {Market::Tokyo, "2022-11-23", "勤労感謝の日"},
    // Tokyo 2023: 1 January a Sunday, its substitute inside the year-end days.
    {Market::Tokyo, "2023-01-01", "元日"},
    {Market::Tokyo, "2023-01-02", "振替休日"},
    {Market::Tokyo, "2023-01-03", "年末年始"},
    {Market::Tokyo, "2023-01-09", "成人の日"},
    {Market::Tokyo, "2023-02-23", "天皇誕生日"},
    {Market::Tokyo, "2023-03-21", "春分の日"},
    {Market::Tokyo, "2023-05-03", "憲法記念日"},
    {Market::Tokyo, "2023-05-04", "みどりの日"},
    {Market::Tokyo, "2023-05-05", "こどもの日"},
    {Market::Tokyo, "2023-07-17", "海の日"},
    {Market::Tokyo, "2023-08-11", "山の日"},
    {Market::Tokyo, "2023-09-18", "敬老の日"},
    {Market::Tokyo, "2023-09-23", "秋分の日"},
    {Market::Tokyo, "2023-10-09", "スポーツの日"},
    {Market::Tokyo, "2023-11-03", "文化の日"},
    {Market::Tokyo, "2023-11-23", "勤労感謝の日"},
    // Tokyo 2024: four Sundays with a holiday.
    {Market::Tokyo, "2024-01-01", "元日"},
    {Market::Tokyo, "2024-01-02", "年末年始"},
    {Market::Tokyo, "2024-01-03", "年末年始"},
    {Market::Tokyo, "2024-01-08", "成人の日"},
    {Market::Tokyo, "2024-02-11", "建国記念の日"},
    {Market::Tokyo, "2024-02-12", "振替休日"},
    {Market::Tokyo, "2024-02-23", "天皇誕生日"},
    {Market::Tokyo, "2024-03-20", "春分の日"},
    {Market::Tokyo, "2024-04-29", "昭和の日"},
    {Market::Tokyo, "2024-05-03", "憲法記念日"},
    {Market::Tokyo, "2024-05-04", "みどりの日"},
    {Market::Tokyo, "2024-05-05", "こどもの日"},
    {Market::Tokyo, "2024-05-06", "振替休日"},
    {Market::Tokyo, "2024-07-15", "海の日"},
    {Market::Tokyo, "2024-08-11", "山の日"},
    {Market::Tokyo, "2024-08-12", "振替休日"},
    {Market::Tokyo, "2024-09-16", "敬老の日"},
    {Market::Tokyo, "2024-09-22", "秋分の日"},
    {Market::Tokyo, "2024-09-23", "振替休日"},
    {Market::Tokyo, "2024-10-14", "スポーツの日"},
    {Market::Tokyo, "2024-11-03", "文化の日"},
    {Market::Tokyo, "2024-11-04", "振替休日"},
    {Market::Tokyo, "2024-11-23", "勤労感謝の日"},
    {Market::Tokyo, "2024-12-31", "年末年始"},
    // Tokyo 2025: a Sunday holiday followed by another (4 and 5 May).
    {Market::Tokyo, "2025-01-01", "元日"},
    {Market::Tokyo, "2025-01-02", "年末年始"},
    {Market::Tokyo, "2025-01-03", "年末年始"},
    {Market::Tokyo, "2025-01-13", "成人の日"},
    {Market::Tokyo, "2025-02-11", "建国記念の日"},
    {Market::Tokyo, "2025-02-23", "天皇誕生日"},
    {Market::Tokyo, "2025-02-24", "振替休日"},
    {Market::Tokyo, "2025-03-20", "春分の日"},
    {Market::Tokyo, "2025-04-29", "昭和の日"},
    {Market::Tokyo, "2025-05-03", "憲法記念日"},
    {Market::Tokyo, "2025-05-04", "みどりの日"},
    {Market::Tokyo, "2025-05-05", "こどもの日"},
    {Market::Tokyo, "2025-05-06", "振替休日"},
    {Market::Tokyo, "2025-07-21", "海の日"},
    {Market::Tokyo, "2025-08-11", "山の日"},
    {Market::Tokyo, "2025-09-15", "敬老の日"},
    {Market::Tokyo, "2025-09-23", "秋分の日"},
    {Market::Tokyo, "2025-10-13", "スポーツの日"},
    {Market::Tokyo, "2025-11-03", "文化の日"},
    {Market::Tokyo, "2025-11-23", "勤労感謝の日"},
    {Market::Tokyo, "2025-11-24", "振替休日"},
    {Market::Tokyo, "2025-12-31", "年末年始"},
    // Tokyo 2026: a day between the aged and the equinox days.
    {Market::Tokyo, "2026-01-01", "元日"},
    {Market::Tokyo, "2026-01-02", "年末年始"},
    {Market::Tokyo, "2026-01-12", "成人の日"},
    {Market::Tokyo, "2026-02-11", "建国記念の日"},
    {Market::Tokyo, "2026-02-23", "天皇誕生日"},
    {Market::Tokyo, "2026-03-20", "春分の日"},
    {Market::Tokyo, "2026-04-29", "昭和の日"},
    {Market::Tokyo, "2026-05-03", "憲法記念日"},
    {Market::Tokyo, "2026-05-04", "みどりの日"},
    {Market::Tokyo, "2026-05-05", "こどもの日"},
    {Market::Tokyo, "2026-05-06", "振替休日"},
    {Market::Tokyo, "2026-07-20", "海の日"},
    {Market::Tokyo, "2026-08-11", "山の日"},
    {Market::Tokyo, "2026-09-21", "敬老の日"},
    {Market::Tokyo, "2026-09-22", "国民の休日"},
    {Market::Tokyo, "2026-09-23", "秋分の日"},
    {Market::Tokyo, "2026-10-12", "スポーツの日"},
    {Market::Tokyo, "2026-11-03", "文化の日"},
    {Market::Tokyo, "2026-11-23", "勤労感謝の日"},
    {Market::Tokyo, "2026-12-31", "年末年始"},

    {Market::NewYork, "2020-01-01", "New Year's Day"},
    {Market::NewYork, "2020-01-20", "Martin Luther King Jr. Day"},
    {Market::NewYork, "2020-02-17", "Washington's Birthday"},
    {Market::NewYork, "2020-04-10", "Good Friday"},
    {Market::NewYork, "2020-05-25", "Memorial Day"},
    {Market::NewYork, "2020-07-03", "Independence Day"},
    {Market::NewYork, "2020-09-07", "Labor Day"},
    {Market::NewYork, "2020-11-26", "Thanksgiving Day"},
    {Market::NewYork, "2020-12-25", "Christmas Day"},
    {Market::NewYork, "2021-01-01", "New Year's Day"},
    {Market::NewYork, "2021-01-18", "Martin Luther King Jr. Day"},
    {Market::NewYork, "2021-02-15", "Washington's Birthday"},
    {Market::NewYork, "2021-04-02", "Good Friday"},
    {Market::NewYork, "2021-05-31", "Memorial Day"},
    {Market::NewYork, "2021-07-05", "Independence Day"},
    {Market::NewYork, "2021-09-06", "Labor Day"},
    {Market::NewYork, "2021-11-25", "Thanksgiving Day"},
    {Market::NewYork, "2021-12-24", "Christmas Day"},
    {Market::NewYork, "2022-01-17", "Martin Luther King Jr. Day"},
    {Market::NewYork, "2022-02-21", "Washington's Birthday"},
    {Market::NewYork, "2022-04-15", "Good Friday"},
    {Market::NewYork, "2022-05-30", "Memorial Day"},
    {Market::NewYork, "2022-06-20", "Juneteenth"},
    {Market::NewYork, "2022-07-04", "Independence Day"},
    {Market::NewYork, "2022-09-05", "Labor Day"},
    {Market::NewYork, "2022-11-24", "Thanksgiving Day"},
    {Market::NewYork, "2022-12-26", "Christmas Day"},
    {Market::NewYork, "2023-01-02", "New Year's Day"},
    {Market::NewYork, "2023-01-16", "Martin Luther King Jr. Day"},
    {Market::NewYork, "2023-02-20", "Washington's Birthday"},
    {Market::NewYork, "2023-04-07", "Good Friday"},
    {Market::NewYork, "2023-05-29", "Memorial Day"},
    {Market::NewYork, "2023-06-19", "Juneteenth"},
    {Market::NewYork, "2023-07-04", "Independence Day"},
    {Market::NewYork, "2023-09-04", "Labor Day"},
    {Market::NewYork, "2023-11-23", "Thanksgiving Day"},
    {Market::NewYork, "2023-12-25", "Christmas Day"},
    {Market::NewYork, "2024-01-01", "New Year's Day"},
    {Market::NewYork, "2024-01-15", "Martin Luther King Jr. Day"},
    {Market::NewYork, "2024-02-19", "Washington's Birthday"},
    {Market::NewYork, "2024-03-29", "Good Friday"},
    {Market::NewYork, "2024-05-27", "Memorial Day"},
    {Market::NewYork, "2024-06-19", "Juneteenth"},
    {Market::NewYork, "2024-07-04", "Independence Day"},
    {Market::NewYork, "2024-09-02", "Labor Day"},
    {Market::NewYork, "2024-11-28", "Thanksgiving Day"},
    {Market::NewYork, "2024-12-25", "Christmas Day"},
    {Market::NewYork, "2025-01-01", "New Year's Day"},
    {Market::NewYork, "2025-01-09", kCarter},
    {Market::NewYork, "2025-01-20", "Martin Luther King Jr. Day"},
    {Market::NewYork, "2025-02-17", "Washington's Birthday"},
    {Market::NewYork, "2025-04-18", "Good Friday"},
    {Market::NewYork, "2025-05-26", "Memorial Day"},
    {Market::NewYork, "2025-06-19", "Juneteenth"},
    {Market::NewYork, "2025-07-04", "Independence Day"},
    {Market::NewYork, "2025-09-01", "Labor Day"},
    {Market::NewYork, "2025-11-27", "Thanksgiving Day"},
    {Market::NewYork, "2025-12-25", "Christmas Day"},
    {Market::NewYork, "2026-01-01", "New Year's Day"},
    {Market::NewYork, "2026-01-19", "Martin Luther King Jr. Day"},
    {Market::NewYork, "2026-02-16", "Washington's Birthday"},
    {Market::NewYork, "2026-04-03", "Good Friday"},
    {Market::NewYork, "2026-05-25", "Memorial Day"},
    {Market::NewYork, "2026-06-19", "Juneteenth"},
    {Market::NewYork, "2026-07-03", "Independence Day"},
    {Market::NewYork, "2026-09-07", "Labor Day"},
    {Market::NewYork, "2026-11-26", "Thanksgiving Day"},
    {Market::NewYork, "2026-12-25", "Christmas Day"},
};

// A malformed string yields an invalid QDate. listedDayClosed and rulesAwkwardDays reject that
// with QVERIFY(isValid). wholeYear would skip it without a word, because an invalid date's year()
// is 0.
QDate dateOf(const char *text) { return QDate::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd")); }

// Used only for data-row tags. Every market other than Tokyo is labelled NewYork, so a new market
// needs its own case here to get distinct tags.
const char *nameOf(Market m) { return m == Market::Tokyo ? "Tokyo" : "NewYork"; }

QString shippedClosures()
{
    // The path is resolved from the test executable's directory, not the working directory, so the
    // file is found wherever the test is launched from.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("config/closures.ini"));
}

} // namespace

// QtTest runs these slots in declaration order, after initTestCase. The special closures set by
// loadSpecialClosures persist across calls. Each test that loads another file therefore reloads
// the shipped one before it ends, so slots run later still see the published closures.
class TestCalendar : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every other slot. If it fails, none of them run.
    void initTestCase();

    void listedDayClosed_data();
    void listedDayClosed();
    void wholeYear_data();
    void wholeYear();
    void rulesAwkwardDays_data();
    void rulesAwkwardDays();
    // This and the next slot swap the loaded closures, so they are declared after the slots that
    // rely on the shipped file.
    void specialClosuresFromIni();
    void missingIniLeavesNoSpecialClosures();
};

// A missing or unreadable shipped file stops the run here, with its path as the message. Without
// this check, each one-off closure in the table would fail separately.
void TestCalendar::initTestCase()
{
    // The published years include one-off closures: those come from the
    // file the build puts beside the programs.
    QVERIFY2(Calendar::loadSpecialClosures(shippedClosures()), qPrintable(shippedClosures()));
}

// Adds one row per kClosures entry, tagged "market date", so a single closure can be run by name
// from the command line.
void TestCalendar::listedDayClosed_data()
{
    QTest::addColumn<Market>("market");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("reason");
    for (const Closure &c : kClosures)
        QTest::addRow("%s %s", nameOf(c.market), c.date) << c.market << dateOf(c.date) << QString::fromUtf8(c.reason);
}

// Checks both sides of a closure: the exact reason text, and that trading is off. Weekend entries
// in the table pass only if the holiday's name is returned rather than a weekday name.
void TestCalendar::listedDayClosed()
{
    QFETCH(Market, market);
    QFETCH(QDate, date);
    QFETCH(QString, reason);
    QVERIFY(date.isValid());
    QCOMPARE(Calendar::closureReason(market, date), reason);
    QVERIFY(!Calendar::isTradingDay(market, date));
}

// Seven years for each of the two markets, fourteen rows in all, matching the span of kClosures.
void TestCalendar::wholeYear_data()
{
    QTest::addColumn<Market>("market");
    QTest::addColumn<int>("year");
    for (Market m : {Market::Tokyo, Market::NewYork})
        for (int year = 2020; year <= 2026; ++year)
            QTest::addRow("%s %d", nameOf(m), year) << m << year;
}

// The converse of listedDayClosed: every day of the year not in the table must trade unless it
// falls on a weekend. A rule that closes an extra weekday, or opens a listed one, fails here.
void TestCalendar::wholeYear()
{
    QFETCH(Market, market);
    QFETCH(int, year);
    // Holds only this market's days for this year. Weekend entries land here too but change
    // nothing, since weekends are expected closed anyway.
    QSet<QDate> listed;
    for (const Closure &c : kClosures)
        if (c.market == market && dateOf(c.date).year() == year)
            listed.insert(dateOf(c.date));
    // Steps one day at a time until the year changes, giving 365 or 366 iterations.
    for (QDate d(year, 1, 1); d.year() == year; d = d.addDays(1)) {
        // Qt::Saturday is 6 and Qt::Sunday is 7, so this test catches exactly the two weekend
        // days.
        const bool weekend = d.dayOfWeek() >= Qt::Saturday;
        const bool expectOpen = !weekend && !listed.contains(d);
        // Fetched once so the failure message can show what the calendar said for the failing day.
        const QString reason = Calendar::closureReason(market, d);
        QVERIFY2(Calendar::isTradingDay(market, d) == expectOpen,
                 qPrintable(QStringLiteral("%1: \"%2\"").arg(d.toString(Qt::ISODate), reason)));
        // A closed day must carry a reason and an open day must have none. Weekends therefore need
        // a name too, such as the weekday's own.
        QCOMPARE(reason.isEmpty(), expectOpen);
    }
}

// Covers days beyond the published table where the rules turn: moved, substituted and bridging
// holidays, observance across weekends, and one-off closures. An empty reason means the day must
// trade.
void TestCalendar::rulesAwkwardDays_data()
{
    QTest::addColumn<Market>("market");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("reason");
    // Builds one row tagged like listedDayClosed's rows, converting the reason from UTF-8. An
    // empty string gives an empty QString, which means "open".
    const auto row = [](Market m, const char *date, const char *reason) {
        QTest::addRow("%s %s", nameOf(m), date) << m << dateOf(date) << QString::fromUtf8(reason);
    };
    // The emperor's birthday moved from December to February, with none in
    // 2019; that year's enthronement gave a ten-day break.
    row(Market::Tokyo, "2018-12-24", "振替休日");
    // The old December date trades once the holiday has moved and before the new one starts.
    row(Market::Tokyo, "2019-12-23", "");
    row(Market::Tokyo, "2019-04-30", "国民の休日");
    row(Market::Tokyo, "2019-05-01", "天皇の即位の日");
    row(Market::Tokyo, "2019-05-02", "国民の休日");
    row(Market::Tokyo, "2019-05-06", "振替休日");
    row(Market::Tokyo, "2019-10-14", "体育の日");
    row(Market::Tokyo, "2019-10-22", "即位礼正殿の儀の行われる日");
    // The Olympic years: the usual days of the moved holidays are open.
    row(Market::Tokyo, "2020-07-20", "");
    row(Market::Tokyo, "2020-08-11", "");
    row(Market::Tokyo, "2020-10-12", "");
    row(Market::Tokyo, "2021-07-19", "");
    row(Market::Tokyo, "2021-10-11", "");
    // Sundays and Saturdays keep their own name unless a holiday falls there.
    row(Market::Tokyo, "2026-12-13", "日曜");
    row(Market::Tokyo, "2026-12-12", "土曜");
    // A Friday 30 December trades even when the 31st falls on a Saturday, so the year-end days are
    // not pulled forward.
    row(Market::Tokyo, "2022-12-30", "");
    // The Monday after a Sunday 3 January trades, so the year-end days get no substitute.
    row(Market::Tokyo, "2027-01-04", "");
    // A weekday squeezed between two holidays becomes a holiday itself, like the 2026 entry in the
    // table. These rows check the rule outside the table's years.
    row(Market::Tokyo, "2009-09-22", "国民の休日");
    row(Market::Tokyo, "2032-09-21", "国民の休日");

    // New Year's Day on a Saturday is not kept on the Friday before.
    row(Market::NewYork, "2021-12-31", "");
    row(Market::NewYork, "2022-01-01", "Saturday");
    // The Monday after a Saturday New Year's Day is no substitute either.
    row(Market::NewYork, "2022-01-03", "");
    // A weekday 1 January closes as usual.
    row(Market::NewYork, "2027-01-01", "New Year's Day");
    row(Market::NewYork, "2028-01-03", "");
    // Christmas on a Saturday is kept on the Friday before, unlike New Year's Day. One week later,
    // the Friday before a Saturday New Year's Day trades.
    row(Market::NewYork, "2027-12-24", "Christmas Day");
    row(Market::NewYork, "2027-12-31", "");
    // Both Fridays come before a Saturday Juneteenth, yet only the later one closes. The
    // observance rule therefore has to depend on the year.
    row(Market::NewYork, "2021-06-18", "");
    row(Market::NewYork, "2027-06-18", "Juneteenth");
    // Independence Day on a Sunday is kept on the Monday after.
    row(Market::NewYork, "2027-07-05", "Independence Day");
    // Good Friday follows Easter, so it is checked in years on both sides of the table.
    row(Market::NewYork, "2019-04-19", "Good Friday");
    row(Market::NewYork, "2027-03-26", "Good Friday");
    row(Market::NewYork, "2026-12-13", "Sunday");
    row(Market::NewYork, "2012-10-29", "Hurricane Sandy");
    row(Market::NewYork, "2012-10-30", "Hurricane Sandy");
    // The two-day closure ends, so the third day trades.
    row(Market::NewYork, "2012-10-31", "");
    row(Market::NewYork, "2018-12-05", "National Day of Mourning for President George H. W. Bush");
}

// Unlike listedDayClosed, the expected trading state is derived from the reason, so rows that
// expect an open day are checked as well.
void TestCalendar::rulesAwkwardDays()
{
    QFETCH(Market, market);
    QFETCH(QDate, date);
    QFETCH(QString, reason);
    QVERIFY(date.isValid());
    QCOMPARE(Calendar::closureReason(market, date), reason);
    QCOMPARE(Calendar::isTradingDay(market, date), reason.isEmpty());
}

// Writes a small ini file and loads it in place of the shipped one. The file exercises a comment
// line, spaced and unspaced key = value pairs, a blank line, a value holding a comma, and a
// section for no known market.
void TestCalendar::specialClosuresFromIni()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("closures.ini"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("; comment\n"
               "[Tokyo]\n"
               "2027-03-03 = 停電, 終日停止\n"
               "\n"
               "[NewYork]\n"
               "2027-03-04=Snow\n"
               "[Other]\n"
               "2027-03-05 = not a market of ours\n");
    file.close();

    // Both days are checked open before loading, so any closure seen afterwards comes from this
    // file alone.
    const QDate tokyoDay(2027, 3, 3);
    const QDate nyDay(2027, 3, 4);
    QVERIFY(Calendar::isTradingDay(Market::Tokyo, tokyoDay));
    QVERIFY(Calendar::isTradingDay(Market::NewYork, nyDay));

    QVERIFY(Calendar::loadSpecialClosures(path));
    // The comma stays part of the reason, so the value must be read as one string, not split into
    // a list.
    QCOMPARE(Calendar::closureReason(Market::Tokyo, tokyoDay), QStringLiteral("停電, 終日停止"));
    // A closure applies only to the market named by its own section.
    QVERIFY(Calendar::isTradingDay(Market::NewYork, tokyoDay));
    QCOMPARE(Calendar::closureReason(Market::NewYork, nyDay), QStringLiteral("Snow"));
    QVERIFY(Calendar::isTradingDay(Market::Tokyo, nyDay));
    // The entry under the unknown section closes nothing in either market.
    QVERIFY(Calendar::isTradingDay(Market::Tokyo, QDate(2027, 3, 5)));
    QVERIFY(Calendar::isTradingDay(Market::NewYork, QDate(2027, 3, 5)));
    // The file replaces the closures loaded before it.
    QVERIFY(Calendar::isTradingDay(Market::NewYork, QDate(2025, 1, 9)));
    // The rules still hold beside the file.
    QCOMPARE(Calendar::closureReason(Market::NewYork, QDate(2027, 1, 1)), QStringLiteral("New Year's Day"));

    // Restores the shipped closures for the slots that follow. The next two checks show the
    // temporary entry is gone and the shipped one is back.
    QVERIFY(Calendar::loadSpecialClosures(shippedClosures()));
    QVERIFY(Calendar::isTradingDay(Market::Tokyo, tokyoDay));
    QVERIFY(!Calendar::isTradingDay(Market::NewYork, QDate(2025, 1, 9)));
}

// A failed load returns false and still drops the closures loaded before it. That leaves the
// one-off Tokyo closure from the table open until the shipped file is read again, which the last
// two lines do.
void TestCalendar::missingIniLeavesNoSpecialClosures()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(!Calendar::loadSpecialClosures(dir.filePath(QStringLiteral("absent.ini"))));
    QVERIFY(Calendar::isTradingDay(Market::Tokyo, QDate(2020, 10, 1)));
    QVERIFY(Calendar::loadSpecialClosures(shippedClosures()));
    QVERIFY(!Calendar::isTradingDay(Market::Tokyo, QDate(2020, 10, 1)));
}

// Creates a QCoreApplication without a GUI, which applicationDirPath in shippedClosures needs.
QTEST_GUILESS_MAIN(TestCalendar)
#include "tst_calendar.moc"
