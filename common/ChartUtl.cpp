#include "ChartUtl.h"

#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Ui.h"

#include <QByteArray>
#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <type_traits>
#include <vector>

namespace {

// Blanks and control characters, the set the chart program's own trimming
// removes.
bool isLow(QChar c) { return c.unicode() <= 0x20; }

// Number of binary digits after the point in the exact value of `x`; the
// exact decimal expansion of a double has the same number of decimals.
int binaryDecimals(double x)
{
    int f = 0;
    double y = std::fabs(x);
    while (y != std::floor(y)) {
        y *= 2.0; // exact: a value with a fraction is far below the overflow
        ++f;
    }
    return f;
}

// The shared number layout: `d` decimals, halves away from zero judged on the
// exact binary value, a leading "-", spaces on the left up to `w` characters
// and never shortened. A value that rounds to zero is written without a sign,
// so files never carry "-0" or "-0.00".
QByteArray formatFixed(double r, int w, int d)
{
    d = std::max(d, 0);
    QByteArray out;
    if (std::isnan(r)) {
        out = "NAN";
    } else if (std::isinf(r)) {
        out = r < 0 ? "-INF" : "INF";
    } else {
        // printf's own rounding settles exact ties to even, so ask it for the
        // exact expansion (no rounding at all) and round the digits here.
        const int prec = std::max(binaryDecimals(r), d + 1);
        const int need = std::snprintf(nullptr, 0, "%.*f", prec, std::fabs(r));
        std::vector<char> buf(static_cast<size_t>(need) + 1);
        std::snprintf(buf.data(), buf.size(), "%.*f", prec, std::fabs(r));
        QByteArray digits(buf.data(), need);

        const qsizetype point = digits.indexOf('.');
        const bool up = digits.at(point + 1 + d) >= '5';
        digits.truncate(point + 1 + d); // keep `d` decimals
        if (d == 0)
            digits.chop(1); // the point itself
        if (up) {
            qsizetype i = digits.size() - 1;
            for (; i >= 0; --i) {
                if (digits.at(i) == '.')
                    continue;
                if (digits.at(i) == '9') {
                    digits[i] = '0';
                } else {
                    digits[i] = static_cast<char>(digits.at(i) + 1);
                    break;
                }
            }
            if (i < 0)
                digits.prepend('1');
        }
        const bool allZero =
            std::all_of(digits.cbegin(), digits.cend(), [](char c) { return c == '0' || c == '.'; });
        out = (r < 0 && !allZero) ? QByteArray("-") + digits : digits;
    }
    if (out.size() < w)
        out.prepend(QByteArray(w - out.size(), ' '));
    return out;
}

// TostrN and TostrZero before their different endings: zero has its own
// layout, and the text is cut to N1 + N2 characters.
QByteArray fixedCut(double r, int n1, int n2)
{
    QByteArray s;
    if (r == 0) {
        const int spaces = n2 == 0 ? n1 - 1 : n1 - n2 - 2;
        s = QByteArray(std::clamp(spaces, 0, 77), ' ');
        s += n2 == 0 ? QByteArray("0") : QByteArray("0.") + QByteArray(std::max(n2, 0), '0');
    } else {
        s = formatFixed(r, n1, n2);
    }
    s.truncate(std::max(n1 + n2, 0));
    return s;
}

// "+12", "-1.5", ".5", "7." are numbers; a lone sign or point, a sign after
// the start and a second point are not.
bool isPlainDecimal(QByteArrayView t)
{
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == '+' || t.at(i) == '-'))
        ++i;
    bool digit = false;
    bool point = false;
    for (; i < t.size(); ++i) {
        const char c = t.at(i);
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    return digit;
}

} // namespace

QString TrimLeft(const QString &s)
{
    qsizetype b = 0;
    while (b < s.size() && isLow(s.at(b)))
        ++b;
    return s.mid(b);
}

QString TrimRight(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && isLow(s.at(e - 1)))
        --e;
    return s.left(e);
}

QString Trim(const QString &s) { return TrimRight(TrimLeft(s)); }

QString getNextStr(QString &line)
{
    const qsizetype p = line.indexOf(QLatin1Char(','));
    if (p < 0) {
        const QString result = Trim(line);
        line.clear();
        return result;
    }
    if (p == 0) {
        line.remove(0, 1);
        return QString();
    }
    const QString result = Trim(line.left(p));
    line = Trim(line.mid(p + 1));
    return result;
}

int ChangeStrToArray(QChar CH, QString str, FieldArray &DT)
{
    for (ShortString &field : DT)
        field.clear();
    if (str.isEmpty())
        return 0;
    // The rest of the text is the window [b, e): after each separator it is
    // trimmed at both ends, which moves the bounds instead of copying it.
    const QChar *d = str.constData();
    qsizetype b = 0;
    qsizetype e = str.size();
    int n = 1;
    for (;;) {
        qsizetype p = b;
        while (p < e && d[p] != CH)
            ++p;
        if (p == e) {
            DT[n] = ShortString(str.mid(b, e - b));
            return n;
        }
        if (p > b)
            DT[n] = ShortString(str.mid(b, p - b));
        b = p + 1;
        while (b < e && isLow(d[b]))
            ++b;
        while (e > b && isLow(d[e - 1]))
            --e;
        ++n;
        if (n > 100)
            return 100;
        if (b == e)
            return n - 1;
    }
}

