// Appending three days to a text data file of 10,000 rows, against reading
// and writing the same file three times with nothing else done.
#include "Text.h"
#include "platform/Files.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Keeps the file's full contents in memory, so reset can restore the exact starting file before
// each iteration.
struct Folder {
    QTemporaryDir dir;
    QByteArray contents;
    Folder()
    {
        QDir root(dir.path());
        root.mkpath(QStringLiteral("dosdevices"));
        root.mkpath(QStringLiteral("drive_c/textdata"));
        QFile::link(QStringLiteral("../drive_c"), root.filePath(QStringLiteral("dosdevices/c:")));
        qputenv("WINEPREFIX", dir.path().toLocal8Bit());
        QStringList lines{QStringLiteral("big.csv"), QStringLiteral("F:DSHLE")};
        // 10,000 consecutive days from 1990-01-01 end on 2017-05-18, so the last row is 170518 and
        // the appended rows 170520 to 170522 fall after it.
        QDate day(1990, 1, 1);
        for (int i = 0; i < 10000; ++i, day = day.addDays(1))
            lines << day.toString(QStringLiteral("yyMMdd")) + QStringLiteral(",12345.5,12400,12300.25,12390,1234567");
        contents = Platform::joinLinesCrLf(lines);
    }
    // Rewrites the file whole, undoing the rows the previous iteration added.
    void reset() { Platform::writeFile(QStringLiteral("c:\\textdata\\big.csv"), contents); }
};

Folder &folder()
{
    static Folder f;
    return f;
}

void BM_AddThreeRows(benchmark::State &state)
{
    for (auto _ : state) {
        // Timing is paused while the file is restored, so only the appends are measured.
        state.PauseTiming();
        folder().reset();
        state.ResumeTiming();
        // Three separate calls, each appending one row to the same file.
        for (const char *row : {"170520,1,2,3,4,5", "170521,1,2,3,4,5", "170522,1,2,3,4,5"})
            AddToTextData(QStringLiteral("c:\\textdata"), QStringLiteral("big.csv"), QString::fromLatin1(row));
    }
}
BENCHMARK(BM_AddThreeRows)->Unit(benchmark::kMillisecond);

// The floor: the same file read and written back whole, three times.
void BM_ReadAndWriteThreeTimes(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        folder().reset();
        state.ResumeTiming();
        for (int i = 0; i < 3; ++i) {
            const auto bytes = Platform::readFile(QStringLiteral("c:\\textdata\\big.csv"));
            // Writes the bytes back unchanged, so the file stays the same across all three rounds.
            Platform::replaceFile(QStringLiteral("c:\\textdata\\big.csv"), *bytes);
        }
    }
}
BENCHMARK(BM_ReadAndWriteThreeTimes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
