// One US symbol's history page, saved, walked back day by day from
// yesterday to a start date five years before, every trading day written
// into a new text data file: the whole of DLAndGetHistricalDataFromUsaYahoo,
// with no network. The page is as large as a real one, most of it the
// page's script data after the table, which every day looked for and not
// found on the page (weekends, holidays) may cost a look through.
#include "ChartDef.h"
#include "CollectorForm.h"
#include "Usa.h"
#include "platform/Files.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A window that shows nothing.
class QuietForm : public CollectorForm
{
public:
    QString text(const QString &) const override { return QString(); }
    void setText(const QString &, const QString &) override {}
    QString cell(const QString &, int, int) const override { return QString(); }
    void setCell(const QString &, int, int, const QString &) override {}
    void selectRow(const QString &, int) override {}
    bool isTextRowChecked(int) const override { return false; }
    void ShowPrompt(const QString &, int, TColor) override {}
};

// A Wine-like prefix whose drive C holds the US folder; today is fixed, so
// the walk covers the same days on every run.
struct Desk {
    QTemporaryDir dir;
    QuietForm form;
    Desk()
    {
        QDir root(dir.path());
        root.mkpath(QStringLiteral("dosdevices"));
        root.mkpath(QStringLiteral("drive_c/usa"));
        QFile::link(QStringLiteral("../drive_c"), root.filePath(QStringLiteral("dosdevices/c:")));
        qputenv("WINEPREFIX", dir.path().toLocal8Bit());
        qputenv("HARVEX_PAUSE_SCALE", "0");
        qputenv("HARVEX_TODAY", "2025-02-04");
        Para.UsaDrive = QStringLiteral("c:\\usa");
        Para.MaxUSAmeigaraNum = 1;
    }
};

Desk &desk()
{
    static Desk d;
    return d;
}

constexpr qsizetype kPageChars = 16 * 1024 * 1024;

// The page writes the first days of a month without a leading zero, as
// Yahoo does ("Feb 3, 2025").
QString pageDate(const QDate &day)
{
    static const char *const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    return QStringLiteral("%1 %2, %3").arg(QLatin1String(kMonths[day.month() - 1])).arg(day.day()).arg(day.year());
}

bool traded(const QDate &day)
{
    if (day.dayOfWeek() > 5)
        return false;
    const int md = day.month() * 100 + day.day();
    return md != 101 && md != 704 && md != 1225;
}

// The history page from `last` back to `first`, newest first, filled with
// script data up to the size of a real page; saved where a browser would
// have put it.
QString savedHistoryPage(const QDate &last, const QDate &first)
{
    const QString cell = QStringLiteral("<td class=\"Py(10px) Pstart(10px)\"><span>%1</span></td>");
    QString page = QStringLiteral(
        "<!DOCTYPE html><html lang=\"en-US\"><head><meta charset=\"utf-8\"><title>AAPL Historical Data</title></head>\n"
        "<body><table class=\"W(100%) M(0)\" data-test=\"historical-prices\"><tbody>\n");
    int i = 0;
    for (QDate day = last; day >= first; day = day.addDays(-1)) {
        if (!traded(day))
            continue;
        const QString price = QStringLiteral("%1.%2").arg(100 + i % 150).arg(i % 100, 2, 10, QLatin1Char('0'));
        page += QStringLiteral("<tr class=\"BdT Bdc($seperatorColor) Ta(end) Fz(s) Whs(nw)\">"
                               "<td class=\"Py(10px) Ta(start) Pend(10px)\"><span>")
                + pageDate(day) + QStringLiteral("</span></td>") + cell.arg(price) + cell.arg(price)
                + cell.arg(price) + cell.arg(price) + cell.arg(price)
                + cell.arg(QStringLiteral("%1,%2,100").arg(20 + i % 80).arg(i % 1000, 3, 10, QLatin1Char('0')))
                + QStringLiteral("</tr>\n");
        ++i;
    }
    page += QStringLiteral("</tbody></table>\n<script>root.App.main={\"prices\":[");
    const QString entry = QStringLiteral("{\"date\":1738540800,\"open\":229.99,\"high\":231.83,\"low\":225.7,"
                                         "\"close\":228.01,\"volume\":73063300},");
    while (page.size() + entry.size() < kPageChars - 64)
        page += entry;
    page += QStringLiteral("{}]};</script></body></html>\n");
    const QString saved = QStringLiteral("c:\\aapl-history.html");
    Platform::writeFile(saved, page.toUtf8());
    return saved;
}

void BM_UsWalkFiveYears(benchmark::State &state)
{
    desk();
    const QString saved = savedHistoryPage(QDate(2025, 2, 3), QDate(2020, 2, 4));
    const QString csv = QStringLiteral("c:\\usa\\AAPL.csv");
    for (auto _ : state) {
        state.PauseTiming();
        Platform::removeFile(csv);
        state.ResumeTiming();
        // A day count of 0 walks back to the start date.
        DLAndGetHistricalDataFromUsaYahoo(saved, 0, false, QStringLiteral("AAPL"), QStringLiteral("20200204"), 0);
    }
    // The rows written, header aside: a walk that stopped early would time
    // less work.
    const auto written = Platform::readFile(csv);
    state.counters["rows"] = written ? static_cast<double>(written->count('\n') - 2) : 0;
}
BENCHMARK(BM_UsWalkFiveYears)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
