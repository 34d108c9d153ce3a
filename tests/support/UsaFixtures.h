// What the US stock run needs around it: the history pages of a few symbols
// on one local server, the rows the run writes from them, and a Tavrel home
// with its US folder and symbol list. Shared by the run's test through the
// plain form and its test through the window.
#pragma once

#include "CollectorForm.h"
#include "Fixtures.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "platform/Files.h"

#include <QDir>
#include <QStringList>

// The US table.
inline const QString kUsaGrid = QStringLiteral("MeigaraListGrid");

// Rows as the run writes them from the fixture pages.
inline const QStringList kAaplRows{"250130,238.67,240.79,237.21,237.59,55658300",
                                   "250131,247.19,247.19,233.44,236,101075100",
                                   "250203,229.99,231.83,225.70,228.01,73063300"};
inline const QStringList kMsftRows{"250130,418.77,422.86,413.16,414.99,54586300",
                                   "250131,418.77,420,414.91,415.06,34083200",
                                   "250203,411.60,415.41,408.66,410.92,25460700"};
inline const QStringList kDjiOld{"250127,44000,44100,43900,44050,400000000",
                                 "250128,44713.58,44895.07,44607.44,44850.35,512330500"};
inline const QStringList kDjiNew{"250130,44882.13,44914.89,44501.51,44882.13,528403100",
                                 "250131,44882.13,45054.36,44504.47,44544.66,617802000",
                                 "250203,44421.91,44492.70,43879.07,44421.91,589831234"};

// The history pages at their real paths: AAPL, MSFT and ^DJI from the
// fixtures; BARE, whose only day is found with less than a row's worth of
// page left, which is not read; GONE, not found (404); CUT, which breaks off.
inline void serveUsaHistory(TestServer &server)
{
    const auto history = [&server](const QString &symbol, const QByteArray &page) {
        server.serve(QStringLiteral("/quote/%1/history").arg(symbol), page, "text/html; charset=utf-8");
    };
    history(QStringLiteral("AAPL"), fixture(QStringLiteral("usa/aapl-history.html")));
    history(QStringLiteral("MSFT"), fixture(QStringLiteral("usa/msft-history.html")));
    history(QStringLiteral("%5EDJI"), fixture(QStringLiteral("usa/dji-history.html")));
    const QByteArray aapl = fixture(QStringLiteral("usa/aapl-history.html"));
    const qsizetype firstRow = aapl.indexOf("<tr class=\"BdT");
    history(QStringLiteral("BARE"), aapl.mid(firstRow, aapl.indexOf("Jan 31, 2025") - firstRow));
    server.serve(QStringLiteral("/quote/GONE/history"), "<html><body>Not Found</body></html>", "text/html", 404);
    server.breakOff(QStringLiteral("/quote/CUT/history"), aapl.left(3000));
}

// Tavrel's home with its US folder and list; the index file's newest row
// (28 January 2025) is the start date.
inline void makeUsaHome(const TempPrefix &prefix, const QStringList &usaList, int dayCount)
{
    put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")),
        Platform::joinLinesCrLf({QStringLiteral("[directory]"), QStringLiteral("text=c:\\tavrel\\textdata"),
                                 QStringLiteral("usa=c:\\tavrel\\usa"), QStringLiteral("[data]"),
                                 QStringLiteral("sakkyudate=%1").arg(dayCount)}));
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
    put(prefix.onC(QStringLiteral("tavrel/Usa.Lst")), Platform::joinLinesCrLf(usaList));
    put(prefix.onC(QStringLiteral("tavrel/usa/^DJI.csv")), fileBytes(withHeader(QStringLiteral("^DJI.csv"), kDjiOld)));
}

// The bytes of a symbol's file in the US folder, or "<missing>".
inline QByteArray usaFile(const TempPrefix &prefix, const QString &symbol)
{
    return hostBytes(prefix.onC(QStringLiteral("tavrel/usa/") + symbol + QStringLiteral(".csv")));
}

// Symbol, close, change and change in per cent in row `row` of the US table.
inline QStringList usaTableRow(const CollectorForm &form, int row)
{
    return {form.cell(kUsaGrid, 1, row), form.cell(kUsaGrid, 3, row), form.cell(kUsaGrid, 4, row),
            form.cell(kUsaGrid, 5, row)};
}
