// The window during its two daily runs, against the local server behind a
// proxy on loopback that delays every piece of data: the whole text data
// run (ten rows) and the US stock run over 100 symbols, each started with
// the window's own button. For each run it prints the median time from the
// click to the closing text on the prompt line, and the longest time the
// window's event loop did not turn meanwhile (the longest the window could
// neither repaint nor take input). Pauses are scaled to 0, so the figures
// are the fetches' and the window's own (bench/runwindow.sh).
#include "BenchTiming.h"
#include "ChartDef.h"
#include "DelayingProxy.h"
#include "Fixtures.h"
#include "GetData.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "TextRunFixtures.h"
#include "UsaBenchSites.h"
#include "platform/Files.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Measure {
    double runMs = 0;
    double longestGapMs = 0;
};

// Presses `button` from within the event loop and lets the loop turn until
// the prompt line shows `closing` and the button takes clicks again, timing
// the run and the gaps between two turns of the loop.
Measure runThroughButton(TGetDataForm &form, const QString &button, const QString &closing)
{
    auto *b = form.findChild<QPushButton *>(button);
    form.ShowPrompt(QString(), 0, clWindowText);
    Measure m;
    QElapsedTimer run;
    QElapsedTimer since;
    bool started = false;
    bool done = false;
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double gap = since.nsecsElapsed() / 1e6;
        since.restart();
        if (!started || done) {
            if (done && b->isEnabled())
                loop.quit();
            return;
        }
        m.longestGapMs = std::max(m.longestGapMs, gap);
        if (form.text(QStringLiteral("Prompt")) == closing) {
            m.runMs = run.nsecsElapsed() / 1e6;
            done = true;
        }
    });
    QTimer::singleShot(0, &loop, [&] {
        started = true;
        run.start();
        since.start();
        b->click();
    });
    since.start();
    tick.start();
    loop.exec();
    return m;
}

void report(const char *what, const std::vector<Measure> &runs)
{
    std::vector<double> times;
    std::vector<double> gaps;
    for (const Measure &m : runs) {
        times.push_back(m.runMs);
        gaps.push_back(m.longestGapMs);
    }
    std::printf("%s, median of %d: run %.1f ms, longest time without a turn of the event loop %.1f ms (worst %.1f ms)\n",
                what, static_cast<int>(runs.size()), median(times), median(gaps),
                *std::max_element(gaps.begin(), gaps.end()));
}

// A sites file naming the proxy for every site the server answers for.
void pointSitesAt(QTemporaryFile &file, QByteArray sites, const TestServer &server, const DelayingProxy &proxy)
{
    sites.replace(QStringLiteral("127.0.0.1:%1").arg(server.port()).toUtf8(),
                  QStringLiteral("127.0.0.1:%1").arg(proxy.port()).toUtf8());
    file.open();
    file.resize(0);
    file.write(sites);
    file.flush();
    qputenv("HARVEX_SITES", file.fileName().toLocal8Bit());
    Sites::reload();
}

std::vector<Measure> textRuns(int runs, int delayMs)
{
    qputenv("HARVEX_TODAY", "2025-01-16");
    TestServer server;
    serveTextRunSites(server);
    DelayingProxy proxy(server.port(), delayMs);
    QTemporaryFile sites;
    pointSitesAt(sites, textRunSitesFile(server), server, proxy);

    TempPrefix prefix;
    makeTextRunHome(prefix);
    Para = ParameterType();
    TGetDataForm form({QStringLiteral("newtest")});
    form.show();
    std::vector<Measure> measures;
    for (int i = 0; i < runs; ++i) {
        // Every run writes its files anew from the same home.
        QDir(prefix.onC(QStringLiteral("tavrel/textdata"))).removeRecursively();
        makeTextRunHome(prefix);
        measures.push_back(runThroughButton(form, QStringLiteral("DoGetTextData"), QString::fromUtf8("テキストデータ取得 終り")));
    }
    if (!QFileInfo(prefix.onC(QStringLiteral("tavrel/textdata/") + QString::fromUtf8("日経先物.csv"))).isFile()) {
        std::fprintf(stderr, "the text run wrote no data file\n");
        std::exit(1);
    }
    return measures;
}

std::vector<Measure> usaRuns(int runs, int delayMs)
{
    constexpr int kSymbols = 100;
    qputenv("HARVEX_TODAY", "2025-02-04");
    TestServer server;
    const QStringList list = serveUsaSymbols(server, kSymbols);
    DelayingProxy proxy(server.port(), delayMs);
    QTemporaryFile sites;
    pointSitesAt(sites, "[sites]\nYahooFinance=" + server.url(QString()).toUtf8() + "\n", server, proxy);

    TempPrefix prefix;
    put(prefix.onC(QStringLiteral("tavrel/tavrel.ini")),
        Platform::joinLinesCrLf({QStringLiteral("[directory]"), QStringLiteral("text=c:\\tavrel\\textdata"),
                                 QStringLiteral("usa=c:\\tavrel\\usa"), QStringLiteral("[data]"),
                                 QStringLiteral("sakkyudate=5")}));
    put(prefix.onC(QStringLiteral("tavrel/Kabu.lst")), "1301,a,0\r\n");
    put(prefix.onC(QStringLiteral("tavrel/Usa.Lst")), Platform::joinLinesCrLf(list));
    Para = ParameterType();
    TGetDataForm form({QStringLiteral("newtest")});
    form.setText(QStringLiteral("UsaStartDate"), QStringLiteral("20250128"));
    form.show();
    std::vector<Measure> measures;
    for (int i = 0; i < runs; ++i) {
        QDir(prefix.onC(QStringLiteral("tavrel/usa"))).removeRecursively();
        QDir().mkpath(prefix.onC(QStringLiteral("tavrel/usa")));
        measures.push_back(runThroughButton(form, QStringLiteral("DoGetUsaData"), QString::fromUtf8("米国株データ取得 終り")));
    }
    if (!QFileInfo(prefix.onC(QStringLiteral("tavrel/usa/S099.csv"))).isFile()) {
        std::fprintf(stderr, "the US run wrote no data file\n");
        std::exit(1);
    }
    return measures;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("HARVEX_PAUSE_SCALE", "0");
    qputenv("HARVEX_DIALOGS", "stderr");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int delayMs = argc > 2 ? std::max(0, atoi(argv[2])) : 25;
    std::printf("proxy delay %d ms each way\n", delayMs);
    report("text data run (10 rows)", textRuns(runs, delayMs));
    report("US stock run (100 symbols)", usaRuns(runs, delayMs));
    return 0;
}
