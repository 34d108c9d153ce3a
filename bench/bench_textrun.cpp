// The whole text data run (all ten rows, pauses scaled to 0) against the
// local server, next to a plain curl download of the very pages the run
// asked for. Prints both medians and their ratio (bench/textrun.sh).
#include "ChartDef.h"
#include "FakeForm.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "BenchTiming.h"
#include "TestServer.h"
#include "TextRun.h"
#include "TextRunFixtures.h"
#include "platform/Paths.h"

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
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 9;
    qputenv("HARVEX_PAUSE_SCALE", "0");
    qputenv("HARVEX_DIALOGS", "stderr");
    qputenv("HARVEX_TODAY", "2025-01-16");

    TestServer server;
    serveTextRunSites(server);
    QTemporaryFile sites;
    sites.open();
    sites.write(textRunSitesFile(server));
    sites.flush();
    qputenv("HARVEX_SITES", sites.fileName().toLocal8Bit());
    Sites::reload();

    std::vector<double> runTimes;
    QStringList urls; // what one run asked the server for
    for (int i = 0; i < runs; ++i) {
        TempPrefix prefix;
        makeTextRunHome(prefix);
        Para = ParameterType();
        Para.TextDataDrive = QStringLiteral("c:\\tavrel\\textdata");
        FakeForm form;
        form.texts[QStringLiteral("HomeFolder")] = QStringLiteral("c:\\tavrel");
        form.texts[QStringLiteral("TextFolder")] = QStringLiteral("c:\\tavrel\\textdata");
        form.texts[QStringLiteral("TextStartDate")] = QStringLiteral("20250113");
        form.texts[QStringLiteral("SakkyuDate")] = QStringLiteral("3");
        form.NowDate = QStringLiteral("20250115");
        for (int row = 1; row <= 10; ++row)
            form.checked.insert(row);
        QElapsedTimer t;
        t.start();
        GetTextData();
        runTimes.push_back(t.nsecsElapsed() / 1e6);
        if (i == 0)
            urls = server.requestedTargets();
    }

    // Compressed as the run asks for it, so the server does the same work.
    QStringList args{QStringLiteral("-s"), QStringLiteral("--compressed")};
    for (const QString &target : urls)
        args << QStringLiteral("-o") << QStringLiteral("/dev/null") << server.url(target);
    const auto plainOrNone = curlTimes(args, runs);
    if (!plainOrNone) {
        std::fprintf(stderr, "curl failed\n");
        return 1;
    }
    const std::vector<double> plainTimes = *plainOrNone;
    const double run = median(runTimes);
    const double plain = median(plainTimes);
    std::printf("pages fetched per run: %lld\n", static_cast<long long>(urls.size()));
    std::printf("text data run, median of %d: %.1f ms\n", runs, run);
    std::printf("curl of the same pages, median of %d: %.1f ms\n", runs, plain);
    std::printf("ratio run / download: %.2f\n", run / plain);
    return 0;
}
