// Date helpers on digit text: next and previous day, day numbers and week
// days, the three-way comparison, and today's date in its two text forms.
// Where the calendar itself is the answer, QDate is the independent judge.
#include "ChartUtl.h"

#include "platform/Clock.h"

#include <QDate>
#include <QTest>
#include <QTime>

#include <limits>

namespace {

// Sets HARVEX_TODAY for one scope and puts the old value back.
class FixedToday
{
public:
    // qgetenv alone cannot tell an unset variable from one set to empty, so the separate flag is
    // what lets the destructor choose between restoring and unsetting.
    explicit FixedToday(const QByteArray &day)
        : m_had(qEnvironmentVariableIsSet("HARVEX_TODAY")), m_old(qgetenv("HARVEX_TODAY"))
    {
        // The new value is written only in the body, after both members have captured the old
        // state, because member initialisers run first.
        qputenv("HARVEX_TODAY", day);
    }
    // Runs on scope exit, so a QCOMPARE that fails and returns early from the test still leaves
    // the environment as it found it.
    ~FixedToday()
    {
        // A variable that was absent before is removed again rather than set to an empty value.
        if (m_had)
            qputenv("HARVEX_TODAY", m_old);
        else
            qunsetenv("HARVEX_TODAY");
    }

private:
    // True when HARVEX_TODAY existed before this scope, even if its value was empty.
    bool m_had;
    QByteArray m_old;
};

// Day number of `date` counting January 1 of `standardYear` as 1.
qint32 calendarDayNumber(int standardYear, QDate date)
{
    // daysTo gives 0 for January 1 itself, so 1 is added; for standard year 1945 and 1945-03-01
    // that is 31 + 28 = 59, plus 1, giving 60.
    return static_cast<qint32>(QDate(standardYear, 1, 1).daysTo(date) + 1);
}

} // namespace

// Each private slot is one test, and each slot ending in _data fills the rows that the slot of the
// same name reads with QFETCH.
class TestDates : public QObject
{
    Q_OBJECT

private slots:
    void incDate_data();
    void incDate();
    void decDate_data();
    void decDate();
    void stepsAgreeWithCalendar();

    void chgDateToInt_data();
    void chgDateToInt();
    void twoDigitYearsWidenPerReader_data();
    void twoDigitYearsWidenPerReader();
    void dayNumbersAndWeekDaysAgreeWithCalendar();

    void checkEqualDate_data();
    void checkEqualDate();
    void checkWeekDay_data();
    void checkWeekDay();

    void todayForms_data();
    void todayForms();
    void nowTimeFollowsClock();
};

// ------------------------------------------------------------- next / previous

void TestDates::incDate_data()
{
    // Each row runs the step once on its own copy of `date` and expects the text to become
    // `expected`.
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");

    // Both lengths keep their own width: an eight-digit date comes back with four year digits and
    // a six-digit date with two.
    QTest::newRow("year end") << "20241231" << "20250101";
    QTest::newRow("year end, six digits") << "241231" << "250101";
    QTest::newRow("leap year reaches Feb 29") << "240228" << "240229";
    QTest::newRow("leap Feb 29 to March") << "240229" << "240301";
    QTest::newRow("common year Feb 28 to March") << "230228" << "230301";
    // The century rows pin the leap rule: 1900 and 2100 skip February 29, 2000 keeps it, and a
    // six-digit 00 is treated as 2000.
    QTest::newRow("2100 is not leap") << "21000228" << "21000301";
    QTest::newRow("1900 is not leap") << "19000228" << "19000301";
    QTest::newRow("2000 is leap") << "20000228" << "20000229";
    QTest::newRow("six-digit 00 is 2000, leap") << "000228" << "000229";
    QTest::newRow("30-day month end") << "240430" << "240501";
    QTest::newRow("31-day month end") << "240131" << "240201";
    QTest::newRow("31-day month, day 30") << "240330" << "240331";
    // Only the last two year digits are written back, so 99 wraps to 00.
    QTest::newRow("2099 rolls into 00") << "991231" << "000101";
    // These rows expect the day to be incremented whenever it is not exactly the month's last day,
    // even when it is already past it; month 0 has no last day at all.
    QTest::newRow("day past month end not corrected") << "240431" << "240432";
    QTest::newRow("Feb day past end not corrected") << "240230" << "240231";
    QTest::newRow("31-day month, day past end") << "240132" << "240133";
    QTest::newRow("month 0 has no end") << "240031" << "240032";
    // A month above 12 is expected to give January 1 of the following year.
    QTest::newRow("month 13 becomes next January") << "241305" << "250101";
    // Unreadable digit pairs are expected to count as 0: the year comes back as 00 and an
    // unreadable day steps to day 01.
    QTest::newRow("non-number year reads 0") << "ab0301" << "000302";
    QTest::newRow("non-number day reads 0") << "2403xx" << "240301";
    // Only six- and eight-character text is changed; unlike the previous-day step, slashed text is
    // left as it is.
    QTest::newRow("length 7 unchanged") << "2403011" << "2403011";
    QTest::newRow("slashed unchanged") << "2024/03/01" << "2024/03/01";
    QTest::newRow("empty unchanged") << "" << "";
}

