// Code page 932 through Windows' own converter, giving exactly the bytes and
// text that glibc's "CP932" gives on Linux: Tavrel's files must not depend
// on the system that wrote them.
#include "platform/AnsiCodec.h"

#include <QChar>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <climits>
#include <string>

namespace Platform::AnsiCodec {
namespace {

constexpr UINT kCodePage = 932;

// glibc writes these characters with the code of a look-alike, one way
// only (reading the code back gives the look-alike). Windows, asked for no
// best-fit guesses, has no code for them; its best-fit table would go much
// further (an accented letter as the plain one), which is not wanted.
char16_t lookAlike(char16_t c)
{
    switch (c) {
    case 0x00A2: return 0xFFE0; // cent sign
    case 0x00A3: return 0xFFE1; // pound sign
    case 0x00A5: return 0x005C; // yen sign: the byte 0x5C
    case 0x00AC: return 0xFFE2; // not sign
    case 0x2014: return 0x2015; // em dash
    case 0x2016: return 0x2225; // double vertical line
    case 0x203E: return 0x007E; // overline: the byte 0x7E
    case 0x2212: return 0xFF0D; // minus sign
    case 0x301C: return 0xFF5E; // wave dash
    default: return c;
    }
}

void appendEncoded(QByteArray &out, const wchar_t *units, int count)
{
    if (count <= 0)
        return;
    // At most two bytes a unit.
    const qsizetype at = out.size();
    out.resize(at + 2 * count);
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(kCodePage, WC_NO_BEST_FIT_CHARS, units, count,
                                      out.data() + at, 2 * count, "?", &usedDefault);
    out.resize(at + std::max(n, 0));
}

// The characters Windows writes as the single bytes glibc leaves undefined
// (see below); glibc has no code for them.
bool lacksCode(char16_t c) { return c == 0x0080 || (c >= 0xF8F0 && c <= 0xF8F3); }

// Whether `b` starts a two-byte character of code page 932.
bool isLeadByte(uchar b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// The single bytes glibc leaves undefined though Windows gives them a code
// (0x80 as U+0080, 0xA0 and 0xFD to 0xFF as private-use characters).
bool isUndefinedSingle(uchar b) { return b == 0x80 || b == 0xA0 || b >= 0xFD; }

} // namespace

QByteArray encode(const char16_t *units, qsizetype count)
{
    QByteArray out;
    out.reserve(count * 2);
    std::wstring plain;
    plain.reserve(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        const char16_t c = units[i];
        if (!QChar::isSurrogate(c) && !lacksCode(c)) {
            plain.push_back(static_cast<wchar_t>(lookAlike(c)));
            continue;
        }
        // No character outside the basic plane has a code, and neither has
        // a lone surrogate; a pair is one character and one "?".
        appendEncoded(out, plain.data(), static_cast<int>(plain.size()));
        plain.clear();
        out.append('?');
        if (QChar::isHighSurrogate(c) && i + 1 < count && QChar::isLowSurrogate(units[i + 1]))
            ++i;
    }
    appendEncoded(out, plain.data(), static_cast<int>(plain.size()));
    return out;
}

namespace {

// Whether the run holds a single byte that Windows defines and glibc does
// not, walking lead and trail bytes as the code page pairs them.
bool hasUndefinedSingle(const uchar *d, qsizetype count)
{
    for (qsizetype i = 0; i < count; i += isLeadByte(d[i]) ? 2 : 1) {
        if (isUndefinedSingle(d[i]))
            return true;
    }
    return false;
}

} // namespace

qsizetype decode(const char *bytes, qsizetype count, char16_t *out)
{
    const auto *d = reinterpret_cast<const uchar *>(bytes);
    // Most runs are text the code page defines: one call converts it whole.
    // Only a run that Windows refuses, or that holds a byte glibc leaves
    // undefined, is walked character by character below.
    if (count <= INT_MAX && !hasUndefinedSingle(d, count)) {
        const int n = MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(count),
                                          reinterpret_cast<wchar_t *>(out), static_cast<int>(count));
        if (n > 0)
            return n;
    }
    qsizetype len = 0;
    qsizetype i = 0;
    while (i < count) {
        const uchar b = d[i];
        if (b < 0x80) {
            out[len++] = b;
            ++i;
            continue;
        }
        const int width = isLeadByte(b) ? 2 : 1;
        wchar_t unit = 0;
        // Windows, told to refuse what is undefined, would otherwise give
        // U+30FB for it; glibc's "?" and one byte onward is what we keep.
        if (i + width <= count && !(width == 1 && isUndefinedSingle(b))
            && MultiByteToWideChar(kCodePage, MB_ERR_INVALID_CHARS, bytes + i, width, &unit, 1) == 1) {
            out[len++] = static_cast<char16_t>(unit);
            i += width;
        } else {
            out[len++] = u'?';
            ++i;
        }
    }
    return len;
}

} // namespace Platform::AnsiCodec
