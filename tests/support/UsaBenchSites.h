// What the benchmarks of the US stock run serve: a number of symbols, each
// with a history page of the size the site sends (the fixture's rows, then
// the site's scripts).
#pragma once

#include "Fixtures.h"
#include "TestServer.h"

#include <QStringList>

// The size the history pages are brought up to.
inline constexpr qsizetype kUsaPageBytes = 300 * 1024;

// Serves the history pages of `count` symbols S000, S001, ... on `server`;
// the lines of a US list naming them ("S000,Symbol 0").
inline QStringList serveUsaSymbols(TestServer &server, int count)
{
    QByteArray page = fixture(QStringLiteral("usa/aapl-history.html"));
    const QByteArray script = "<script>window.__data={\"quote\":{\"streams\":[]}};</script>\n";
    while (page.size() < kUsaPageBytes)
        page.insert(page.lastIndexOf("</body>"), script);
    QStringList list;
    for (int i = 0; i < count; ++i) {
        const QString symbol = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
        list << symbol + QStringLiteral(",Symbol ") + QString::number(i);
        server.serve(QStringLiteral("/quote/%1/history").arg(symbol), page, "text/html; charset=utf-8");
    }
    return list;
}