void TestDates::incDate()
{
    QFETCH(QString, date);
    QFETCH(QString, expected);
    ::IncDate(date);
    QCOMPARE(date, expected);
}

void TestDates::decDate_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("expected");

    // The previous-day step accepts slashed input but always writes the result without slashes.
    QTest::newRow("slashed leap March 1") << "2024/03/01" << "20240229";
    QTest::newRow("two-digit slashed") << "24/03/01" << "240229";
    QTest::newRow("year start, six digits") << "240101" << "231231";
    QTest::newRow("1900 is not leap") << "19000301" << "19000228";
    QTest::newRow("2000 is leap") << "20000301" << "20000229";
    QTest::newRow("common year") << "20230301" << "20230228";
    QTest::newRow("into a 30-day month") << "240501" << "240430";
    QTest::newRow("into a 31-day month") << "240801" << "240731";
    QTest::newRow("mid-month") << "20240315" << "20240314";
    QTest::newRow("00 goes back to 99") << "000101" << "991231";
    // Removing the slashes leaves "202431", which is read by position as year 20, month 24 and day
    // 31, so only the day steps down to 30.
    QTest::newRow("short slashes read by position") << "2024/3/1" << "202430";
    // Day 1 steps back into month 13, which has no known length, so the expected day is 00.
    QTest::newRow("month 14 leaves day 0") << "241401" << "241300";
    // Only two slashes are taken out; the nine characters left are not a form, so no step is made.
    QTest::newRow("only two slashes removed") << "2024/03/01/" << "20240301/";
    // The slashes are still removed even though the three characters that remain are then left
    // unchanged.
    QTest::newRow("bad length keeps slash removal") << "a/b/c" << "abc";
    QTest::newRow("length 7 unchanged") << "2024031" << "2024031";
    QTest::newRow("empty") << "" << "";
}

void TestDates::decDate()
{
    QFETCH(QString, date);
    QFETCH(QString, expected);
    ::DecDate(date);
    QCOMPARE(date, expected);
}

void TestDates::stepsAgreeWithCalendar()
{
    // Every day across two century turns, in each form the steps accept.
    const QDate last(2101, 1, 1);
    // The range runs from 1899-12-31 to 2100-12-31, so the steps cross 1900 (not leap), 2000
    // (leap) and 2100 (not leap), and each day is checked forward from `d` and backward from
    // `next`.
    for (QDate d(1899, 12, 31); d < last; d = d.addDays(1)) {
        const QDate next = d.addDays(1);
        QString eight = d.toString(QStringLiteral("yyyyMMdd"));
        ::IncDate(eight);
        QCOMPARE(eight, next.toString(QStringLiteral("yyyyMMdd")));

        QString slashed = next.toString(QStringLiteral("yyyy/MM/dd"));
        ::DecDate(slashed);
        QCOMPARE(slashed, d.toString(QStringLiteral("yyyyMMdd")));

        // Six digits are checked only inside 2000–2099 because the steps read 00 as 2000; a
        // six-digit 1900 would therefore follow the leap-year February and disagree with QDate.
        if (d.year() >= 2000 && next.year() <= 2099) {
            QString six = d.toString(QStringLiteral("yyMMdd"));
            ::IncDate(six);
            QCOMPARE(six, next.toString(QStringLiteral("yyMMdd")));
            QString back = next.toString(QStringLiteral("yy/MM/dd"));
            ::DecDate(back);
            QCOMPARE(back, d.toString(QStringLiteral("yyMMdd")));
        }
    }
}

