/*
 * Reads the three HTTP date forms into a UTC QDateTime. parseHttpDate splits the value into
 * blank-separated words and picks the form by whether the first word ends in a comma and by the
 * word count. It then hands year, month, day and time to moment. The helpers mark a bad part as -1
 * for a number, 0 for a month and nullopt for a time, and moment rejects any of these and any day
 * the calendar lacks.
 */
#include "HttpDate.h"

#include <QList>
#include <QTimeZone>

#include <algorithm>

namespace {

const char *const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
const char *const kDays[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
const char *const kLongDays[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};

bool isWeekday(const QByteArray &word)
{
    const QByteArray w = word.toLower();
    for (int i = 0; i < 7; ++i)
        if (w == kDays[i] || w == kLongDays[i])
            return true;
    return false;
}

// 1 to 12, or 0 for no month's name.
int monthOf(const QByteArray &word)
{
    const QByteArray w = word.toLower();
    for (int i = 0; i < 12; ++i)
        if (w == kMonths[i])
            return i + 1;
    return 0;
}

// The number `digits` writes with `minSize` to `maxSize` ASCII digits, else -1.
int number(const QByteArray &digits, int minSize, int maxSize)
{
    if (digits.size() < minSize || digits.size() > maxSize)
        return -1;
    int n = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        // No overflow is possible: maxSize is at most 4 digits here.
        n = n * 10 + (c - '0');
    }
    return n;
}

// "08:49:37"; the grammar allows a leap second, which the clock has not.
std::optional<QTime> timeOf(const QByteArray &text)
{
    const QList<QByteArray> parts = text.split(':');
    if (parts.size() != 3)
        return std::nullopt;
    const int h = number(parts[0], 2, 2);
    const int m = number(parts[1], 2, 2);
    const int s = number(parts[2], 2, 2);
    if (h < 0 || m < 0 || s < 0 || s > 60)
        return std::nullopt;
    // A leap second is kept as the last second of its minute: "23:59:60" gives 23:59:59. An hour
    // of 24 or a minute of 60 still fails the validity check below.
    const QTime t(h, m, std::min(s, 59));
    if (!t.isValid())
        return std::nullopt;
    return t;
}

int fullYear(int twoDigits, const QDateTime &now)
{
    const int thisYear = now.toUTC().date().year();
    const int year = thisYear - thisYear % 100 + twoDigits;
    // With now in 2024, "94" first gives 2094, which is past 2074, so 1994; "30" gives 2030.
    return year > thisYear + 50 ? year - 100 : year;
}

std::optional<QDateTime> moment(int year, int month, int day, const std::optional<QTime> &time)
{
    const QDate date(year, month, day);
    // QDate accepts negative years, so the -1 that number returns for a bad year must be refused
    // explicitly.
    if (year < 0 || month == 0 || day < 0 || !date.isValid() || !time)
        return std::nullopt;
    return QDateTime(date, *time, QTimeZone::utc());
}

QList<QByteArray> words(const QByteArray &value)
{
    QList<QByteArray> out;
    // simplified turns tabs and runs of blanks into single spaces, so "Nov  6" splits into two
    // words.
    for (const QByteArray &w : value.simplified().split(' '))
        if (!w.isEmpty())
            out << w;
    return out;
}

} // namespace

std::optional<QDateTime> parseHttpDate(const QByteArray &value, const QDateTime &now)
{
    const QList<QByteArray> w = words(value);
    if (w.isEmpty())
        return std::nullopt;
    if (w[0].endsWith(',')) {
        if (!isWeekday(w[0].chopped(1)))
            return std::nullopt;
        // "Sun, 06 Nov 1994 08:49:37 GMT"
        if (w.size() == 6 && w[5].compare("GMT", Qt::CaseInsensitive) == 0)
            return moment(number(w[3], 4, 4), monthOf(w[2]), number(w[1], 1, 2), timeOf(w[4]));
        // "Sunday, 06-Nov-94 08:49:37 GMT"
        if (w.size() == 4 && w[3].compare("GMT", Qt::CaseInsensitive) == 0) {
            const QList<QByteArray> date = w[1].split('-');
            if (date.size() != 3)
                return std::nullopt;
            // The dash form also takes a four-digit year, used as written.
            const int year = date[2].size() == 2 ? number(date[2], 2, 2) : number(date[2], 4, 4);
            // A failed two-digit year (-1) is passed on as is; fullYear would have turned it into
            // a valid year.
            return moment(year >= 0 && date[2].size() == 2 ? fullYear(year, now) : year, monthOf(date[1]),
                          number(date[0], 1, 2), timeOf(w[2]));
        }
        return std::nullopt;
    }
    // "Sun Nov  6 08:49:37 1994"
    if (w.size() == 5 && isWeekday(w[0]))
        return moment(number(w[4], 4, 4), monthOf(w[1]), number(w[2], 1, 2), timeOf(w[3]));
    return std::nullopt;
}
