// A sites file for every site a run of Harvex reads, all on one local
// server but for a few named elsewhere.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// The sites file naming `base` for every site any run reads, but for the
// sites in `elsewhere`, named there with their own base.
inline QByteArray allSitesFile(const QString &base, const QMap<QString, QString> &elsewhere = {})
{
    QByteArray sites("[sites]\n");
    for (const char *site : {"Kabutan", "Investing", "Labo225", "TradeMasterLabo", "TFX", "NikkeiIndexes", "Minkabu",
                             "Monex", "YahooFinance", "YahooProfile", "IFIS", "Rakuten"}) {
        const QString name = QLatin1String(site);
        sites += name.toUtf8() + "=" + elsewhere.value(name, base).toUtf8() + "\n";
    }
    return sites;
}