// ----------------------------------------------------------------- day numbers

void TestDates::chgDateToInt_data()
{
    QTest::addColumn<int>("standardYear");
    QTest::addColumn<QByteArray>("date");
    QTest::addColumn<qint32>("expected");

    // With standard year 1945 the day-number reader takes 45 as 1945 and 44 as 2044, so 440101
    // counts almost a century of days.
    QTest::newRow("45 is 1945, day 1") << 1945 << QByteArray("450101") << 1;
    QTest::newRow("44 is 2044") << 1945 << QByteArray("440101")
                                << calendarDayNumber(1945, QDate(2044, 1, 1));
    QTest::newRow("eight digits") << 1945 << QByteArray("20240301")
                                  << calendarDayNumber(1945, QDate(2024, 3, 1));
    QTest::newRow("across 1900") << 1899 << QByteArray("19000301")
                                 << calendarDayNumber(1899, QDate(1900, 3, 1));
    QTest::newRow("across 2000") << 1999 << QByteArray("20000301")
                                 << calendarDayNumber(1999, QDate(2000, 3, 1));
    // Summing from year 1 to 9999 still fits in qint32, at roughly 3.65 million days.
    QTest::newRow("long span") << 1 << QByteArray("99991231")
                               << calendarDayNumber(1, QDate(9999, 12, 31));
    QTest::newRow("non-number year reads 2000") << 1945 << QByteArray("ab0301")
                                                << calendarDayNumber(1945, QDate(2000, 3, 1));
    // Before the standard year no years are summed: only the day of the year.
    QTest::newRow("before standard year") << 1945 << QByteArray("19440305") << 31 + 29 + 5;
    // Month 0 adds no months; months past 12 count 30 days each, so month 14
    // is the whole of 1945 plus a 30-day month 13.
    QTest::newRow("month 0") << 1945 << QByteArray("450010") << 10;
    QTest::newRow("month 14") << 1945 << QByteArray("451401")
                              << 365 + 30 + 1;
    // The rows from here on expect 0 for input the reader does not take: empty text, seven
    // characters, slashes, and a standard year so low that the count would not fit.
    QTest::newRow("empty") << 1945 << QByteArray() << 0;
    QTest::newRow("length 7") << 1945 << QByteArray("2024031") << 0;
    QTest::newRow("slashed") << 1945 << QByteArray("2024/03/01") << 0;
    QTest::newRow("too far to count") << std::numeric_limits<int>::min()
                                      << QByteArray("99991231") << 0;
}

void TestDates::chgDateToInt()
{
    QFETCH(int, standardYear);
    QFETCH(QByteArray, date);
    QFETCH(qint32, expected);
    QCOMPARE(::chgDateToInt(standardYear, ShortString(date)), expected);
}

void TestDates::twoDigitYearsWidenPerReader_data()
{
    // The same two digits, the year each reader takes them for. The next- and
    // previous-day steps write back only the last two digits, so their own
    // widening shows only in the leap rule (see the 00 rows of their tables).
    QTest::addColumn<QByteArray>("yy");
    QTest::addColumn<int>("dayNumberYear");
    QTest::addColumn<int>("compareYear");

    // The two readers split the two-digit years differently: 45–49 become 19xx for day numbers but
    // 20xx for the comparison, while 00–44 and 50–99 agree.
    QTest::newRow("00") << QByteArray("00") << 2000 << 2000;
    QTest::newRow("44") << QByteArray("44") << 2044 << 2044;
    QTest::newRow("45") << QByteArray("45") << 1945 << 2045;
    QTest::newRow("49") << QByteArray("49") << 1949 << 2049;
    QTest::newRow("50") << QByteArray("50") << 1950 << 1950;
    QTest::newRow("99") << QByteArray("99") << 1999 << 1999;
}

