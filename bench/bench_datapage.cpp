// Choosing a file of 10,000 rows on the data page: the time from the choice
// to its chart painted and its table filled, as the user waits for it,
// measured on the page itself (offscreen, bench/datapage.sh). The file is
// read from the page cache after the first choice; the first one is printed
// on its own.
#include "BenchTiming.h"
#include "DataPage.h"
#include "Fixtures.h"
#include "PriceChart.h"
#include "TempPrefix.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTableWidget>

#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    TempPrefix prefix;
    if (!prefix.isValid())
        return 1;
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/textdata")));
    QDir().mkpath(prefix.onC(QStringLiteral("tavrel/usa")));

    // 10,000 New York sessions up to yesterday, with volumes.
    QList<QDate> days;
    for (QDate d = QDate::currentDate().addDays(-1); days.size() < 10000; d = d.addDays(-1))
        if (Audit::isSession(Audit::Days::NewYork, d))
            days.prepend(d);
    QStringList rows;
    for (int i = 0; i < days.size(); ++i) {
        const double close = 100 + 20 * std::sin(i * 0.01) + 3 * std::sin(i * 0.3);
        rows << days[i].toString(QStringLiteral("yyMMdd")) + QLatin1Char(',') + QString::number(close - 0.5, 'f', 2)
                + QLatin1Char(',') + QString::number(close + 1.2, 'f', 2) + QLatin1Char(',')
                + QString::number(close - 1.4, 'f', 2) + QLatin1Char(',') + QString::number(close, 'f', 2)
                + QLatin1Char(',') + QString::number(1000000 + i * 37);
    }
    put(prefix.onC(QStringLiteral("tavrel/usa/LONG.csv")), fileBytes(withHeader(QStringLiteral("LONG.csv"), rows)));
    put(prefix.onC(QStringLiteral("tavrel/usa/SHORT.csv")),
        fileBytes(withHeader(QStringLiteral("SHORT.csv"), rows.mid(rows.size() - 20))));

    DataPage page(
        [] {
            DataPage::Folders f;
            f.text = QStringLiteral("c:\\tavrel\\textdata");
            f.usa = QStringLiteral("c:\\tavrel\\usa");
            f.usaList = {QStringLiteral("LONG"), QStringLiteral("SHORT")};
            return f;
        },
        nullptr);
    page.resize(720, 470);
    page.show();
    QApplication::processEvents();
    auto *chart = page.findChild<PriceChart *>();
    auto *table = page.findChild<QTableWidget *>();

    std::vector<double> times;
    double first = 0;
    for (int i = 0; i <= runs; ++i) {
        page.openUsaLine(1); // the short file between, so each choice reads anew
        chart->repaint();
        QElapsedTimer t;
        t.start();
        page.openUsaLine(0);
        chart->repaint();
        table->repaint();
        QApplication::processEvents();
        const double ms = t.nsecsElapsed() / 1e6;
        if (!chart->series() || chart->series()->bars.size() != 10000 || table->rowCount() != 30) {
            std::fprintf(stderr, "the page did not show the file\n");
            return 1;
        }
        if (i == 0)
            first = ms;
        else
            times.push_back(ms);
    }
    std::printf("data page, 10,000-row file chosen to chart and table shown: first %.1f ms, median %.1f ms over %d\n",
                first, median(times), runs);
    return 0;
}
