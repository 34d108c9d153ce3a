/*
 * Holds an INI file as a list of lines, each with its decoded text and the bytes it had on disk,
 * so that unedited lines are written back unchanged. find() walks the lines to locate a section
 * and key. The read functions parse the value found there, and the write functions replace that
 * one line or insert a new one in the file's encoding. Edits stay in memory until save() joins the
 * lines with CR LF and hands the bytes to Platform::replaceFile.
 */
#include "TavrelIni.h"

#include "platform/Ansi.h"
#include "platform/Paths.h"


#include <optional>

using Platform::TextEncoding;

namespace {

// Splits at CR LF, LF or CR; a final line end adds no line. Working on bytes
// keeps each line's own bytes: CP932 has characters with two codes, and a
// decode and encode would quietly trade one for the other in lines that are
// not ours. No CP932 trail byte is a CR or LF, so the split is safe.
QList<QByteArray> splitByteLines(const QByteArray &b)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b[i];
        if (c != '\r' && c != '\n')
            continue;
        lines << b.mid(start, i - start);
        // CR LF counts as one line end: "a\r\nb\rc\n" gives "a", "b" and "c", while "a\n\nb" keeps
        // the empty middle line.
        if (c == '\r' && i + 1 < b.size() && b[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < b.size())
        lines << b.mid(start);
    return lines;
}

bool sectionHeader(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype close = t.lastIndexOf(QLatin1Char(']'));
    // lastIndexOf gives -1 when there is no ']'. Taking the last one makes "[a]b]" name "a]b", and
    // text after it, as in "[Main] ; note", is ignored.
    if (close < 1)
        return false;
    *name = t.mid(1, close - 1).trimmed();
    return true;
}

bool keyLine(const QString &line, QString *key, QString *value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('[')))
        return false;
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // A line with no '=', or one that starts with '=', holds no key; comments and blank lines are
    // turned away here or above.
    if (eq <= 0)
        return false;
    *key = t.left(eq).trimmed();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    return !key->isEmpty();
}

// An optional sign and ASCII digits within 32 bits; toInt alone would also
// take surrounding blanks.
std::optional<int> integerValue(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const bool sign = i == 0 && (c == QLatin1Char('-') || c == QLatin1Char('+'));
        // Only the first character may be a sign: "+12" passes, " 12" and "1-2" do not. An empty
        // text, a lone sign or a value past 32 bits gets through the loop but fails toInt.
        if (!sign && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return std::nullopt;
    }
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

IniFile::IniFile(const QString &winPath)
    : m_path(winPath)
{
    const auto data = Platform::readFile(winPath);
    // A missing file leaves no lines, the ANSI encoding and no mark, so save() would create a
    // plain CP932 file.
    if (!data)
        return;
    const auto bom = Platform::detectBom(*data);
    m_bom = bom.has_value();
    m_encoding = bom.value_or(TextEncoding::Ansi);

    // UTF-16 lines are rebuilt through makeLine, so their bytes are encoded again rather than kept
    // as read.
    if (m_encoding == TextEncoding::Utf16LE || m_encoding == TextEncoding::Utf16BE) {
        const QString text = Platform::decodeText(*data, TextEncoding::Ansi);
        for (const QString &l : Platform::splitLines(text))
            m_lines << makeLine(l);
        return;
    }
    // The three bytes dropped are a UTF-8 byte-order mark; save() writes the mark again.
    const QByteArray body = m_bom ? data->mid(3) : *data;
    for (const QByteArray &b : splitByteLines(body)) {
        const QString text = m_encoding == TextEncoding::Utf8 ? QString::fromUtf8(b) : Platform::fromAnsi(b);
        m_lines << Line{text, b};
    }
}

IniFile::Line IniFile::makeLine(const QString &text) const
{
    return Line{text, Platform::encodeText(text, m_encoding)};
}

IniFile::Place IniFile::find(const QString &section, const QString &key) const
{
    Place p;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines[i].text;
        QString name;
        if (sectionHeader(line, &name)) {
            if (p.section >= 0)
                break;
            if (sameName(name, section))
                p.section = p.end = i;
            continue;
        }
        if (p.section < 0 || !keyLine(line, &name, nullptr))
            continue;
        if (sameName(name, key)) {
            p.key = i;
            return p;
        }
        // end follows the section's last key line, so comments and blank lines after it do not
        // move it.
        p.end = i;
    }
    // One past the last key, or past the header for an empty section. For "[A]", "x=1", ";c", "",
    // "[B]", a new key of A goes at 2, before the comment.
    if (p.section >= 0)
        ++p.end;
    return p;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const
{
    const Place p = find(section, key);
    // A key that is present with an empty value returns empty text, not def.
    if (p.key < 0)
        return def;
    QString name;
    QString value;
    keyLine(m_lines[p.key].text, &name, &value);
    // The Windows functions drop a pair of enclosing quotes, single or double.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const
{
    // Quotes are stripped before parsing, so a quoted 5 reads as 5; a missing key reads as empty
    // text, which gives def.
    return integerValue(readString(section, key, QString())).value_or(def);
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const
{
    const auto n = integerValue(readString(section, key, QString()));
    return n ? *n != 0 : def;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const Place p = find(section, key);
    if (p.key >= 0) {
        QString spelled;
        keyLine(m_lines[p.key].text, &spelled, nullptr);
        // The line is rebuilt from the trimmed key, so "  Width = 10" becomes "Width=20": leading
        // blanks and the spaces around '=' are lost.
        m_lines[p.key] = makeLine(spelled + QLatin1Char('=') + value);
        return;
    }
    const Line entry = makeLine(key + QLatin1Char('=') + value);
    if (p.section >= 0) {
        m_lines.insert(p.end, entry);
        return;
    }
    m_lines << makeLine(QLatin1Char('[') + section + QLatin1Char(']')) << entry;
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::save()
{
    // Encoded like the lines, so a UTF-16 file gets two-unit line ends. Every line, the last one
    // included, ends with one.
    const QByteArray lineEnd = Platform::encodeText(QStringLiteral("\r\n"), m_encoding);
    QByteArray out = m_bom ? Platform::encodeText(QString(), m_encoding, true) : QByteArray();
    for (const Line &l : std::as_const(m_lines)) {
        out += l.bytes;
        out += lineEnd;
    }
    // Tavrel never finds a half-written settings file.
    return Platform::replaceFile(m_path, out);
}
