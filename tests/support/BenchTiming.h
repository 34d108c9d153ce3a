// What the benchmarks that time a run against a plain download share: the
// median of their figures and the timing of one curl process.
#pragma once

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds of `runs` curl processes with `args`; nothing when one fails.
inline std::optional<std::vector<double>> curlTimes(const QStringList &args, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        QProcess curl;
        curl.start(QStringLiteral("curl"), args);
        if (!curl.waitForFinished(900000) || curl.exitStatus() != QProcess::NormalExit || curl.exitCode() != 0)
            return std::nullopt;
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return times;
}
