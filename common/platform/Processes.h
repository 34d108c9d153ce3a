// Running processes: who is running which program, and ending one of them.
// Harvex uses this to clear away fetcher processes that were left behind.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace Platform {

struct ProcessEntry
{
    qint64 pid = 0;
    // The program the process runs, as matching sees it: the full executable
    // path, or for a Windows program run under Wine the Windows path Wine
    // reports for it (C:\tools\Pelkor.exe). Empty when it cannot be read
    // (no right to query the process, or it ended meanwhile).
    QString program;
};

// Every process running at this moment; nothing when the system would not
// give a list at all.
std::optional<QList<ProcessEntry>> processSnapshot();

// Ends one process at once, without letting it clean up (exit code 0 on
// Windows, SIGKILL elsewhere). True when the system accepted the request.
// Identifiers below 1 are refused: on POSIX they name whole process groups.
bool terminateProcess(qint64 pid);

// Enables (or disables) a privilege of this program's own access token.
// Only Windows has such privileges; elsewhere the answer is always false.
bool enablePrivilege(const QString &privilege, bool enabled);

// Whether a process running `program` is one of the programs called `name`
// ("Pelkor.exe"). Two ways to match, both in exact letter case:
// - `program` contains `name` anywhere. This is how the fetcher is found on
//   Windows and under Wine, where its path ends in "\Pelkor.exe"; being a
//   plain substring test, "Pelkor.exe.bak" matches too.
// - the file name of `program` equals `name` without a trailing ".exe". The
//   native build of the fetcher has no extension ("/opt/harvex/bin/Pelkor").
// A process whose program is unknown (empty) never matches, and neither does
// anything when `name` is empty, which would otherwise match every process.
bool programMatches(const QString &program, const QString &name);

} // namespace Platform
