#include "platform/Ansi.h"

#include "platform/AnsiCodec.h"

#include <cstring>

namespace Platform {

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
        const QByteArray run = AnsiCodec::encode(d + i, j - i);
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
        // One byte never gives more than one UTF-16 unit, so the text
        // already has room for the run.
        len += AnsiCodec::decode(bytes.constData() + i, j - i, o + len);
        i = j;
    }
    out.resize(len);
    return out;
}

} // namespace Platform
