// A year of a made-up index on Tokyo's sessions, with the faults the data
// page shows: two sessions missing and a row whose high is below its low.
// For the data page's test and for the pictures of the window.
#pragma once

#include "Audit.h"

#include <QDate>
#include <QStringList>

#include <cmath>

struct ChartDemo {
    QStringList rows;    // oldest first, as a file holds them
    QList<QDate> gap;    // the sessions left out
    QDate refused;       // the day of the impossible row
};

// The 260 Tokyo sessions before `today`, less the gap.
inline ChartDemo chartDemo(const QDate &today)
{
    QList<QDate> days;
    for (QDate d = today.addDays(-1); days.size() < 260; d = d.addDays(-1)) {
        if (Audit::isSession(Audit::Days::Tokyo, d))
            days.prepend(d);
    }
    ChartDemo demo;
    demo.gap = {days[days.size() - 14], days[days.size() - 13]};
    demo.refused = days[days.size() - 4];
    double close = 640;
    for (int i = 0; i < days.size(); ++i) {
        // A walk that any seed-free build repeats: sines of the day's index.
        const double open = close;
        close = open * (1 + 0.006 * std::sin(i * 0.11) + 0.01 * std::sin(i * 1.9));
        double high = std::max(open, close) * (1 + 0.004 + 0.003 * std::abs(std::sin(i * 1.3)));
        double low = std::min(open, close) * (1 - 0.004 - 0.003 * std::abs(std::cos(i * 1.1)));
        if (demo.gap.contains(days[i]))
            continue;
        if (days[i] == demo.refused)
            std::swap(high, low);
        const long volume = 90000 + long(40000 * std::abs(std::sin(i * 0.9)));
        demo.rows << days[i].toString(QStringLiteral("yyMMdd")) + QLatin1Char(',') + QString::number(open, 'f', 2)
                + QLatin1Char(',') + QString::number(high, 'f', 2) + QLatin1Char(',') + QString::number(low, 'f', 2)
                + QLatin1Char(',') + QString::number(close, 'f', 2) + QLatin1Char(',') + QString::number(volume);
    }
    return demo;
}