void TestDates::twoDigitYearsWidenPerReader()
{
    QFETCH(QByteArray, yy);
    QFETCH(int, dayNumberYear);
    QFETCH(int, compareYear);

    // June 15 is used so that the day number also covers the months before it; the count starts at
    // 1900.
    const QByteArray six = yy + "0615";
    QCOMPARE(::chgDateToInt(1900, ShortString(six)),
             calendarDayNumber(1900, QDate(dayNumberYear, 6, 15)));

    // A result of 0 against the same date written with four year digits shows which century the
    // comparison chose.
    const QByteArray asRead = QByteArray::number(compareYear) + "0615";
    QCOMPARE(::CheckEqualDate(AnsiStr<10>(six), AnsiStr<10>(asRead)), 0);
    // A year on either side proves the comparison really saw that year.
    const QByteArray yearBefore = QByteArray::number(compareYear - 1) + "0615";
    const QByteArray yearAfter = QByteArray::number(compareYear + 1) + "0615";
    // CheckEqualDate returns 1 when its first date is the later one and -1 when it is the earlier
    // one, as the year-before and year-after checks show.
    QCOMPARE(::CheckEqualDate(AnsiStr<10>(six), AnsiStr<10>(yearBefore)), 1);
    QCOMPARE(::CheckEqualDate(AnsiStr<10>(six), AnsiStr<10>(yearAfter)), -1);
}

void TestDates::dayNumbersAndWeekDaysAgreeWithCalendar()
{
    // The span where six digits read as the real year under the 1945 start.
    const QDate last(2044, 12, 31);
    // Under standard year 1945 the day-number reader maps 45–99 to 19xx and 00–44 to 20xx, so
    // across 1945–2044 six digits mean the real year; Qt numbers Monday to Sunday as 1 to 7, so 5
    // or less is a workday.
    for (QDate d(1945, 1, 1); d <= last; d = d.addDays(1)) {
        const QByteArray six = d.toString(QStringLiteral("yyMMdd")).toLatin1();
        QCOMPARE(::chgDateToInt(1945, ShortString(six)), calendarDayNumber(1945, d));
        const bool workday = d.dayOfWeek() <= 5;
        QCOMPARE(::CheckWeekDay(d.toString(QStringLiteral("yyyy/MM/dd"))), workday);
        QCOMPARE(::CheckWeekDay(d.toString(QStringLiteral("yyyyMMdd"))), workday);
    }
}

// ----------------------------------------------------------------- comparisons

void TestDates::checkEqualDate_data()
{
    QTest::addColumn<QByteArray>("existDate");
    QTest::addColumn<QByteArray>("addDate");
    QTest::addColumn<int>("expected");

    // Any form the comparison cannot read gives -99 instead of an order.
    QTest::newRow("six equals eight") << QByteArray("240301") << QByteArray("20240301") << 0;
    QTest::newRow("2049 is later than 1950") << QByteArray("491231") << QByteArray("500101") << 1;
    QTest::newRow("1950 is earlier than 2049") << QByteArray("500101") << QByteArray("491231") << -1;
    QTest::newRow("year decides") << QByteArray("20231231") << QByteArray("20240101") << -1;
    QTest::newRow("month decides") << QByteArray("20240401") << QByteArray("20240330") << 1;
    QTest::newRow("day decides") << QByteArray("20240301") << QByteArray("20240302") << -1;
    // Months outside 1–12 are compared as plain numbers, so 13 counts as later than 12 and 0 as
    // earlier than 1.
    QTest::newRow("month 13 not range checked") << QByteArray("20241301") << QByteArray("20241231") << 1;
    QTest::newRow("month 0 not range checked") << QByteArray("240001") << QByteArray("20240101") << -1;
    QTest::newRow("six-digit 00 is 2000, not year 0") << QByteArray("ab0301") << QByteArray("20000301") << 0;
    QTest::newRow("slashed first") << QByteArray("2024/03/01") << QByteArray("20240301") << -99;
    QTest::newRow("slashed second") << QByteArray("20240301") << QByteArray("2024/03/01") << -99;
    // Eight characters, so read by position: year "24/0" is 24, month "3/" is 3.
    QTest::newRow("two-digit slashed is year 24") << QByteArray("24/03/01") << QByteArray("00240301") << 0;
    // AnsiStr<10> keeps at most ten characters, so the eleven-character text becomes "20240301xy",
    // which is not a readable form.
    QTest::newRow("longer text cut to 10") << QByteArray("20240301") << QByteArray("20240301xyz") << -99;
    QTest::newRow("length 7") << QByteArray("2024031") << QByteArray("20240301") << -99;
    // A four-digit year of 0000 counts as unreadable rather than as a date.
    QTest::newRow("year 0") << QByteArray("00000301") << QByteArray("20240301") << -99;
    QTest::newRow("non-number year") << QByteArray("20240301") << QByteArray("abcd0301") << -99;
    QTest::newRow("empty") << QByteArray() << QByteArray("20240301") << -99;
}

