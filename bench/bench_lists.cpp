// Loading a stock list of 4,000 companies with a user settings file of
// 4,000 lines, as Harvex does at start-up and on page changes.
#include "ChartDef.h"
#include "DataIO.h"
#include "platform/Ansi.h"
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Builds a temporary prefix whose dosdevices/c: link points at drive_c, so c:\tavrel paths resolve
// inside the temporary folder, and sets WINEPREFIX to it.
struct Home {
    QTemporaryDir dir;
    Home()
    {
        QDir root(dir.path());
        root.mkpath(QStringLiteral("dosdevices"));
        root.mkpath(QStringLiteral("drive_c/tavrel"));
        QFile::link(QStringLiteral("../drive_c"), root.filePath(QStringLiteral("dosdevices/c:")));
        qputenv("WINEPREFIX", dir.path().toLocal8Bit());
        QByteArray kabu;
        QByteArray user;
        // Codes start at 1300 and step by 2, so i = 0 gives 1300 and i = 3999 gives 9298: 4,000
        // distinct codes.
        for (int i = 0; i < 4000; ++i) {
            const QByteArray code = QByteArray::number(1300 + i * 2);
            kabu += code + "," + Platform::toAnsi(QStringLiteral("銘柄名称%1").arg(i)) + ",0,1,2,50,"
                + Platform::toAnsi(QStringLiteral("株式会社銘柄%1").arg(i)) + ",x,0,12,1\r\n";
            // Every settings line carries the same fields after its code, so the parse cost is the
            // same for each company.
            user += code + ",n,11,22,5,1,0,100,200,300,400,2,1,7,1000,2000,3,5,4,12,1.5,2024/01/05,"
                             "2024/02/06,2500.5,2600\r\n";
        }
        write(root.filePath(QStringLiteral("drive_c/tavrel/Kabu.lst")), kabu);
        write(root.filePath(QStringLiteral("drive_c/tavrel/UserKabu.ini")), user);
    }
    // Failures are not reported here. A list that cannot be read shows up as the count check in
    // the benchmark.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
};

void BM_ReadStockListWithUserSettings(benchmark::State &state)
{
    // Each benchmark has its own static Home, built on first use. The one built later points
    // WINEPREFIX at its own folder.
    static Home home;
    // Allocated once, outside the timed loop.
    AllocateMeigaraTables();
    for (auto _ : state) {
        const int n = ReadMeigaraList(dtFpac, QStringLiteral("c:\\tavrel"));
        // Anything other than 4000 companies read marks the benchmark as failed.
        if (n != 4000)
            state.SkipWithError("list not read");
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ReadStockListWithUserSettings)->Unit(benchmark::kMillisecond);

// The floor: reading and decoding the same two files, nothing parsed.
void BM_DecodeListFilesOnly(benchmark::State &state)
{
    static Home home;
    for (auto _ : state) {
        qsizetype lines = 0;
        for (const char *name : {"c:\\tavrel\\Kabu.lst", "c:\\tavrel\\UserKabu.ini"}) {
            // Dereferences the result without a check, so the read is assumed to succeed.
            const auto bytes = Platform::readFile(QString::fromLatin1(name));
            lines += Platform::splitLines(Platform::decodeText(*bytes, Platform::TextEncoding::Ansi)).size();
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_DecodeListFilesOnly)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
