// glibc's "CP932" converter, which matches code page 932 of Windows.
#include "platform/AnsiCodec.h"

#include <QChar>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace Platform::AnsiCodec {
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
            const auto unitAt = [&](int k) {
                return static_cast<ushort>(static_cast<uchar>(src[k]) | (static_cast<uchar>(src[k + 1]) << 8));
            };
            if (QChar::isHighSurrogate(unitAt(0)) && QChar::isLowSurrogate(unitAt(2)))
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

QByteArray encode(const char16_t *units, qsizetype count)
{
    return convert("CP932", QByteArray(reinterpret_cast<const char *>(units), count * 2), 2, "?");
}

qsizetype decode(const char *bytes, qsizetype count, char16_t *out)
{
    const QByteArray u = convert("UTF-16LE", QByteArray::fromRawData(bytes, count), 1, QByteArray("?\0", 2));
    std::memcpy(out, u.constData(), static_cast<size_t>(u.size()));
    return u.size() / 2;
}

} // namespace Platform::AnsiCodec
