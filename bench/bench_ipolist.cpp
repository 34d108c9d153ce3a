// Building the IPO code list from a saved page of 100 rows, the most a
// build reads: the label shows every row and the window takes its input in
// between. Prints the median of several builds (bench/ipolist.sh).
#include "FakeForm.h"
#include "GetIPO.h"
#include "ScriptedUi.h"
#include "TempPrefix.h"
#include "platform/Files.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 21;
    QByteArray page = "<table><tr><th class=\"td4\">主な上場場所</th></tr>\n";
    for (int i = 0; i < 100; ++i) {
        const QByteArray code = QByteArray::number(1001 + i);
        page += "<tr><th>3/" + QByteArray::number(i % 28 + 1) + "</th><td><a href=\"/nkd/company/?scode=" + code + "\">"
            + code + "</a></td><td><a href=\"/nkd/company/?scode=" + code + "\">株式会社テスト" + code
            + "</a></td><td>情報・通信</td><td>1,520</td><td>東証グロース</td></tr>\n";
    }
    TempPrefix prefix;
    ScriptedUi ui;
    FakeForm form;
    Platform::makeFolders(QStringLiteral("c:\\tavrel\\IPO"));
    Platform::makeFolders(QStringLiteral("C:\\ダウンロード\\temp"));
    Platform::writeFile(QStringLiteral("C:\\ダウンロード\\temp\\IPOスケジュール　_企業業績・財務　_マーケット　_日経電子版.html"), page);

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        DoGetIPOData();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    const auto lines = Platform::readFile(QStringLiteral("c:\\tavrel\\IPO\\IPOCode.txt")).value_or(QByteArray()).count('\n');
    std::printf("IPO list of %lld lines from a 100-row page, median of %d builds: %.2f ms (fastest %.2f, slowest %.2f)\n",
                static_cast<long long>(lines), runs, times[times.size() / 2], times.front(), times.back());
    return lines == 100 ? 0 : 1;
}
