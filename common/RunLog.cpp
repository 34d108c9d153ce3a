#include "RunLog.h"

#include "platform/Clock.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <mutex>

namespace RunLog {
namespace {

constexpr qint64 kRotateAt = 1024 * 1024;
constexpr int kOldLogs = 3;
constexpr int kKeptPages = 20;

std::mutex &lock()
{
    static std::mutex m;
    return m;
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

bool carriesCredentials(const QString &name)
{
    static const QRegularExpression names(
        QStringLiteral("^(crumb|token|access_token|key|apikey|api_key|password|passwd|pass|pwd|secret|session|sessionid|"
                       "sid|auth|authorization|signature|sig|cookie)$"),
        QRegularExpression::CaseInsensitiveOption);
    return names.match(name).hasMatch();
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

QString safeUrl(const QString &url)
{
    QUrl u(url);
    if (!u.isValid())
        return url.section(QLatin1Char('?'), 0, 0);
    u.setUserInfo(QString());
    if (u.hasQuery()) {
        QUrlQuery query(u);
        auto items = query.queryItems(QUrl::FullyEncoded);
        for (auto &item : items)
            if (carriesCredentials(item.first))
                item.second = QStringLiteral("***");
        query.setQueryItems(items);
        u.setQuery(query);
    }
    return u.toString(QUrl::FullyEncoded);
}

void keepPage(const QString &source, const QString &page, const QString &missingMarker)
{
    std::lock_guard<std::mutex> guard(lock());
    if (page.isEmpty()) {
        append(QStringLiteral("%1: 目印が見つかりません「%2」 ページが空です").arg(source, missingMarker));
        return;
    }
    const QString folder = Platform::stateFolder() + QStringLiteral("/pages");
    QDir().mkpath(folder);
    // A source name is a file name here, nothing more.
    QString name = source;
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    const QString stamp = Platform::Clock::now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString file = folder + QLatin1Char('/') + name + QLatin1Char('-') + stamp + QStringLiteral(".html");
    for (int n = 2; QFileInfo::exists(file); ++n)
        file = folder + QLatin1Char('/') + name + QLatin1Char('-') + stamp + QStringLiteral("-%1.html").arg(n);
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(page.toUtf8());
    f.close();
    QFileInfoList kept = QDir(folder).entryInfoList({QStringLiteral("*.html")}, QDir::Files, QDir::Time);
    for (qsizetype i = kKeptPages; i < kept.size(); ++i)
        QFile::remove(kept[i].filePath());
    append(QStringLiteral("%1: 目印が見つかりません「%2」 ページを保存: %3").arg(source, missingMarker, QFileInfo(file).fileName()));
}

} // namespace RunLog
