// Calendar operations on dates held as digit text. Dates arrive from web pages
// and Tavrel's own files as text and go back out the same way, so the fields
// are cut by position and read leniently rather than parsed into a date type.
// Each reader widens a two-digit year its own way; the collectors' file
// layouts were settled on those differences, so they are kept as they are.
#include "ChartUtl.h"

#include "platform/Clock.h"

#include <QLatin1Char>

#include <limits>

namespace {

bool isLeap(qint64 y)
{
    if (y % 400 == 0)
        return true;
    if (y % 100 == 0)
        return false;
    return y % 4 == 0;
}

int febDays(qint64 y) { return isLeap(y) ? 29 : 28; }

// One field of `text`, 0-based `from`, read the lenient way every number in
// the system is read: text that is not a number is 0.
qint32 field(const QString &text, qsizetype from, qsizetype count)
{
    return Toint(ShortString(text.mid(from, count)));
}

qint32 field(const QByteArray &text, qsizetype from, qsizetype count)
{
    return Toint(ShortString(text.mid(from, count)));
}

struct Ymd
{
    qint64 y = 0;
    qint32 m = 0;
    qint32 d = 0;
};

// The six- and eight-digit forms as the next-day and previous-day helpers
// read them: a two-digit year is always this century.
bool readForStep(const QString &date, Ymd &out)
{
    if (date.size() == 6) {
        out = {field(date, 0, 2) + 2000, field(date, 2, 2), field(date, 4, 2)};
        return true;
    }
    if (date.size() == 8) {
        out = {field(date, 0, 4), field(date, 4, 2), field(date, 6, 2)};
        return true;
    }
    return false;
}

// Month and day keep two places; a value that needs more (or a sign) is
// written as it is, since nothing here corrects out-of-range fields.
QString twoPlaces(qint32 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QString rebuild(const Ymd &date, qsizetype length)
{
    const QString year = QString::number(date.y);
    const QString y = length == 6 ? year.mid(2, 2) : year;
    return y + twoPlaces(date.m) + twoPlaces(date.d);
}

// Days in month `M` of year `y`; anything that is not a 31-day month or
// February counts as 30, which is what the day numbers were always built on.
int getDate(qint64 y, qint32 M)
{
    switch (M) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        return 31;
    case 2:
        return febDays(y);
    default:
        return 30;
    }
}

qint64 floorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Leap years in [from, to), counted without walking the years so that a
// far-off StandardYear costs nothing.
qint64 leapYearsBetween(qint64 from, qint64 to)
{
    // Leap years before `y`, up to a constant that cancels in the difference.
    const auto upTo = [](qint64 y) {
        return floorDiv(y - 1, 4) - floorDiv(y - 1, 100) + floorDiv(y - 1, 400);
    };
    return upTo(to) - upTo(from);
}

// Either date form read for the three-way comparison; false when unreadable.
bool readForCompare(const AnsiStr<10> &text, Ymd &out)
{
    const QByteArray b = text.bytes();
    if (b.size() == 6) {
        const qint32 yy = field(b, 0, 2);
        out = {yy + (yy >= 50 ? 1900 : 2000), field(b, 2, 2), field(b, 4, 2)};
    } else if (b.size() == 8) {
        out = {field(b, 0, 4), field(b, 4, 2), field(b, 6, 2)};
    } else {
        return false;
    }
    return out.y != 0;
}

} // namespace

void IncDate(QString &Date)
{
    Ymd d;
    if (!readForStep(Date, d))
        return;

    ++d.d;
    bool nextMonth = false;
    switch (d.m) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12:
        nextMonth = d.d == 32;
        break;
    case 4: case 6: case 9: case 11:
        nextMonth = d.d == 31;
        break;
    case 2:
        nextMonth = d.d == febDays(d.y) + 1;
        break;
    default:
        break; // no month end to cross
    }
    if (nextMonth) {
        ++d.m;
        d.d = 1;
    }
    if (d.m == 13) {
        ++d.y;
        d.m = 1;
        d.d = 1;
    }
    Date = rebuild(d, Date.size());
}