void TestDates::checkEqualDate()
{
    QFETCH(QByteArray, existDate);
    QFETCH(QByteArray, addDate);
    QFETCH(int, expected);
    QCOMPARE(::CheckEqualDate(AnsiStr<10>(existDate), AnsiStr<10>(addDate)), expected);
}

void TestDates::checkWeekDay_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("expected");

    // A Friday and a Monday count as workdays; Saturday and Sunday do not, in every form that is
    // accepted.
    QTest::newRow("Friday") << "2024/03/01" << true;
    QTest::newRow("Saturday") << "2024/03/02" << false;
    QTest::newRow("Sunday, eight digits") << "20240303" << false;
    QTest::newRow("Monday, two-digit slashed") << "24/03/04" << true;
    QTest::newRow("Saturday, six digits") << "240302" << false;
    QTest::newRow("first day counted, Monday") << "1945/01/01" << true;
    // 2045 reads as 1945: 1945-01-02 was a Tuesday, 1945-01-06 a Saturday,
    // while 2045-01-06 is a Friday.
    QTest::newRow("2045/01/02 read as 1945") << "2045/01/02" << true;
    QTest::newRow("2045/01/06 read as a 1945 Saturday") << "2045/01/06" << false;
    QTest::newRow("20450106 cut to six digits, 1945 too") << "20450106" << false;
    // Text in a form that is not accepted gives false, the same answer as a weekend day.
    QTest::newRow("dashes are not a form") << "2024-03-01" << false;
    QTest::newRow("empty") << "" << false;
}

void TestDates::checkWeekDay()
{
    QFETCH(QString, date);
    QFETCH(bool, expected);
    QCOMPARE(::CheckWeekDay(date), expected);
}

// ----------------------------------------------------------------------- today

void TestDates::todayForms_data()
{
    QTest::addColumn<QByteArray>("today");
    QTest::addColumn<QString>("twoDigit");
    QTest::addColumn<QString>("fourDigit");

    // HARVEX_TODAY is given as yyyy-MM-dd; the two-digit form is expected as yy/MM/dd and the
    // four-digit form as yyyy/MM/dd.
    QTest::newRow("leap day after") << QByteArray("2024-03-01") << "24/03/01" << "2024/03/01";
    QTest::newRow("year end") << QByteArray("2009-12-31") << "09/12/31" << "2009/12/31";
    QTest::newRow("year 2000") << QByteArray("2000-01-05") << "00/01/05" << "2000/01/05";
    QTest::newRow("last century") << QByteArray("1999-11-30") << "99/11/30" << "1999/11/30";
}

void TestDates::todayForms()
{
    QFETCH(QByteArray, today);
    QFETCH(QString, twoDigit);
    QFETCH(QString, fourDigit);

    // Held for the whole test, so both calls see the same day and the old value comes back even if
    // a comparison fails.
    const FixedToday fixed(today);
    QCOMPARE(::Get2DateForm(), twoDigit);
    QCOMPARE(::Get4DateForm(), fourDigit);
}

void TestDates::nowTimeFollowsClock()
{
    // Read between two clock readings; retried if a midnight falls between.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QTime before = Platform::Clock::timeOfDay();
        int h = -1;
        int m = -1;
        ::GetNowTime(h, m);
        const QTime after = Platform::Clock::timeOfDay();
        // If the clock wrapped past midnight, `before` and `after` no longer bracket the reading,
        // so the attempt is skipped.
        if (after < before)
            continue;
        // QTime is invalid for an hour or minute out of range, which also catches values still at
        // -1 because GetNowTime did not write them.
        const QTime got(h, m);
        QVERIFY2(got.isValid(), qPrintable(QStringLiteral("%1:%2").arg(h).arg(m)));
        // The bounds are cut to whole minutes because GetNowTime reports only the hour and the
        // minute.
        QVERIFY(got >= QTime(before.hour(), before.minute()));
        QVERIFY(got <= QTime(after.hour(), after.minute()));
        return;
    }
    // Reached only if all three attempts straddled midnight.
    QFAIL("the clock kept passing midnight");
}

// Builds main without creating an application object; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestDates)
#include "tst_dates.moc"
