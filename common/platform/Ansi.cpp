#include "platform/Ansi.h"


#include <cerrno>
#include <iconv.h>

namespace Platform {
namespace {

// Runs iconv over the whole input; where a sequence cannot be converted, "?"
// is emitted and the input advances by one unit of `unit` bytes.
QByteArray convert(const char *to, const char *from, const QByteArray &in, int unit,
                   const QByteArray &replacement)
{
    QByteArray out;
    if (in.isEmpty())
        return out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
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
    iconv_close(cd);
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
    return convert("CP932", "UTF-16LE", utf16, 2, "?");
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
    QByteArray u = convert("UTF-16LE", "CP932", bytes, 1, QByteArray("?\0", 2));
    return QString(reinterpret_cast<const QChar *>(u.constData()), u.size() / 2);
}

} // namespace Platform
