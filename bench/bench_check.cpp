// Harvex --check over a home of ten text data files and 500 US files of
// 5,000 rows each (some twenty years of sessions), the files in the page
// cache: the median of several checks, each a process of its own started
// as a scheduler starts it (bench/check.sh).
#include "Audit.h"
#include "BenchTiming.h"
#include "Calendar.h"
#include "TempPrefix.h"
#include "platform/Ansi.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Every generated file holds exactly this many rows, because the loop in dataFile keeps walking
// back until it has collected kRows open days.
constexpr int kRows = 5000;
constexpr int kSymbols = 500;
// A fixed day, so every run builds the same rows, and the child process is told the same day
// through HARVEX_TODAY.
const QDate kToday(2025, 1, 16);

// The last kRows sessions before today as rows of a text data file, each
// with a name and format line, in Shift-JIS with CR LF.
QByteArray dataFile(const QString &name, Audit::Days days)
{
    std::vector<QDate> sessions;
    // Starts at yesterday and steps back one day at a time, so the file ends on the last open day
    // before kToday and `sessions` is filled newest first.
    for (QDate d = kToday.addDays(-1); int(sessions.size()) < kRows; d = d.addDays(-1)) {
        // NewYork uses the New York calendar and Weekdays takes Monday to Friday (dayOfWeek 1 to
        // 5). Every other value, Tokyo and TokyoFund alike, falls back to the Tokyo calendar.
        const bool open = days == Audit::Days::NewYork ? Calendar::isTradingDay(Calendar::Market::NewYork, d)
            : days == Audit::Days::Weekdays            ? d.dayOfWeek() <= 5
                                                       : Calendar::isTradingDay(Calendar::Market::Tokyo, d);
        if (open)
            sessions.push_back(d);
    }
    // Only the name passes through toAnsi. The rows that follow are plain digits and commas, added
    // as Latin-1.
    QByteArray out = Platform::toAnsi(name) + "\r\nF:DSHLE\r\n";
    out.reserve(kRows * 48);
    // Walks the newest-first list in reverse, so the rows are written oldest first.
    for (auto it = sessions.rbegin(); it != sessions.rend(); ++it)
        out += it->toString(QStringLiteral("yyMMdd")).toLatin1() + ",12345.50,12410.25,12290.00,12380.75,123456789\r\n";
    return out;
}

bool write(const QString &hostPath, const QByteArray &bytes)
{
    QFile f(hostPath);
    // True only if the file opens and every byte is written. A short write counts as a failure
    // just as a failed open does.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A missing argument gives 11 runs. An argument that atoi reads as zero or less still gives 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 11;
    // Called before any dataFile call, so the calendars are consulted only after it.
    Audit::loadClosures();

    // `prefix` lives to the end of main, so the files stay in place through every timed check and
    // its environment can be handed to the child.
    TempPrefix prefix;
    const QString home = prefix.onC(QStringLiteral("tavrel"));
    QDir().mkpath(home + QStringLiteral("/textdata"));
    QDir().mkpath(home + QStringLiteral("/usa"));
    // Each later write is tried only while `ok` is still true, so the first failure skips the rest
    // and ends main with 1.
    bool ok = write(home + QStringLiteral("/tavrel.ini"),
                    "[directory]\r\ntext=c:\\tavrel\\textdata\r\nusa=c:\\tavrel\\usa\r\n[data]\r\nsakkyudate=3\r\n");
    // Pairs each text file name with the day rule its rows follow.
    const struct {
        const char *name;
        Audit::Days days;
    } text[] = {
        {"マザーズ指数", Audit::Days::Tokyo}, {"日経先物", Audit::Days::Tokyo},   {"東証先物", Audit::Days::Tokyo},
        {"日経ミニ先物", Audit::Days::Tokyo}, {"USD_JPY", Audit::Days::Weekdays}, {"日経ボラ", Audit::Days::Tokyo},
        {"^SSEC", Audit::Days::Weekdays},     {"WTI原油", Audit::Days::Tokyo},    {"公益株式", Audit::Days::TokyoFund},
        {"3倍3分法", Audit::Days::TokyoFund},
    };
    // The name passed to dataFile already carries the .csv suffix, and it becomes the file's first
    // line.
    for (const auto &t : text) {
        const QString name = QString::fromUtf8(t.name) + QStringLiteral(".csv");
        ok = ok && write(home + QStringLiteral("/textdata/") + name, dataFile(name, t.days));
    }
    // Built once, then written unchanged under each of the 500 symbol names.
    const QByteArray usa = dataFile(QStringLiteral("US.csv"), Audit::Days::NewYork);
    QByteArray list;
    for (int i = 0; i < kSymbols; ++i) {
        // Zero-padded to three digits, so i = 7 gives S007 and i = 499 gives S499.
        const QString symbol = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
        // One CR LF line per symbol, for example "S007,Company 7".
        list += symbol.toLatin1() + ",Company " + QByteArray::number(i) + "\r\n";
        ok = ok && write(home + QStringLiteral("/usa/") + symbol + QStringLiteral(".csv"), usa);
    }
    ok = ok && write(home + QStringLiteral("/Usa.Lst"), list);
    if (!ok) {
        std::fprintf(stderr, "cannot write the files\n");
        return 1;
    }

    QProcessEnvironment env = prefix.environment();
    // Without these two variables the child starts with no display.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("HARVEX_TODAY"), kToday.toString(Qt::ISODate));
    QString closing;
    std::vector<double> times;
    // The first check brings the files into the page cache; it is not counted.
    for (int i = 0; i <= runs; ++i) {
        // The timer covers the process start, the check itself and the wait for exit.
        QElapsedTimer t;
        t.start();
        QProcess harvex;
        harvex.setProcessEnvironment(env);
        harvex.start(QStringLiteral(HARVEX_PATH), {QStringLiteral("--check")});
        // Waits at most 600,000 ms. A timeout, a crash or a nonzero exit code prints the child's
        // output and ends the benchmark with 1.
        if (!harvex.waitForFinished(600000) || harvex.exitStatus() != QProcess::NormalExit || harvex.exitCode() != 0) {
            std::fprintf(stderr, "Harvex --check did not end with 0:\n%s%s\n", harvex.readAllStandardOutput().constData(),
                         harvex.readAllStandardError().constData());
            return 1;
        }
        // Run 0 is left out, so `times` ends with exactly `runs` entries, in milliseconds.
        if (i > 0)
            times.push_back(t.nsecsElapsed() / 1e6);
        // Each run overwrites this, so the printed text is the trimmed output of the last run.
        closing = QString::fromUtf8(harvex.readAllStandardOutput()).trimmed();
    }
    // Sorted so that front and back are the fastest and slowest runs.
    std::sort(times.begin(), times.end());
    std::printf("%s\nHarvex --check, 10 text files and %d US files of %d rows, median of %d: %.0f ms (fastest %.0f, "
                "slowest %.0f)\n",
                closing.toUtf8().constData(), kSymbols, kRows, runs, median(times), times.front(), times.back());
    return 0;
}
