// Left-over fetcher processes. A fetch that never returns keeps its Pelkor
// process alive; Harvex's clean-up command ends every such process. Harvex
// never starts a fetcher itself, it only ends them.
#include "DataIO.h"
#include "platform/Processes.h"

#include <QCoreApplication>

bool SetPrivilege(const QString &szPrivilege, bool aEnabled)
{
    return Platform::enablePrivilege(szPrivilege, aEnabled);
}

void StopProcess(qint64 ProcessID, const QString &ProcessName)
{
    Q_UNUSED(ProcessName);
    // A fetcher that is already gone, or that we may not end, is not worth a
    // message: the caller only reports how many were found.
    Platform::terminateProcess(ProcessID);
}

int GetAndStopProcess(const QString &ProcessName)
{
    // Lets Windows open fetchers that another user started. Without it those
    // cannot be queried, so they are simply not found.
    SetPrivilege(QStringLiteral("SeDebugPrivilege"), true);

    const auto snapshot = Platform::processSnapshot();
    if (!snapshot)
        return 0;

    // Whoever calls this must survive it, even when its own program happens
    // to match (a copy of the caller named like the fetcher).
    const qint64 self = QCoreApplication::applicationPid();
    int matched = 0;
    for (const Platform::ProcessEntry &process : *snapshot) {
        if (process.pid == self || !Platform::programMatches(process.program, ProcessName))
            continue;
        StopProcess(process.pid, ProcessName);
        // Counted when found: a process that refuses to end still shows up in
        // the number the user is told.
        ++matched;
    }
    return matched;
}
