// 300 pages from one HTTPS site, fetched one after another as the results
// and US runs fetch them, through a loopback proxy that delays every piece
// of data (25 ms each way unless told otherwise), next to one curl process
// fetching the same addresses (which keeps its connection). Prints both
// medians and their ratio (bench/fetches.sh).
#include "DataIO.h"
#include "DelayingProxy.h"
#include "ScriptedUi.h"
#include "TempPrefix.h"
#include "BenchTiming.h"
#include "TestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int delayMs = argc > 2 ? std::max(0, atoi(argv[2])) : 25;
    constexpr int kPages = 300;
    qputenv("HARVEX_PAUSE_SCALE", "0");

    TestServer server(TestServer::Scheme::Https);
    if (!server.isRunning()) {
        std::fprintf(stderr, "no HTTPS server\n");
        return 1;
    }
    // A page of a company's figures: a table of a few dozen rows.
    QByteArray page = "<html><body><table>\n";
    for (int i = 0; page.size() < 30 * 1024; ++i)
        page += "<tr><td bgcolor=\"#ebf4ff\">売上高</td><td align=\"right\">" + QByteArray::number(1000 + i * 37)
            + "</td><td align=\"right\">" + QByteArray::number(2000 + i * 13) + "</td></tr>\n";
    page += "</table></body></html>\n";
    for (int i = 0; i < kPages; ++i)
        server.serve(QStringLiteral("/company/%1").arg(1000 + i), page, "text/html; charset=utf-8");
    DelayingProxy proxy(server.port(), delayMs);
    qputenv("HARVEX_CA_BUNDLE", server.caFile().toLocal8Bit());
    QStringList urls;
    for (int i = 0; i < kPages; ++i)
        urls << QStringLiteral("https://127.0.0.1:%1/company/%2").arg(proxy.port()).arg(1000 + i);

    TempPrefix prefix; // the run log goes there
    ScriptedUi ui;
    std::vector<double> ours;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        for (const QString &url : urls) {
            if (GetPageDataByHTTPUTF8(url).size() < 1000) {
                std::fprintf(stderr, "a page did not arrive\n");
                return 1;
            }
        }
        ours.push_back(t.nsecsElapsed() / 1e6);
    }

    QStringList args{QStringLiteral("-s"), QStringLiteral("--compressed"), QStringLiteral("--cacert"), server.caFile()};
    for (const QString &url : urls)
        args << QStringLiteral("-o") << QStringLiteral("/dev/null") << url;
    const auto curlsOrNone = curlTimes(args, runs);
    if (!curlsOrNone) {
        std::fprintf(stderr, "curl failed\n");
        return 1;
    }
    const std::vector<double> curls = *curlsOrNone;
    std::printf("%d pages of %lld KB over HTTPS, proxy delay %d ms each way, %d runs\n", kPages,
                static_cast<long long>(page.size() / 1024), delayMs, runs);
    std::printf("fetches one after another, median: %.0f ms\n", median(ours));
    std::printf("one curl process, median: %.0f ms\n", median(curls));
    std::printf("ratio fetches / curl: %.2f\n", median(ours) / median(curls));
    return 0;
}
