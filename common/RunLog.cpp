#include "RunLog.h"

#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <mutex>

namespace RunLog {
namespace {

constexpr qint64 kRotateAt = 1024 * 1024;
constexpr int kOldLogs = 3;
constexpr int kKeptPages = 20;
constexpr qint64 kKeptPageBytes = qint64(8) * 1024 * 1024;
constexpr qint64 kKeptBytes = qint64(64) * 1024 * 1024;

std::mutex &lock()
{
    static std::mutex m;
    return m;
}

// The names this log gives the pages it keeps: "<source>-yyyyMMdd-hhmmss"
// with a number when one second saw two, ".html".
bool isKeptPageName(const QString &name)
{
    static const QRegularExpression kept(QStringLiteral("^.+-\\d{8}-\\d{6}(-\\d+)?\\.html$"));
    return kept.match(name).hasMatch();
}

// The newest kept pages stay, at most kKeptPages of them and kKeptBytes in
// all; only files of ours, in the folder itself, are ever removed.
void prunePages(const QString &folder)
{
    const QFileInfoList found = QDir(folder).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Time);
    int count = 0;
    qint64 bytes = 0;
    for (const QFileInfo &page : found) {
        if (!isKeptPageName(page.fileName()))
            continue;
        ++count;
        bytes += page.size();
        if (count > kKeptPages || bytes > kKeptBytes)
            QFile::remove(page.filePath());
    }
}

QString &program()
{
    static QString name = QStringLiteral("Harvex");
    return name;
}

// harvex.log becomes harvex.log.1, and each older one moves up; the oldest
// beyond the third goes.
void rotate(const QString &log)
{
    QFile::remove(log + QStringLiteral(".%1").arg(kOldLogs));
    for (int i = kOldLogs - 1; i >= 1; --i)
        QFile::rename(log + QStringLiteral(".%1").arg(i), log + QStringLiteral(".%1").arg(i + 1));
    QFile::rename(log, log + QStringLiteral(".1"));
}

void append(const QString &text)
{
    const QString log = logFile();
    QDir().mkpath(QFileInfo(log).absolutePath());
    if (QFileInfo(log).size() >= kRotateAt)
        rotate(log);
    QFile f(log);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    // One line per entry, whatever the text holds.
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString stamp = Platform::Clock::now().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    f.write((stamp + QLatin1Char(' ') + program() + QLatin1Char(' ') + line + QLatin1Char('\n')).toUtf8());
}

// A parameter whose value opens an account: its name holds one of these
// words in any letter case (access_token, client_secret, x-api-key,
// jsessionid, ...), or is one of the short names sites use for the same. A
// server reads a name after undoing its %-escapes, so "%74oken" is a token to
// it and is matched as one; masking a harmless "keyword" too costs nothing.
bool carriesCredentials(const QString &encodedName)
{
    const QString name = QString::fromUtf8(QByteArray::fromPercentEncoding(encodedName.toUtf8()));
    static const QLatin1String words[] = {QLatin1String("token"),      QLatin1String("key"),
                                          QLatin1String("secret"),     QLatin1String("password"),
                                          QLatin1String("passphrase"), QLatin1String("credential"),
                                          QLatin1String("auth"),       QLatin1String("session")};
    for (const QLatin1String &word : words)
        if (name.contains(word, Qt::CaseInsensitive))
            return true;
    static const QRegularExpression shortNames(QStringLiteral("^(crumb|sid|sig|signature|cookie|pass|pwd|passwd)$"),
                                               QRegularExpression::CaseInsensitiveOption);
    return shortNames.match(name).hasMatch();
}

// `text` with the value of every credential parameter replaced by "***". A
// parameter begins after any of `starts` (and at the very start when
// `atStart`); its name ends at '=' or at any separator; a credential's value
// runs to the next of `ends`. An empty value stays empty: it shows that the
// address carried none, and hides nothing. Everything else is kept as
// written, escapes included.
QString maskParameters(const QString &text, QLatin1String starts, QLatin1String ends, bool atStart)
{
    const auto isStart = [starts](QChar c) { return starts.contains(c); };
    const auto isEnd = [ends](QChar c) { return ends.contains(c); };
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool inName = atStart;
    while (i < n) {
        if (!inName) {
            out += text[i];
            inName = isStart(text[i]);
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && text[j] != QLatin1Char('=') && !isStart(text[j]) && !isEnd(text[j]))
            ++j;
        const QString name = text.mid(i, j - i);
        out += name;
        i = j;
        inName = false;
        if (j < n && text[j] == QLatin1Char('=') && carriesCredentials(name)) {
            qsizetype k = j + 1;
            while (k < n && !isEnd(text[k]))
                ++k;
            out += QLatin1Char('=');
            if (k > j + 1)
                out += QStringLiteral("***");
            i = k;
        }
    }
    return out;
}

// Where the host of `url` begins, with any user name before it: after
// "scheme://", after a leading "//", else at the start, since libcurl reads
// an address without a scheme as an http one.
qsizetype authorityStart(const QString &url)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    const QRegularExpressionMatch m = scheme.match(url);
    if (m.hasMatch())
        return m.capturedEnd();
    return url.startsWith(QStringLiteral("//")) ? 2 : 0;
}

