// The dates of a server's headers, in the three forms HTTP allows, read the
// same whatever the system's language.
#include "HttpDate.h"

#include <QLocale>
#include <QTimeZone>
#include <QtTest>

namespace {

// Every expected value is built in UTC, because read() checks the zone of the parsed date as well
// as its instant.
QDateTime utc(int y, int mo, int d, int h, int mi, int s) { return QDateTime(QDate(y, mo, d), QTime(h, mi, s), QTimeZone::utc()); }

// This is the time the parser reads two-digit years against. With 2025, "75" gives 2075, 50 years
// ahead, so it is kept. "76" would give 2076, 51 years ahead, so it falls back to 1976.
const QDateTime kNow = utc(2025, 6, 15, 12, 0, 0);

} // namespace

class TestHttpDate : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before any row, so every case below is read under the Japanese default locale.
    void initTestCase();
    void read_data();
    void read();
};

// A system that writes its month names in Japanese must not change what is
// read.
void TestHttpDate::initTestCase() { QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan)); }

void TestHttpDate::read_data()
{
    // Each row gives the raw header bytes, the time to read them against and the date expected.
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("expected"); // invalid: no date

    const QDateTime sunday = utc(1994, 11, 6, 8, 49, 37);
    // A default QDateTime is invalid, which read() takes to mean the parser must return no value.
    const QDateTime none;
    QTest::newRow("fixed form") << QByteArray("Sun, 06 Nov 1994 08:49:37 GMT") << kNow << sunday;
    QTest::newRow("RFC 850 form") << QByteArray("Sunday, 06-Nov-94 08:49:37 GMT") << kNow << sunday;
    QTest::newRow("asctime form") << QByteArray("Sun Nov  6 08:49:37 1994") << kNow << sunday;
    QTest::newRow("asctime form, two-digit day") << QByteArray("Thu Dec 31 23:59:59 2026") << kNow
                                                 << utc(2026, 12, 31, 23, 59, 59);
    QTest::newRow("lower case") << QByteArray("sun, 06 nov 1994 08:49:37 gmt") << kNow << sunday;
    QTest::newRow("upper case") << QByteArray("SUNDAY, 06-NOV-94 08:49:37 GMT") << kNow << sunday;
    // Leading, trailing and repeated blanks, and a tab between fields, are all accepted.
    QTest::newRow("extra blanks") << QByteArray("  Sun,  06 Nov\t1994   08:49:37 GMT ") << kNow << sunday;
    QTest::newRow("one-digit day in the fixed form") << QByteArray("Sun, 6 Nov 1994 08:49:37 GMT") << kNow << sunday;
    // The weekday must be a known name, but it is not checked against the date that follows it.
    QTest::newRow("weekday that is not the date's") << QByteArray("Mon, 06 Nov 1994 08:49:37 GMT") << kNow << sunday;
    QTest::newRow("leap day") << QByteArray("Thu, 29 Feb 2024 00:00:00 GMT") << kNow << utc(2024, 2, 29, 0, 0, 0);
    // Second 60 is read as 59 of the same minute, so the date does not roll over into the next
    // year.
    QTest::newRow("leap second") << QByteArray("Wed, 31 Dec 2025 23:59:60 GMT") << kNow << utc(2025, 12, 31, 23, 59, 59);

    // Two-digit years: this century, unless that is more than 50 years ahead.
    QTest::newRow("two-digit year, next year") << QByteArray("Thursday, 01-Jan-26 00:00:00 GMT") << kNow
                                               << utc(2026, 1, 1, 0, 0, 0);
    QTest::newRow("two-digit year, 50 years ahead") << QByteArray("Tuesday, 01-Jan-75 00:00:00 GMT") << kNow
                                                    << utc(2075, 1, 1, 0, 0, 0);
    QTest::newRow("two-digit year, 51 years ahead: last century")
        << QByteArray("Thursday, 01-Jan-76 00:00:00 GMT") << kNow << utc(1976, 1, 1, 0, 0, 0);
    // Here "now" is 2001, so the current century gives 2099, 98 years ahead, and the year becomes
    // 1999 instead.
    QTest::newRow("two-digit year just after the turn of a century")
        << QByteArray("Friday, 31-Dec-99 23:59:59 GMT") << utc(2001, 1, 1, 0, 0, 0) << utc(1999, 12, 31, 23, 59, 59);
    QTest::newRow("four-digit year in the RFC 850 form") << QByteArray("Sunday, 06-Nov-1994 08:49:37 GMT") << kNow
                                                         << sunday;

    QTest::newRow("unknown weekday") << QByteArray("Sux, 06 Nov 1994 08:49:37 GMT") << kNow << none;
    QTest::newRow("unknown month") << QByteArray("Sun, 06 Nox 1994 08:49:37 GMT") << kNow << none;
    // With the Japanese locale set in initTestCase, only the English month abbreviations are
    // taken, not the locale's own names.
    QTest::newRow("month in Japanese") << QByteArray("Sun, 06 11月 1994 08:49:37 GMT") << kNow << none;
    QTest::newRow("30 February") << QByteArray("Sun, 30 Feb 2025 08:00:00 GMT") << kNow << none;
    QTest::newRow("29 February of a common year") << QByteArray("Sat, 29 Feb 2025 08:00:00 GMT") << kNow << none;
    QTest::newRow("day 0") << QByteArray("Sun, 00 Nov 1994 08:49:37 GMT") << kNow << none;
    QTest::newRow("hour 24") << QByteArray("Sun, 06 Nov 1994 24:00:00 GMT") << kNow << none;
    QTest::newRow("minute 60") << QByteArray("Sun, 06 Nov 1994 08:60:00 GMT") << kNow << none;
    QTest::newRow("time without seconds") << QByteArray("Sun, 06 Nov 1994 08:49 GMT") << kNow << none;
    // Only GMT is accepted; a numeric offset makes the value unreadable rather than being
    // converted.
    QTest::newRow("another zone") << QByteArray("Sun, 06 Nov 1994 08:49:37 +0900") << kNow << none;
    QTest::newRow("no zone") << QByteArray("Sun, 06 Nov 1994 08:49:37") << kNow << none;
    // Two-digit years are taken only in the RFC 850 form, while that form also accepts four
    // digits.
    QTest::newRow("two-digit year in the fixed form") << QByteArray("Sun, 06 Nov 94 08:49:37 GMT") << kNow << none;
    QTest::newRow("asctime form with a zone") << QByteArray("Sun Nov  6 08:49:37 1994 GMT") << kNow << none;
    QTest::newRow("no comma after the weekday") << QByteArray("Sun 06 Nov 1994 08:49:37 GMT") << kNow << none;
    QTest::newRow("signed day") << QByteArray("Sun, +6 Nov 1994 08:49:37 GMT") << kNow << none;
    // A bare count of seconds is not a date here, so the parser must refuse it.
    QTest::newRow("seconds") << QByteArray("120") << kNow << none;
    QTest::newRow("words") << QByteArray("soon") << kNow << none;
    // An empty value gives no date.
    QTest::newRow("empty") << QByteArray() << kNow << none;
}

void TestHttpDate::read()
{
    QFETCH(QByteArray, value);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> read = parseHttpDate(value, now);
    // A result must be present exactly when the expected value is valid, so a rejected row fails
    // if the parser returns anything.
    QCOMPARE(read.has_value(), expected.isValid());
    if (read) {
        QCOMPARE(*read, expected);
        // QDateTime equality compares instants only, so the zone is checked separately to be UTC.
        QCOMPARE(read->timeZone(), QTimeZone::utc());
    }
}

// Runs without any application object.
QTEST_APPLESS_MAIN(TestHttpDate)
#include "tst_httpdate.moc"
