// The financial results run over 4,000 companies (profiles and results:
// three pages each, pauses scaled to 0) against the local server behind a
// proxy on loopback that delays every piece of data, next to a plain curl
// download of the very pages the run asked for through the same proxy.
// Prints both medians and their ratio, and the run's memory as the
// companies go by (bench/zaimurun.sh).
#include "BenchTiming.h"
#include "ChartDef.h"
#include "DataIO.h"
#include "DelayingProxy.h"
#include "FakeForm.h"
#include "Fixtures.h"
#include "Sites.h"
#include "TempPrefix.h"
#include "TestServer.h"
#include "Zaimu.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace {

// A page of the size the site sends: the fixture, then the site's scripts.
QByteArray sitePage(const QString &name, qsizetype size)
{
    QByteArray page = fixture(name);
    const QByteArray script = "<script>window.yjDataLayer=window.yjDataLayer||[];yjDataLayer.push({pv:1});</script>\n";
    while (page.size() < size)
        page.insert(page.lastIndexOf("</body>"), script);
    return page;
}

// The heap in use: the server and the proxy share the process, and their
// threads' stacks come and go in its resident memory, but what the run
// keeps is on the heap.
long heapKb() { return static_cast<long>(mallinfo2().uordblks / 1024); }

long residentKb()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// One curl process for every page, keeping its connection as the run does,
// compressed as the run asks for it.
double curlMedian(const QStringList &urls, int runs)
{
    QTemporaryFile config;
    config.open();
    for (const QString &url : urls)
        config.write("url = \"" + url.toUtf8() + "\"\noutput = \"/dev/null\"\n");
    config.flush();
    const QStringList args{QStringLiteral("-s"), QStringLiteral("--compressed"), QStringLiteral("-K"), config.fileName()};
    const auto times = curlTimes(args, runs);
    if (!times) {
        std::fprintf(stderr, "curl failed\n");
        std::exit(1);
    }
    return median(*times);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int delayMs = argc > 2 ? std::max(0, atoi(argv[2])) : 2;
    const int companies = argc > 3 ? std::clamp(atoi(argv[3]), 1, 8000) : 4000;
    qputenv("HARVEX_PAUSE_SCALE", "0");
    qputenv("HARVEX_DIALOGS", "stderr");

    constexpr qsizetype kPageSize = 60 * 1024;
    TestServer server;
    // Sent as they are: a type the local server does not compress, whose
    // compressing would otherwise take the cores the run itself runs on.
    for (const char *kind : {"fundamental", "independent", "consolidate"})
        server.serve(QStringLiteral("/%1/.*").arg(QLatin1String(kind)),
                     sitePage(QStringLiteral("zaimu/yahoo/%1-1301.html").arg(QLatin1String(kind)), kPageSize),
                     "application/octet-stream");
    DelayingProxy proxy(server.port(), delayMs);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(proxy.port());
    QTemporaryFile sites;
    sites.open();
    sites.write("[sites]\nYahooProfile=" + base.toUtf8() + "\n");
    sites.flush();
    qputenv("HARVEX_SITES", sites.fileName().toLocal8Bit());
    Sites::reload();

    // Companies 1301 onwards, every one of them collected.
    QStringList list;
    for (int i = 0; i < companies; ++i)
        list << QStringLiteral("%1,会社%2,0,0,0,0,株式会社テスト%2,x,0,16,0").arg(1301 + i).arg(i);
    AllocateMeigaraTables();

    std::vector<double> runTimes;
    QStringList urls; // what one run asked the server for
    struct Sample {
        int asked;
        long heapKb;
        long residentKb;
    };
    std::vector<Sample> memory; // over the first run
    for (int r = 0; r < runs; ++r) {
        TempPrefix prefix;
        QDir().mkpath(prefix.onC(QStringLiteral("tavrel/gyoseki")));
        Platform::writeFile(QStringLiteral("c:\\tavrel\\gyoseki\\Kigyo.dat"), "KIGYO");
        Platform::writeFile(QStringLiteral("c:\\tavrel\\Kabu.lst"), Platform::joinLinesCrLf(list));
        ReadDpacMeigaraList(QStringLiteral("c:\\tavrel"));
        Para = ParameterType();
        Para.GyosekiDrive = QStringLiteral("c:\\tavrel\\gyoseki");
        FakeForm form;
        form.texts[QStringLiteral("GyosekiFolder")] = QStringLiteral("c:\\tavrel\\gyoseki");
        form.texts[QStringLiteral("KessanoutFile")] = QStringLiteral("bench.kak");
        form.texts[QStringLiteral("KessanSourceBox")] = QStringLiteral("Yahoo確定決算データを取得");
        form.texts[QStringLiteral("TeiseiCode1")] = QStringLiteral("1301");
        form.texts[QStringLiteral("TeiseiCode2")] = QString::number(1300 + companies);
        const qsizetype before = server.requestedTargets().size();

        std::atomic<bool> running{true};
        std::thread sampler;
        if (r == 0) {
            sampler = std::thread([&] {
                while (running) {
                    const int asked = static_cast<int>(server.requestedTargets().size() - before);
                    memory.push_back({asked, heapKb(), residentKb()});
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                }
            });
        }
        QElapsedTimer t;
        t.start();
        GetKessanZaimuData();
        runTimes.push_back(t.nsecsElapsed() / 1e6);
        running = false;
        if (sampler.joinable())
            sampler.join();
        if (r == 0) {
            for (const QString &target : server.requestedTargets().mid(before))
                urls << base + target;
            const auto out = Platform::readFile(QStringLiteral("c:\\tavrel\\gyoseki\\bench.kak"));
            if (!out || out->count("\r\n") != 4 * companies) {
                std::fprintf(stderr, "the run did not write four lines for every company\n");
                return 1;
            }
        }
    }

    const double run = median(runTimes);
    const double plain = curlMedian(urls, runs);
    std::printf("companies: %d, pages fetched per run: %lld of %lld KB, proxy delay %d ms each way\n", companies,
                static_cast<long long>(urls.size()), static_cast<long long>(kPageSize / 1024), delayMs);
    std::printf("results run, median of %d: %.1f ms\n", runs, run);
    std::printf("curl of the same pages, median of %d: %.1f ms\n", runs, plain);
    std::printf("ratio run / download: %.2f\n", run / plain);
    std::printf("memory during the first run, pages fetched: heap in use KB / resident KB\n");
    const int total = static_cast<int>(urls.size());
    for (const int quarter : {1, 2, 3, 4}) {
        const int mark = total * quarter / 4;
        for (const Sample &m : memory) {
            if (m.asked >= mark * 95 / 100) {
                std::printf("  %5d: %ld / %ld\n", m.asked, m.heapKb, m.residentKb);
                break;
            }
        }
    }
    return 0;
}
