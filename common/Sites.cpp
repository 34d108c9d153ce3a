/*
 * Maps a site name to its base address, preferring a [sites] section in a settings file over a
 * built-in table. The file is named by HARVEX_SITES or found among the shipped files. It is read
 * into fromFile on the first base() call and read again only after reload() clears the loaded
 * flag.
 */
#include "Sites.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QFile>

namespace Sites {
namespace {

const QHash<QString, QString> &defaults()
{
    static const QHash<QString, QString> d = {
        {QStringLiteral("Kabutan"), QStringLiteral("https://kabutan.jp")},
        {QStringLiteral("Investing"), QStringLiteral("https://jp.investing.com")},
        {QStringLiteral("Labo225"), QStringLiteral("http://225labo.jp")},
        {QStringLiteral("TradeMasterLabo"), QStringLiteral("http://trade-master-labo.com")},
        {QStringLiteral("TFX"), QStringLiteral("https://www.tfx.co.jp")},
        {QStringLiteral("NikkeiIndexes"), QStringLiteral("https://indexes.nikkei.co.jp")},
        {QStringLiteral("Minkabu"), QStringLiteral("https://minkabu.jp")},
        {QStringLiteral("YahooJapanFinance"), QStringLiteral("https://finance.yahoo.co.jp")},
        {QStringLiteral("YahooFinance"), QStringLiteral("https://finance.yahoo.com")},
        {QStringLiteral("Monex"), QStringLiteral("https://fund.monex.co.jp")},
        {QStringLiteral("YahooProfile"), QStringLiteral("https://profile.yahoo.co.jp")},
        {QStringLiteral("IFIS"), QStringLiteral("https://kabuyoho.ifis.co.jp")},
        {QStringLiteral("Rakuten"), QStringLiteral("https://www.rakuten-sec.co.jp")},
    };
    return d;
}

QString configFile()
{
    // A set variable wins even when its file cannot be opened; the shipped sites.ini is then not
    // tried.
    const QString env = qEnvironmentVariable("HARVEX_SITES");
    if (!env.isEmpty())
        return env;
    return shippedFile(QStringLiteral("sites.ini"));
}

bool loaded = false;
QHash<QString, QString> fromFile;

void load()
{
    if (loaded)
        return;
    // Set before reading, so a missing or unreadable file is not retried on every call, only after
    // reload().
    loaded = true;
    fromFile.clear();
    const QString file = configFile();
    if (file.isEmpty())
        return;
    // Read as plain text each time: a settings object would keep an old copy
    // of a file that changed within the same second.
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return;
    bool inSites = false;
    for (const QString &raw : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any other bracketed header ends the [sites] part, and keys before the first header
            // are ignored.
            inSites = line.compare(QLatin1String("[sites]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSites || eq <= 0 || line.startsWith(QLatin1Char(';')))
            continue;
        fromFile.insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
}

} // namespace

QString base(const QString &site)
{
    load();
    QString b = fromFile.value(site);
    // An empty value in the file falls back to the built-in default; a name found in neither gives
    // an empty base, and url() then returns the path alone.
    if (b.isEmpty())
        b = defaults().value(site);
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return b;
}

QString url(const QString &site, const QString &pathAndQuery) { return base(site) + pathAndQuery; }

void reload() { loaded = false; }

QString shippedFile(const QString &name)
{
    // applicationDirPath() needs a running application object; without one there is nowhere to
    // search from.
    if (!QCoreApplication::instance())
        return QString();
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString &folder : {QStringLiteral("/config/"), QStringLiteral("/../config/"),
                                  QStringLiteral("/../share/harvex/")}) {
        const QString candidate = dir + folder + name;
        if (QFileInfo::exists(candidate))
            return QDir::cleanPath(candidate);
    }
    return QString();
}

} // namespace Sites
