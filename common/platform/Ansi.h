// The ANSI code page of the systems we serve: code page 932 (Shift-JIS).
// Every text file that Tavrel reads is in it, so every conversion to and from
// bytes on disk goes through here.
#pragma once

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstring>

namespace Platform {

// Text to CP932 bytes; a character the code page lacks becomes "?".
QByteArray toAnsi(const QString &text);
// CP932 bytes to text; a byte sequence the code page does not define becomes "?".
QString fromAnsi(const QByteArray &bytes);

// CP932 bytes that arrive in pieces (a page as the network delivers it) to
// text, without holding the bytes whole: the text is exactly fromAnsi() of
// all the pieces joined, wherever the pieces were cut.
class AnsiDecoder
{
public:
    // Appends to `out` the text of every complete character so far.
    void decode(const char *data, qsizetype size, QString &out);
    // Appends the rest; the decoder is then ready for new bytes.
    void finish(QString &out);

private:
    QByteArray m_pending;
    qsizetype m_scanned = 0;   // bytes of m_pending already walked
    qsizetype m_runStart = -1; // where the run still open starts, if any
};

} // namespace Platform

// A "short string": at most N bytes in the ANSI code page, stored with its
// length. Assigning a longer value keeps the first N bytes, which may split a
// double-byte character, exactly as Tavrel's own records do.
template <int N>
class AnsiStr
{
public:
    static constexpr int capacity = N;

    AnsiStr() = default;
    AnsiStr(const char *bytes) { assignBytes(QByteArray(bytes)); }
    AnsiStr(const QByteArray &bytes) { assignBytes(bytes); }
    AnsiStr(const QString &text) { assignBytes(Platform::toAnsi(text)); }
    template <int M>
    AnsiStr(const AnsiStr<M> &other) { assignRaw(other.data(), other.length()); }
    // Only the bytes in use are copied: list readers copy many short fields.
    AnsiStr(const AnsiStr &other) { assignRaw(other.m_data, other.m_len); }
    AnsiStr &operator=(const AnsiStr &other)
    {
        assignRaw(other.m_data, other.m_len);
        return *this;
    }

    static AnsiStr fromBytes(const QByteArray &bytes) { return AnsiStr(bytes); }

    QByteArray bytes() const { return QByteArray(m_data, m_len); }
    const char *data() const { return m_data; }
    QString toString() const { return Platform::fromAnsi(bytes()); }
    int length() const { return m_len; }
    bool isEmpty() const { return m_len == 0; }
    // 0-based byte access; callers that follow 1-based positions subtract one.
    unsigned char at(int i) const { return static_cast<unsigned char>(m_data[i]); }
    void clear() { m_len = 0; }

    friend bool operator==(const AnsiStr &a, const AnsiStr &b)
    {
        return a.m_len == b.m_len && std::memcmp(a.m_data, b.m_data, a.m_len) == 0;
    }

private:
    void assignBytes(const QByteArray &b) { assignRaw(b.constData(), static_cast<int>(b.size())); }
    void assignRaw(const char *bytes, int len)
    {
        m_len = std::min<int>(N, len);
        std::memmove(m_data, bytes, static_cast<size_t>(m_len));
    }

    // Bytes past m_len are never read.
    char m_data[N > 0 ? N : 1];
    int m_len = 0;
};

using ShortString = AnsiStr<255>;
