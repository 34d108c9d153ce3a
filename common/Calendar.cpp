/*
 * Decides whether the Tokyo or New York market is closed on a date, and returns the reason as
 * text, empty when the market is open. Japanese holidays are worked out from statute rules for
 * each date, along with substitute days and days that fall between two holidays. New York holidays
 * come from fixed-date and weekday rules, with weekend dates shifted to the day observed, plus
 * Good Friday from Easter. Both markets then fall back to special closures read from an ini file
 * into two maps behind a read-write lock. Until loadSpecialClosures has run, those maps are empty
 * and only the computed rules apply.
 */
#include "Calendar.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QReadWriteLock>
#include <QStringDecoder>

namespace Calendar {

namespace {

// Guards both maps below: special takes it for reading, and loadSpecialClosures takes it for
// writing when it swaps in new maps.
QReadWriteLock specialLock;
QMap<QDate, QString> specialTokyo;
QMap<QDate, QString> specialNewYork;

// The n-th given weekday (1 = Monday) of a month.
QDate nthWeekday(int year, int month, int dayOfWeek, int n)
{
    const QDate first(year, month, 1);
    // Days forward from the 1st to the first wanted weekday. Example: June 2024 begins on a
    // Saturday (6), so for Monday (1) the offset is (1-6+7)%7 = 2, giving June 3; n = 3 adds 14
    // days, giving June 17.
    const int offset = (dayOfWeek - first.dayOfWeek() + 7) % 7;
    return first.addDays(offset + 7 * (n - 1));
}

QDate lastWeekday(int year, int month, int dayOfWeek)
{
    const QDate last(year, month, QDate(year, month, 1).daysInMonth());
    // Steps back from the month's last day to the wanted weekday. Example: May 2024 ends on Friday
    // the 31st (5), so for Monday it steps back (5-1+7)%7 = 4 days, to May 27.
    return last.addDays(-((last.dayOfWeek() - dayOfWeek + 7) % 7));
}

// The equinox days the National Astronomical Observatory publishes follow
// this approximation for 1980 to 2099.
int equinoxDay(int year, double base)
{
    const int y = year - 1980;
    // y/4 is integer division. Example for spring 2024: y = 44, and 20.8431 + 0.242194*44 - 11 =
    // 20.4996, which truncates to 20, giving March 20.
    return int(base + 0.242194 * y - (y / 4));
}

// The holidays the statute names, without the substitute days.
QString statutoryHoliday(const QDate &d)
{
    const int y = d.year();
    const int m = d.month();
    const int day = d.day();
    // No holiday is given for any date before 1949.
    if (y < 1949)
        return {};

    switch (m) {
    case 1:
        if (day == 1)
            return QStringLiteral("元日");
        // From 2000 the day is the second Monday of January; before then it is January 15.
        if (y >= 2000 ? d == nthWeekday(y, 1, Qt::Monday, 2) : day == 15)
            return QStringLiteral("成人の日");
        break;
    case 2:
        if (day == 11 && y >= 1967)
            return QStringLiteral("建国記念の日");
        if (day == 23 && y >= 2020)
            return QStringLiteral("天皇誕生日");
        if (y == 1989 && day == 24)
            return QStringLiteral("昭和天皇の大喪の礼");
        break;
    case 3:
        if (y >= 1980 && y <= 2099 && day == equinoxDay(y, 20.8431))
            return QStringLiteral("春分の日");
        break;
    case 4:
        if (day == 29) {
            if (y >= 2007)
                return QStringLiteral("昭和の日");
            if (y >= 1989)
                return QStringLiteral("みどりの日");
            return QStringLiteral("天皇誕生日");
        }
        if (y == 1959 && day == 10)
            return QStringLiteral("皇太子明仁親王の結婚の儀");
        break;
    case 5:
        if (day == 3)
            return QStringLiteral("憲法記念日");
        if (day == 4 && y >= 2007)
            return QStringLiteral("みどりの日");
        if (day == 5)
            return QStringLiteral("こどもの日");
        if (y == 2019 && day == 1)
            return QStringLiteral("天皇の即位の日");
        break;
    case 6:
        if (y == 1993 && day == 9)
            return QStringLiteral("皇太子徳仁親王の結婚の儀");
        break;
    case 7:
        // The Olympic years moved the sea and sports days next to the opening.
        if (y == 2020)
            return day == 23 ? QStringLiteral("海の日") : day == 24 ? QStringLiteral("スポーツの日") : QString();
        if (y == 2021)
            return day == 22 ? QStringLiteral("海の日") : day == 23 ? QStringLiteral("スポーツの日") : QString();
        if ((y >= 2003 && d == nthWeekday(y, 7, Qt::Monday, 3)) || (y >= 1996 && y < 2003 && day == 20))
            return QStringLiteral("海の日");
        break;
    case 8:
        if (y == 2020)
            return day == 10 ? QStringLiteral("山の日") : QString();
        if (y == 2021)
            return day == 8 ? QStringLiteral("山の日") : QString();
        if (y >= 2016 && day == 11)
            return QStringLiteral("山の日");
        break;
    case 9:
        if ((y >= 2003 && d == nthWeekday(y, 9, Qt::Monday, 3)) || (y >= 1966 && y < 2003 && day == 15))
            return QStringLiteral("敬老の日");
        if (y >= 1980 && y <= 2099 && day == equinoxDay(y, 23.2488))
            return QStringLiteral("秋分の日");
        break;
    case 10:
        // The 2020 and 2021 sports days were moved to July, so October has no such holiday in
        // those years.
        if (y == 2020 || y == 2021)
            break;
        if (y >= 2000 ? d == nthWeekday(y, 10, Qt::Monday, 2) : (y >= 1966 && day == 10))
            return y >= 2020 ? QStringLiteral("スポーツの日") : QStringLiteral("体育の日");
        if (y == 2019 && day == 22)
            return QStringLiteral("即位礼正殿の儀の行われる日");
        break;
    case 11:
        if (day == 3)
            return QStringLiteral("文化の日");
        if (day == 23)
            return QStringLiteral("勤労感謝の日");
        if (y == 1990 && day == 12)
            return QStringLiteral("即位礼正殿の儀の行われる日");
        break;
    case 12:
        if (day == 23 && y >= 1989 && y <= 2018)
            return QStringLiteral("天皇誕生日");
        break;
    }
    return {};
}

// A holiday on a Sunday gives the next day that is not a holiday itself
// (until 2006 only the Monday, and only from April 1973).
bool isSubstituteHoliday(const QDate &d)
{
    // A day that is itself a statutory holiday never counts as a substitute, and no date before
    // 1973-04-12 does either.
    if (d < QDate(1973, 4, 12) || !statutoryHoliday(d).isEmpty())
        return false;
    if (d.year() < 2007)
        return d.dayOfWeek() == Qt::Monday && !statutoryHoliday(d.addDays(-1)).isEmpty();
    // From 2007 the loop walks back over an unbroken run of holidays and looks for a Sunday in it.
    // Example: 2015-05-06, a Wednesday, steps back over Tuesday the 5th and Monday the 4th to
    // Sunday the 3rd, so it is a substitute day.
    for (QDate p = d.addDays(-1); !statutoryHoliday(p).isEmpty(); p = p.addDays(-1)) {
        if (p.dayOfWeek() == Qt::Sunday)
            return true;
    }
    return false;
}

QString newYorkHoliday(const QDate &d)
{
    const int y = d.year();
    // A fixed-date holiday on a Saturday is kept on the Friday, on a Sunday
    // on the Monday.
    const auto observed = [](const QDate &fixed) {
        if (fixed.dayOfWeek() == Qt::Saturday)
            return fixed.addDays(-1);
        if (fixed.dayOfWeek() == Qt::Sunday)
            return fixed.addDays(1);
        return fixed;
    };
    // New Year's Day on a Saturday is not kept on the Friday before: that
    // would close the market on the last day of the books of the old year.
    const QDate newYear(y, 1, 1);
    if (newYear.dayOfWeek() != Qt::Saturday && d == observed(newYear))
        return QStringLiteral("New Year's Day");
    if (y >= 1998 && d == nthWeekday(y, 1, Qt::Monday, 3))
        return QStringLiteral("Martin Luther King Jr. Day");
    if (d == nthWeekday(y, 2, Qt::Monday, 3))
        return QStringLiteral("Washington's Birthday");

    // Easter Sunday, by the anonymous Gregorian algorithm.
    const int a = y % 19, b = y / 100, c = y % 100, dd = b / 4, e = b % 4;
    const int f = (b + 8) / 25, g = (b - f + 1) / 3;
    const int h = (19 * a + b - dd - g + 15) % 30;
    const int i = c / 4, k = c % 4;
    const int l = (32 + 2 * e + 2 * i - h - k) % 7;
    const int mm = (a + 11 * h + 22 * l) / 451;
    const int month = (h + l - 7 * mm + 114) / 31;
    const int day = (h + l - 7 * mm + 114) % 31 + 1;
    if (d == QDate(y, month, day).addDays(-2))
        return QStringLiteral("Good Friday");

    if (d == lastWeekday(y, 5, Qt::Monday))
        return QStringLiteral("Memorial Day");
    // Juneteenth counts only from 2022 onwards.
    if (y >= 2022 && d == observed(QDate(y, 6, 19)))
        return QStringLiteral("Juneteenth");
    if (d == observed(QDate(y, 7, 4)))
        return QStringLiteral("Independence Day");
    if (d == nthWeekday(y, 9, Qt::Monday, 1))
        return QStringLiteral("Labor Day");
    if (d == nthWeekday(y, 11, Qt::Thursday, 4))
        return QStringLiteral("Thanksgiving Day");
    if (d == observed(QDate(y, 12, 25)))
        return QStringLiteral("Christmas Day");
    return {};
}

QString special(Market market, const QDate &d)
{
    const QReadLocker lock(&specialLock);
    // Returns an empty string when the date has no entry for that market.
    return (market == Market::Tokyo ? specialTokyo : specialNewYork).value(d);
}

} // namespace

QString japaneseHolidayName(const QDate &d)
{
    // An invalid date never has a holiday name.
    if (!d.isValid())
        return {};
    const QString name = statutoryHoliday(d);
    if (!name.isEmpty())
        return name;
    // Substitute and in-between days are checked only after the statutory names, so a real holiday
    // keeps its own name.
    if (isSubstituteHoliday(d))
        return QStringLiteral("振替休日");
    // A day between two holidays, itself neither a Sunday nor a holiday, is
    // one too (from the law of December 1985).
    if (d >= QDate(1985, 12, 27) && d.dayOfWeek() != Qt::Sunday
        && !statutoryHoliday(d.addDays(-1)).isEmpty() && !statutoryHoliday(d.addDays(1)).isEmpty())
        return QStringLiteral("国民の休日");
    return {};
}

QString closureReason(Market market, const QDate &d)
{
    if (!d.isValid())
        return {};
    if (market == Market::Tokyo) {
        // Holiday names are checked before weekday names, so a holiday that falls on a Sunday is
        // reported by its holiday name.
        const QString holiday = japaneseHolidayName(d);
        if (!holiday.isEmpty())
            return holiday;
        if (d.dayOfWeek() == Qt::Saturday)
            return QStringLiteral("土曜");
        if (d.dayOfWeek() == Qt::Sunday)
            return QStringLiteral("日曜");
        // The exchange's own year-end holidays.
        if ((d.month() == 12 && d.day() == 31) || (d.month() == 1 && d.day() <= 3))
            return QStringLiteral("年末年始");
    } else {
        const QString holiday = newYorkHoliday(d);
        if (!holiday.isEmpty())
            return holiday;
        if (d.dayOfWeek() == Qt::Saturday)
            return QStringLiteral("Saturday");
        if (d.dayOfWeek() == Qt::Sunday)
            return QStringLiteral("Sunday");
    }
    // Special closures are looked up only when no rule has matched, so an ini entry for a weekend
    // or a holiday never changes the reason returned.
    return special(market, d);
}

bool isTradingDay(Market market, const QDate &date)
{
    // An invalid date is never a trading day.
    return date.isValid() && closureReason(market, date).isEmpty();
}

bool loadSpecialClosures(const QString &hostPathOfIni)
{
    QMap<QDate, QString> tokyo;
    QMap<QDate, QString> newYork;
    QFile file(hostPathOfIni);
    // When the path is empty or the file cannot be opened, the result is false, but both maps are
    // still replaced with empty ones, which clears any closures loaded earlier.
    const bool opened = !hostPathOfIni.isEmpty() && file.open(QIODevice::ReadOnly);
    if (opened) {
        // Read by hand: QSettings would split a reason with a comma into a list.
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString text = utf8(file.readAll());
        QMap<QDate, QString> *section = nullptr;
        // Lines are split on line feeds; trimming then removes any carriage return, so CRLF files
        // read the same. A key under an unknown section, or before any section header, is skipped
        // because section is null.
        for (QString line : text.split(QLatin1Char('\n'))) {
            line = line.trimmed();
            // A byte order mark at the start of the first line is dropped before the line is
            // parsed.
            if (line.startsWith(QChar(0xFEFF)))
                line = line.mid(1).trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
                continue;
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                const QString name = line.mid(1, line.size() - 2).trimmed();
                section = name.compare(QLatin1String("Tokyo"), Qt::CaseInsensitive) == 0 ? &tokyo
                    : name.compare(QLatin1String("NewYork"), Qt::CaseInsensitive) == 0   ? &newYork
                                                                                           : nullptr;
                continue;
            }
            const qsizetype eq = line.indexOf(QLatin1Char('='));
            if (!section || eq < 0)
                continue;
            // A date must be in yyyy-MM-dd form. A line with an invalid date or an empty reason is
            // dropped, and when a date appears twice the later line replaces the earlier one in
            // the map.
            const QDate date = QDate::fromString(line.left(eq).trimmed(), QStringLiteral("yyyy-MM-dd"));
            QString reason = line.mid(eq + 1).trimmed();
            if (reason.size() >= 2 && reason.startsWith(QLatin1Char('"')) && reason.endsWith(QLatin1Char('"')))
                reason = reason.mid(1, reason.size() - 2);
            if (date.isValid() && !reason.isEmpty())
                section->insert(date, reason);
        }
    }
    // The new maps are built without holding the lock and swapped in under it, so a lookup sees
    // either the whole old set or the whole new set.
    const QWriteLocker lock(&specialLock);
    specialTokyo = tokyo;
    specialNewYork = newYork;
    return opened;
}

} // namespace Calendar
