#include "platform/Registry.h"

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <vector>
#else
#include "platform/Paths.h"

#include <QFile>
#include <QStringList>
#endif

namespace Platform {

#ifdef Q_OS_WIN

namespace {

HKEY rootKey(const QString &name)
{
    static const struct {
        const char *longName;
        const char *shortName;
        HKEY key;
    } roots[] = {
        {"HKEY_CURRENT_USER", "HKCU", HKEY_CURRENT_USER},
        {"HKEY_LOCAL_MACHINE", "HKLM", HKEY_LOCAL_MACHINE},
        {"HKEY_CLASSES_ROOT", "HKCR", HKEY_CLASSES_ROOT},
        {"HKEY_USERS", "HKU", HKEY_USERS},
    };
    for (const auto &r : roots) {
        if (name.compare(QLatin1String(r.longName), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String(r.shortName), Qt::CaseInsensitive) == 0)
            return r.key;
    }
    return nullptr;
}

} // namespace

QString readRegistryString(const QString &key, const QString &valueName)
{
    const qsizetype sep = key.indexOf(QLatin1Char('\\'));
    const HKEY root = rootKey(key.left(sep));
    if (!root)
        return QString();
    const std::wstring subKey = sep < 0 ? std::wstring() : key.mid(sep + 1).toStdWString();
    const std::wstring value = valueName.toStdWString();
    const wchar_t *valueArg = valueName.isEmpty() ? nullptr : value.c_str();
    // Only strings count; an expandable one is read as it is stored.
    const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
    // The value may change between asking its size and reading it: ask
    // again, a few times, while it grows.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD size = 0;
        if (RegGetValueW(root, subKey.c_str(), valueArg, flags, nullptr, nullptr, &size) != ERROR_SUCCESS)
            return QString();
        std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1);
        size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        const LSTATUS rc = RegGetValueW(root, subKey.c_str(), valueArg, flags, nullptr, buffer.data(), &size);
        if (rc == ERROR_MORE_DATA)
            continue;
        if (rc != ERROR_SUCCESS)
            return QString();
        // The size counts the terminating zero that RegGetValueW guarantees.
        qsizetype units = static_cast<qsizetype>(size / sizeof(wchar_t));
        while (units > 0 && buffer[static_cast<size_t>(units - 1)] == L'\0')
            --units;
        return QString::fromWCharArray(buffer.data(), units);
    }
    return QString();
}

#else

namespace {

int hexValue(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return c.unicode() - '0';
    if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        return c.unicode() - 'a' + 10;
    if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
        return c.unicode() - 'A' + 10;
    return -1;
}

// Reads an escaped name or string from `line` at `pos` up to the unescaped
// `close`, and leaves `pos` after it. Wine writes every character above
// 0x7F as "\x" and up to four hex digits (four when a hex digit follows),
// control characters as C or octal escapes, and puts "\" before "\" and
// before the closing characters.
bool readEscaped(const QString &line, qsizetype &pos, QChar close, QString *out)
{
    out->clear();
    while (pos < line.size()) {
        const QChar c = line[pos++];
        if (c == close)
            return true;
        if (c != QLatin1Char('\\') || pos >= line.size()) {
            out->append(c);
            continue;
        }
        const QChar e = line[pos++];
        switch (e.unicode()) {
        case 'a': out->append(QChar(0x07)); break;
        case 'b': out->append(QChar(0x08)); break;
        case 't': out->append(QChar(0x09)); break;
        case 'n': out->append(QChar(0x0A)); break;
        case 'v': out->append(QChar(0x0B)); break;
        case 'f': out->append(QChar(0x0C)); break;
        case 'r': out->append(QChar(0x0D)); break;
        case 'e': out->append(QChar(0x1B)); break;
        case 'x': {
            char16_t code = 0;
            int digits = 0;
            for (; digits < 4 && pos < line.size() && hexValue(line[pos]) >= 0; ++digits)
                code = char16_t(code * 16 + hexValue(line[pos++]));
            out->append(digits ? QChar(code) : e);
            break;
        }
        default:
            if (e >= QLatin1Char('0') && e <= QLatin1Char('7')) {
                char16_t code = char16_t(e.unicode() - '0');
                for (int n = 1; n < 3 && pos < line.size() && line[pos] >= QLatin1Char('0')
                     && line[pos] <= QLatin1Char('7');
                     ++n)
                    code = char16_t(code * 8 + (line[pos++].unicode() - '0'));
                out->append(QChar(code));
            } else {
                out->append(e);
            }
        }
    }
    return false;
}

void skipBlanks(const QString &line, qsizetype &pos)
{
    while (pos < line.size() && (line[pos] == QLatin1Char(' ') || line[pos] == QLatin1Char('\t')))
        ++pos;
}

// The string of a value line's data part at `pos`: "text" or, for an
// expandable string, str(2):"text". Anything else is no string.
QString stringData(const QString &line, qsizetype pos)
{
    if (QStringView(line).mid(pos).startsWith(QLatin1String("str(2):")))
        pos += 7;
    if (pos >= line.size() || line[pos] != QLatin1Char('"'))
        return QString();
    QString value;
    ++pos;
    return readEscaped(line, pos, QLatin1Char('"'), &value) ? value : QString();
}

} // namespace

QString readRegistryString(const QString &key, const QString &valueName)
{
    // user.reg holds HKEY_CURRENT_USER, its keys written relative to it.
    const qsizetype sep = key.indexOf(QLatin1Char('\\'));
    const QString root = key.left(sep);
    if (root.compare(QLatin1String("HKEY_CURRENT_USER"), Qt::CaseInsensitive) != 0
        && root.compare(QLatin1String("HKCU"), Qt::CaseInsensitive) != 0)
        return QString();
    QString path = sep < 0 ? QString() : key.mid(sep + 1);
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);

    QFile f(winePrefix() + QLatin1String("/user.reg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));

    bool inKey = false;
    QString name;
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        qsizetype pos = 1;
        if (line.startsWith(QLatin1Char('['))) {
            // "[Software\\Tavrel\\directory] 1700000000": the number is the
            // time of the last change.
            if (inKey)
                break;
            inKey = readEscaped(line, pos, QLatin1Char(']'), &name)
                && name.compare(path, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inKey)
            continue;
        if (line.startsWith(QLatin1Char('@')))
            name.clear();
        else if (!line.startsWith(QLatin1Char('"')) || !readEscaped(line, pos, QLatin1Char('"'), &name))
            continue;
        if (name.compare(valueName, Qt::CaseInsensitive) != 0)
            continue;
        skipBlanks(line, pos);
        if (pos >= line.size() || line[pos] != QLatin1Char('='))
            continue;
        ++pos;
        skipBlanks(line, pos);
        return stringData(line, pos);
    }
    return QString();
}

#endif

} // namespace Platform