qsizetype firstOf(const QString &text, QLatin1String chars, qsizetype from)
{
    for (qsizetype i = from; i < text.size(); ++i)
        if (chars.contains(text[i]))
            return i;
    return text.size();
}

// "host", "host:8080", "[::1]:8080", "host:": what an authority without user
// name and password looks like.
bool isHostAndPort(const QString &authority)
{
    qsizetype portAt = 0;
    if (authority.startsWith(QLatin1Char('['))) {
        portAt = authority.indexOf(QLatin1Char(']'));
        if (portAt < 0)
            return false;
        ++portAt;
    } else {
        portAt = authority.indexOf(QLatin1Char(':'));
        if (portAt < 0)
            return true;
    }
    if (portAt == authority.size())
        return true;
    if (authority[portAt] != QLatin1Char(':'))
        return false;
    for (qsizetype i = portAt + 1; i < authority.size(); ++i)
        if (authority[i] < QLatin1Char('0') || authority[i] > QLatin1Char('9'))
            return false;
    return true;
}

// The '@' that ends the user name and password of `url`, or -1. A host holds
// no '@', so the last one before the path ends them, even when a password
// holds '#', '?' or '@' of its own. When the text before the first '/', '?'
// or '#' is no host and port ("alice:p" of "alice:p/w@host/"), the password
// holds a '/' itself, and its '@' is the last one before the next '/'. Where
// the address is ambiguous, more of it is taken for credentials, never less:
// the log may show too little of an address, never a password.
qsizetype userInfoEnd(const QString &url, qsizetype start)
{
    const qsizetype slash = firstOf(url, QLatin1String("/"), start);
    const qsizetype at = slash > start ? url.lastIndexOf(QLatin1Char('@'), slash - 1) : -1;
    if (at >= start)
        return at;
    if (isHostAndPort(url.mid(start, firstOf(url, QLatin1String("/?#"), start) - start)))
        return -1;
    const qsizetype firstAt = url.indexOf(QLatin1Char('@'), start);
    if (firstAt < 0)
        return -1;
    const qsizetype next = url.indexOf(QLatin1Char('/'), firstAt);
    return next < 0 ? url.lastIndexOf(QLatin1Char('@')) : url.lastIndexOf(QLatin1Char('@'), next - 1);
}

} // namespace

QString logFile() { return Platform::stateFolder() + QStringLiteral("/harvex.log"); }

void setProgram(const QString &name)
{
    std::lock_guard<std::mutex> guard(lock());
    program() = name;
}

void write(const QString &text)
{
    std::lock_guard<std::mutex> guard(lock());
    append(text);
}

// Read by hand rather than through QUrl: QUrl refuses addresses that reach
// the log all the same, as failed fetches (a port beyond 65535, a '#' in a
// password), and would write the rest again in its own escapes, while the
// log shows each address as it was given.
QString safeUrl(const QString &url)
{
    const qsizetype start = authorityStart(url);
    const qsizetype at = userInfoEnd(url, start);
    const QString rest = url.mid(at >= 0 ? at + 1 : start);
    const qsizetype hostEnd = firstOf(rest, QLatin1String("/?#"), 0);
    // A fragment never reaches the server and may hold a token of its own
    // (#access_token=...): none of it is shown.
    const qsizetype fragment = firstOf(rest, QLatin1String("#"), hostEnd);
    const qsizetype query = firstOf(rest.left(fragment), QLatin1String("?"), hostEnd);
    // Matrix parameters (";name=value") belong to a path segment; in the
    // query ';' separates too, but a credential's value runs to the next '&'.
    QString out = url.left(start) + rest.left(hostEnd)
        + maskParameters(rest.mid(hostEnd, query - hostEnd), QLatin1String(";"), QLatin1String(";/"), false);
    if (query < fragment)
        out += QLatin1Char('?')
            + maskParameters(rest.mid(query + 1, fragment - query - 1), QLatin1String("&;"), QLatin1String("&"), true);
    return out;
}

void keepPage(const QString &source, const QByteArray &page, const QString &why)
{
    std::lock_guard<std::mutex> guard(lock());
    if (page.isEmpty()) {
        append(QStringLiteral("%1: %2 ページが空です").arg(source, why));
        return;
    }
    // A link named pages may lead to a bigger disk: it is followed for
    // writing, and only our own pages in it are ever removed.
    const QString folder = Platform::stateFolder() + QStringLiteral("/pages");
    QDir().mkpath(folder);
    // A source name is a file name here, nothing more.
    QString name = source;
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    const QString stamp = Platform::Clock::now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString file = folder + QLatin1Char('/') + name + QLatin1Char('-') + stamp + QStringLiteral(".html");
    for (int n = 2; QFileInfo::exists(file); ++n)
        file = folder + QLatin1Char('/') + name + QLatin1Char('-') + stamp + QLatin1Char('-') + QString::number(n)
            + QStringLiteral(".html");
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(page.left(kKeptPageBytes));
    f.close();
    prunePages(folder);
    append(QStringLiteral("%1: %2 ページを保存: %3").arg(source, why, QFileInfo(file).fileName()));
}

} // namespace RunLog
