// Text data files for the audit: rows that pass every check, the Tokyo and
// New York sessions around the new year 2025, and a Tavrel home holding
// such files in its text and US folders, with the files the --check cases
// and the 点検 buttons read (a gap, a holiday that is none, a special
// closure that is none, an impossible row and a file that stopped). Shared
// by the audit's test and its test through the window's buttons.
#pragma once

#include "Fixtures.h"
#include "TempPrefix.h"

#include <QDir>
#include <QMap>
#include <QStringList>

// A row of the day `date` (yymmdd or yyyymmdd) with prices that pass every
// check.
inline QString goodRow(const QString &date, const QString &prices = QStringLiteral("100,110,90,105,1000"))
{
    return date + QLatin1Char(',') + prices;
}

inline QStringList goodRows(const QStringList &dates, const QString &prices = QStringLiteral("100,110,90,105,1000"))
{
    QStringList rows;
    for (const QString &d : dates)
        rows << goodRow(d, prices);
    return rows;
}

inline QStringList without(QStringList dates, const QStringList &gone)
{
    for (const QString &g : gone)
        dates.removeAll(g);
    return dates;
}

// Every Tokyo session from 27 December 2024 to 15 January 2025: the
// exchange shuts from 31 December to 3 January, and 13 January is 成人の日.
inline const QStringList kTokyo{"241227", "241230", "250106", "250107", "250108",
                                "250109", "250110", "250114", "250115"};
// Every New York session of 6 to 15 January 2025 but the 9th, the national
// day of mourning that config/closures.ini names.
inline const QStringList kNewYork{"250106", "250107", "250108", "250110", "250113", "250114", "250115"};

// A text data file as Tavrel keeps it.
inline QByteArray dataFile(const QString &name, const QStringList &rows) { return fileBytes(withHeader(name, rows)); }

using Files = QMap<QString, QStringList>;

// Tavrel's home with a text folder and a US folder and their files, and
// Usa.Lst naming `symbols`.
inline void makeAuditHome(const TempPrefix &prefix, const Files &text, const Files &usa, const QStringList &symbols)
{
    put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")),
        fileBytes({QStringLiteral("[directory]"), QStringLiteral("text=c:\\tavrel\\textdata"),
                   QStringLiteral("usa=c:\\tavrel\\usa"), QStringLiteral("[data]"), QStringLiteral("sakkyudate=3")}));
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/usa")));
    QStringList list;
    for (const QString &s : symbols)
        list << s + QStringLiteral(",") + s + QStringLiteral(" Inc.");
    put(prefix.onC(QStringLiteral("tavrel/Usa.Lst")), fileBytes(list));
    for (auto it = text.cbegin(); it != text.cend(); ++it)
        put(prefix.onC(QStringLiteral("tavrel/textdata/") + it.key()), dataFile(it.key(), it.value()));
    for (auto it = usa.cbegin(); it != usa.cend(); ++it)
        put(prefix.onC(QStringLiteral("tavrel/usa/") + it.key()), dataFile(it.key(), it.value()));
}

// The files of the --check cases and the 点検 buttons.
inline const Files kTextFiles{
    {QString::fromUtf8("マザーズ指数.csv"), goodRows(without(kTokyo, {"250108"}))},
    {QString::fromUtf8("日経先物.csv"), goodRows(kTokyo + QStringList{"250113"})},
};
inline const Files kUsaFiles{
    {QStringLiteral("AAPL.csv"), goodRows(kNewYork)},
    {QStringLiteral("MSFT.csv"), goodRows(without(kNewYork, {"250113"})) << QStringLiteral("250113,100,90,110,95,1000")},
    {QStringLiteral("GOOG.csv"), goodRows(kNewYork.mid(0, 4))},
};
