// A Monex fund's price list of many rows, newest first, read from a saved
// copy of the page and written into a new text data file: the whole of
// GetDataFromMonex, with no network. The list of a long-lived fund runs to
// thousands of rows, and every one of them is walked and placed.
#include "CollectorForm.h"
#include "TextSources.h"
#include "platform/Files.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A window that shows nothing: only the text folder box is read.
class QuietForm : public CollectorForm
{
public:
    QString text(const QString &control) const override
    {
        return control == QLatin1String("TextFolder") ? QStringLiteral("c:\\textdata") : QString();
    }
    void setText(const QString &, const QString &) override {}
    QString cell(const QString &, int, int) const override { return QString(); }
    void setCell(const QString &, int, int, const QString &) override {}
    void selectRow(const QString &, int) override {}
    bool isTextRowChecked(int) const override { return false; }
    void ShowPrompt(const QString &, int, TColor) override {}
};

// A Wine-like prefix whose drive C holds the text data folder and the
// folder of the line file.
struct Desk {
    QTemporaryDir dir;
    QuietForm form;
    Desk()
    {
        QDir root(dir.path());
        root.mkpath(QStringLiteral("dosdevices"));
        root.mkpath(QStringLiteral("drive_c/textdata"));
        root.mkpath(QStringLiteral("drive_c/Tavrel"));
        QFile::link(QStringLiteral("../drive_c"), root.filePath(QStringLiteral("dosdevices/c:")));
        qputenv("WINEPREFIX", dir.path().toLocal8Bit());
        qputenv("HARVEX_PAUSE_SCALE", "0");
    }
};

Desk &desk()
{
    static Desk d;
    return d;
}

// The fund's list page with `rows` days, newest first, saved where a
// browser would have put it. Rows stay within this century: a yymmdd date
// from before 2000 would read as a later one.
QString savedFundPage(int rows)
{
    QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"UTF-8\">\n</head>\n<body>\n"
        "<table class=\"price-list\">\n<thead>\n<tr><th class=\"date-label\">基準日</th>"
        "<th class=\"sp-label\"><p>基準価額<br />（円）</p></th>"
        "<th class=\"total-net-asset-label\"><p>純資産総額<br />（百万円）</p></th></tr>\n</thead>\n<tbody>\n");
    QDate day(2025, 1, 15);
    for (int i = 0; i < rows; ++i, day = day.addDays(-1)) {
        const int price = 9000 + (i * 37) % 3000;
        page += QStringLiteral("<tr><td>%1年%2月%3日</td><td class=\"sp\">%4,%5</td><td>1,%6</td></tr>\n")
                    .arg(day.year())
                    .arg(day.month())
                    .arg(day.day())
                    .arg(price / 1000)
                    .arg(price % 1000, 3, 10, QLatin1Char('0'))
                    .arg(200 + i % 800);
    }
    page += QStringLiteral("</tbody>\n</table>\n</body>\n</html>\n");
    const QString saved = QStringLiteral("c:\\fund-%1.html").arg(rows);
    Platform::writeFile(saved, page.toUtf8());
    return saved;
}

void BM_FundPageIntoNewFile(benchmark::State &state)
{
    desk();
    const QString saved = savedFundPage(static_cast<int>(state.range(0)));
    const QString csv = QStringLiteral("c:\\textdata\\") + QStringLiteral("公益株式.csv");
    for (auto _ : state) {
        state.PauseTiming();
        Platform::removeFile(csv);
        state.ResumeTiming();
        GetDataFromMonex(9, TextSources::kMonexListMarker, saved, QStringLiteral("公益株式"), QString(), 3);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FundPageIntoNewFile)->Arg(1000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