ShortString pressStr(const ShortString &str, int L)
{
    const int len = str.length();
    QByteArray out;
    // 1-based byte position of the next character. Checking before each
    // character means a double-byte character that starts at L - 1 is kept
    // whole: the name is never split, and never longer than L bytes.
    int p = 1;
    while (p <= len && p < L) {
        const unsigned char c = str.at(p - 1);
        if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF)) {
            out.append(static_cast<char>(c));
            p += 1;
        } else if ((c >= 0x81 && c <= 0x9F) || c >= 0xE0) {
            if (p < len) {
                out.append(static_cast<char>(c));
                out.append(static_cast<char>(str.at(p)));
            }
            p += 2;
        } else {
            break;
        }
    }
    return ShortString(out);
}

AnsiStr<20> Tostr(float R)
{
    return AnsiStr<20>(formatFixed(R, 1, 0));
}

QString TostrS(float R, int N)
{
    const QByteArray s = Tostr(R).bytes();
    // A number wider than N is given as it is: padding can only widen it, and
    // nothing calls this with such numbers.
    const int zeros = std::clamp(N - static_cast<int>(s.size()), 0, 12);
    return QString(zeros, QLatin1Char('0')) + QString::fromLatin1(s);
}

QString TostrN(double R, int N1, int N2)
{
    QByteArray s = fixedCut(R, N1, N2);
    if (s.endsWith('.'))
        s.chop(1);
    return QString::fromLatin1(s);
}

ShortString TostrZero(float R, int N1, int N2)
{
    QByteArray s = fixedCut(R, N1, N2);
    s.replace(' ', '0');
    return ShortString(s);
}

ShortString sizestr2(float size)
{
    if (!std::isfinite(size) || size == std::trunc(size))
        return ShortString(Tostr(size));
    return ShortString(Trim(TostrN(size, 6, 2)));
}

namespace {

// The number reader over any run of characters (UTF-16 text or ANSI bytes):
// no characters of the text outside ASCII take part, so both give the same.
template <typename Char>
float readSingle(const Char *d, qsizetype n)
{
    const auto code = [](Char c) { return static_cast<unsigned>(static_cast<std::make_unsigned_t<Char>>(c)); };
    qsizetype b = 0;
    while (b < n && code(d[b]) <= 0x20)
        ++b;
    while (n > b && code(d[n - 1]) <= 0x20)
        --n;
    QVarLengthArray<char, 64> collected;
    for (qsizetype i = b; i < n; ++i) {
        const unsigned u = code(d[i]);
        if ((u >= '0' && u <= '9') || u == '+' || u == '-' || u == '.')
            collected.append(static_cast<char>(u));
        else if (u == ' ' || u == '\t' || u == ',')
            continue;
        else
            break;
    }
    if (!isPlainDecimal(QByteArrayView(collected.constData(), collected.size())))
        return 0;
    const char *first = collected.constData();
    const char *last = first + collected.size();
    if (*first == '+')
        ++first;
    float value = 0;
    // Converted straight from the decimal text, so the float is the nearest
    // one to what was written. A number beyond the float range is unreadable.
    const auto res = std::from_chars(first, last, value, std::chars_format::fixed);
    if (res.ec != std::errc() || res.ptr != last || !std::isfinite(value))
        return 0;
    return value;
}

} // namespace

float ToSingle(const QString &str)
{
    return readSingle(reinterpret_cast<const char16_t *>(str.utf16()), str.size());
}

qint32 Toint(const ShortString &str)
{
    if (str.isEmpty())
        return 0;
    const double r = readSingle(str.data(), str.length());
    if (r < -2147483647.0 || r > 2147483647.0)
        return 0;
    if (r == std::trunc(r))
        return static_cast<qint32>(r);
    return static_cast<qint32>(std::trunc(r + 0.5));
}

QString GetDrive(const QString &Drive, const QString &Fname)
{
    if (Fname.isEmpty())
        return Drive.isEmpty() ? QString() : Drive + QLatin1Char('\\');
    QString path = Drive.isEmpty() ? Fname : Drive + QLatin1Char('\\') + Fname;
    // A doubled backslash at the very start is a network path; the search
    // keeps finding it there, so it also leaves later pairs alone.
    for (int i = 0; i < 3; ++i) {
        const qsizetype p = path.indexOf(QLatin1String("\\\\"));
        if (p > 0)
            path.remove(p, 1);
    }
    return path;
}

void DeleteDirectory(const QString &path)
{
    Platform::removeFolderToTrash(path);
}

ShortString GetSijoShortName(int Sijo)
{
    static const char *const names[] = {
        "東１", "大１", "名１", "ｼﾞｬｽ", "ﾏｻﾞｰｽﾞ", "指数", "東２",
        "大２", "名２", "外国", "ﾍﾗｸﾚｽ", "札幌", "福岡",
    };
    if (Sijo < 0 || Sijo >= static_cast<int>(std::size(names)))
        return ShortString("   ");
    return ShortString(QString::fromUtf8(names[Sijo]));
}

QString GetUSASymbol(const QString &Fname)
{
    FieldArray fields;
    if (ChangeStrToArray(QLatin1Char(','), Fname, fields) == 0)
        return QString();
    return fields[1].toString();
}

void Delay(bool IdleF, int Num)
{
    Q_UNUSED(IdleF);
    const int times = std::max(Num, 1);
    for (int i = 0; i < times; ++i)
        Platform::Clock::processEvents();
}

void beep()
{
    Platform::ui().beep();
}
