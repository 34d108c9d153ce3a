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

// Text is mostly ASCII (data rows, markers, paths) with a few Japanese
// words: ASCII runs are copied as they are and only the rest goes through
// the converter.
QByteArray toAnsi(const QString &text)
{
    const char16_t *d = reinterpret_cast<const char16_t *>(text.utf16());
    const qsizetype n = text.size();
    QByteArray out(n, Qt::Uninitialized);
    char *o = out.data();
    qsizetype len = 0;
    qsizetype i = 0;
    while (i < n) {
        if (d[i] < 0x80) {
            o[len++] = static_cast<char>(d[i++]);
            continue;
        }
        qsizetype j = i;
        while (j < n && d[j] >= 0x80)
            ++j;
        const QByteArray run = convert("CP932", QByteArray(reinterpret_cast<const char *>(d + i), (j - i) * 2), 2, "?");
        out.resize(len);
        out += run;
        out.resize(len + run.size() + (n - j));
        o = out.data();
        len += run.size();
        i = j;
    }
    out.resize(len);
    return out;
}

namespace {

bool isLeadByte(uchar b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

} // namespace

// The bytes are walked once, as fromAnsi() walks them. Only a run of bytes
// outside ASCII that may still go on is held back: fromAnsi() converts a run
// as a whole, and a piece may end in the middle of one.
void AnsiDecoder::decode(const char *data, qsizetype size, QString &out)
{
    m_pending.append(data, size);
    const auto *d = reinterpret_cast<const uchar *>(m_pending.constData());
    const qsizetype n = m_pending.size();
    qsizetype i = m_scanned;
    while (i < n) {
        if (d[i] < 0x80) {
            m_runStart = -1;
            ++i;
            continue;
        }
        if (m_runStart < 0)
            m_runStart = i;
        if (isLeadByte(d[i])) {
            if (i + 1 >= n)
                break; // its trail byte is still to come
            i += 2;
        } else {
            ++i;
        }
    }
    const qsizetype done = m_runStart < 0 ? i : m_runStart;
    m_scanned = i - done;
    if (m_runStart >= 0)
        m_runStart -= done;
    if (done == 0)
        return;
    out += fromAnsi(m_pending.left(done));
    m_pending.remove(0, done);
}

void AnsiDecoder::finish(QString &out)
{
    out += fromAnsi(m_pending);
    m_pending.clear();
    m_scanned = 0;
    m_runStart = -1;
}

QString fromAnsi(const QByteArray &bytes)
{
    const auto *d = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype n = bytes.size();
    QString out(n, Qt::Uninitialized);
    char16_t *o = reinterpret_cast<char16_t *>(out.data());
    qsizetype len = 0;
    qsizetype i = 0;
    while (i < n) {
        if (d[i] < 0x80) {
            o[len++] = d[i++];
            continue;
        }
        // A run of characters outside ASCII; a lead byte takes its trail
        // byte along, which may itself look like ASCII.
        qsizetype j = i;
        while (j < n && d[j] >= 0x80) {
            j += isLeadByte(d[j]) && j + 1 < n ? 2 : 1;
        }
        const QByteArray u = convert("UTF-16LE", bytes.mid(i, j - i), 1, QByteArray("?\0", 2));
        // One byte never gives more than one UTF-16 unit, so the text
        // already has room for the run.
        std::memcpy(o + len, u.constData(), static_cast<size_t>(u.size()));
        len += u.size() / 2;
        i = j;
    }
    out.resize(len);
    return out;
}

} // namespace Platform
