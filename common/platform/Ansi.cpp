#include "platform/Ansi.h"


#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace Platform {
namespace {

// Opening a converter costs more than converting a list line, so each
// thread keeps one per direction for its lifetime.
struct Converter {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    Converter(const char *to, const char *from) : cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (cd != reinterpret_cast<iconv_t>(-1))
            iconv_close(cd);
    }
};

iconv_t converter(const char *to)
{
    thread_local Converter toAnsi("CP932", "UTF-16LE");
    thread_local Converter fromAnsi("UTF-16LE", "CP932");
    return std::strcmp(to, "CP932") == 0 ? toAnsi.cd : fromAnsi.cd;
}

// Runs iconv over the whole input, into `to` ("CP932" or "UTF-16LE"); where a sequence cannot be converted, "?"
// is emitted and the input advances by one unit of `unit` bytes.
QByteArray convert(const char *to, const QByteArray &in, int unit,
                   const QByteArray &replacement)
{
    QByteArray out;
    if (in.isEmpty())
        return out;
    iconv_t cd = converter(to);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.reserve(in.size() * 2 + 8);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    char buf[4096];
    while (srcLeft > 0) {
        char *dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, static_cast<int>(dst - buf));
        if (r != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL for a sequence cut short at the end: replace it.
        out.append(replacement);
        size_t skip = std::min<size_t>(static_cast<size_t>(unit), srcLeft);
        // A UTF-16 surrogate pair that has no mapping counts as one character.
        if (unit == 2 && srcLeft >= 4) {
            ushort u = static_cast<uchar>(src[0]) | (static_cast<uchar>(src[1]) << 8);
            if (u >= 0xD800 && u < 0xDC00)
                skip = 4;
        }
        src += skip;
        srcLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char *dst = buf;
    size_t dstLeft = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf, static_cast<int>(dst - buf));
    return out;
}

} // namespace

QByteArray toAnsi(const QString &text)
{
    // Fast path: plain ASCII is the same in CP932, except that glibc maps
    // 0x5C and 0x7E to themselves as well, so nothing to do either way.
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return text.toLatin1();
    QByteArray utf16(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return convert("CP932", utf16, 2, "?");
}

QString fromAnsi(const QByteArray &bytes)
{
    bool ascii = true;
    for (char c : bytes) {
        if (static_cast<uchar>(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return QString::fromLatin1(bytes);
    QByteArray u = convert("UTF-16LE", bytes, 1, QByteArray("?\0", 2));
    return QString(reinterpret_cast<const QChar *>(u.constData()), u.size() / 2);
}

} // namespace Platform
