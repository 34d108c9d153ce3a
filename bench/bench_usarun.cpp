// The US stock run over 100 symbols (pauses scaled to 0) against the local
// server behind a proxy on loopback that delays every piece of data, so
// that each request pays a round trip as it would on the network; next to
// a plain curl download of the very pages the run asked for, through the
// same proxy. Prints both medians and their ratio (bench/usarun.sh).
#include "ChartDef.h"
#include "DelayingProxy.h"
#include "FakeForm.h"
#include "Fixtures.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "BenchTiming.h"
#include "TestServer.h"
#include "Usa.h"
#include "UsaBenchSites.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const int delayMs = argc > 2 ? std::max(0, atoi(argv[2])) : 25;
    constexpr int kSymbols = 100;
    qputenv("HARVEX_PAUSE_SCALE", "0");
    qputenv("HARVEX_DIALOGS", "stderr");
    qputenv("HARVEX_TODAY", "2025-02-04");

    TestServer server;
    const QStringList list = serveUsaSymbols(server, kSymbols);
    DelayingProxy proxy(server.port(), delayMs);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(proxy.port());
    QTemporaryFile sites;
    sites.open();
    sites.write("[sites]\nYahooFinance=" + base.toUtf8() + "\n");
    sites.flush();
    qputenv("HARVEX_SITES", sites.fileName().toLocal8Bit());
    Sites::reload();

    std::vector<double> runTimes;
    QStringList urls; // what one run asked the server for
    for (int i = 0; i < runs; ++i) {
        TempPrefix prefix;
        QDir().mkpath(prefix.onC(QStringLiteral("tavrel/usa")));
        Platform::writeFile(QStringLiteral("c:\\tavrel\\USA.lst"), Platform::joinLinesCrLf(list));
        Para = ParameterType();
        Para.UsaDrive = QStringLiteral("c:\\tavrel\\usa");
        FakeForm form;
        form.texts[QStringLiteral("HomeFolder")] = QStringLiteral("c:\\tavrel");
        form.texts[QStringLiteral("UsaStartDate")] = QStringLiteral("20250128");
        form.texts[QStringLiteral("SakkyuDate")] = QStringLiteral("5");
        form.texts[QStringLiteral("meigaraname")] = QStringLiteral("All");
        form.UsaMeigaraList = list;
        const int before = server.requestedTargets().size();
        QElapsedTimer t;
        t.start();
        GetUsaData();
        runTimes.push_back(t.nsecsElapsed() / 1e6);
        if (i == 0) {
            urls = server.requestedTargets().mid(before);
            if (!QFileInfo(prefix.onC(QStringLiteral("tavrel/usa/S099.csv"))).isFile()) {
                std::fprintf(stderr, "the run wrote no data file\n");
                return 1;
            }
        }
    }

    // Compressed as the run asks for it, so the server does the same work;
    // one curl process keeps its connection, as the run does.
    QStringList args{QStringLiteral("-s"), QStringLiteral("--compressed")};
    for (const QString &target : urls)
        args << QStringLiteral("-o") << QStringLiteral("/dev/null") << base + target;
    const auto plainOrNone = curlTimes(args, runs);
    if (!plainOrNone) {
        std::fprintf(stderr, "curl failed\n");
        return 1;
    }
    const std::vector<double> plainTimes = *plainOrNone;
    const double run = median(runTimes);
    const double plain = median(plainTimes);
    std::printf("symbols: %d, pages fetched per run: %lld of %lld KB, proxy delay %d ms each way\n", kSymbols,
                static_cast<long long>(urls.size()), static_cast<long long>(kUsaPageBytes / 1024), delayMs);
    std::printf("US stock run, median of %d: %.1f ms\n", runs, run);
    std::printf("curl of the same pages, median of %d: %.1f ms\n", runs, plain);
    std::printf("ratio run / download: %.2f\n", run / plain);
    return 0;
}