void DecDate(QString &Date)
{
    // Only the first two slashes go; a third one stays and spoils the length.
    for (int i = 0; i < 2; ++i) {
        const qsizetype p = Date.indexOf(QLatin1Char('/'));
        if (p < 0)
            break;
        Date.remove(p, 1);
    }

    Ymd d;
    if (!readForStep(Date, d))
        return;

    --d.d;
    if (d.d == 0) {
        --d.m;
        switch (d.m) {
        case 0:
            --d.y;
            d.m = 12;
            d.d = 31;
            break;
        case 1: case 3: case 5: case 7: case 8: case 10: case 12:
            d.d = 31;
            break;
        case 2:
            d.d = febDays(d.y);
            break;
        case 4: case 6: case 9: case 11:
            d.d = 30;
            break;
        default:
            break; // a month that does not exist has no last day
        }
    }
    Date = rebuild(d, Date.size());
}

qint32 chgDateToInt(int StandardYear, const ShortString &Date)
{
    const QByteArray b = Date.bytes();
    Ymd d;
    if (b.size() == 6) {
        const qint32 yy = field(b, 0, 2);
        d = {yy + (yy >= 45 ? 1900 : 2000), field(b, 2, 2), field(b, 4, 2)};
    } else if (b.size() == 8) {
        d = {field(b, 0, 4), field(b, 4, 2), field(b, 6, 2)};
    } else {
        return 0;
    }

    // 64-bit all the way: a day number that does not fit the result is
    // unreadable rather than wrapped.
    qint64 n = 0;
    if (d.y > StandardYear) {
        const qint64 years = d.y - StandardYear;
        n += years * 365 + leapYearsBetween(StandardYear, d.y);
    }
    for (qint32 m = 1; m < d.m; ++m)
        n += getDate(d.y, m);
    n += d.d;

    if (n > std::numeric_limits<qint32>::max() || n < std::numeric_limits<qint32>::min())
        return 0;
    return static_cast<qint32>(n);
}

int CheckEqualDate(const AnsiStr<10> &ExistDate, const AnsiStr<10> &AddDate)
{
    Ymd a;
    Ymd b;
    if (!readForCompare(ExistDate, a) || !readForCompare(AddDate, b))
        return -99;
    const auto cmp = [](qint64 x, qint64 y) { return x < y ? -1 : (x > y ? 1 : 0); };
    if (const int c = cmp(a.y, b.y))
        return c;
    if (const int c = cmp(a.m, b.m))
        return c;
    return cmp(a.d, b.d);
}

bool CheckWeekDay(const QString &Date)
{
    if (Date.isEmpty())
        return false;

    QString six = Date;
    const bool slashed = Date.contains(QLatin1Char('/'));
    if (Date.size() == 10 && slashed)
        six = Date.mid(2, 2) + Date.mid(5, 2) + Date.mid(8, 2);
    else if (Date.size() == 8 && slashed)
        six = Date.mid(0, 2) + Date.mid(3, 2) + Date.mid(6, 2);
    else if (Date.size() == 8)
        six = Date.mid(2, 6);

    // 1945-01-01 was a Monday, so day 1 of this count is a Monday too.
    const qint32 n = chgDateToInt(1945, ShortString(six));
    const qint32 wd = n % 7;
    return wd >= 1 && wd <= 5;
}

void GetNowTime(int &H, int &M)
{
    const QTime t = Platform::Clock::timeOfDay();
    H = t.hour();
    M = t.minute();
}

// Literal slashes, whatever the locale's own date separator: the collectors
// cut these texts by position.
QString Get2DateForm() { return Platform::Clock::today().toString(QStringLiteral("yy/MM/dd")); }

QString Get4DateForm() { return Platform::Clock::today().toString(QStringLiteral("yyyy/MM/dd")); }
