#include "platform/Processes.h"

#include <algorithm>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <tlhelp32.h>
#include <string>
#ifdef _MSC_VER
#pragma comment(lib, "advapi32")
#endif
#else
#include <QFile>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace Platform {
namespace {

// The last component of a path in either form ("/opt/x/Pelkor", "C:\x\Pelkor.exe").
QString fileNameOf(const QString &path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')),
                                   path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

} // namespace

bool programMatches(const QString &program, const QString &name)
{
    if (program.isEmpty() || name.isEmpty())
        return false;
    if (program.contains(name, Qt::CaseSensitive))
        return true;
    QString bare = name;
    if (bare.endsWith(QLatin1String(".exe"), Qt::CaseSensitive))
        bare.chop(4);
    return !bare.isEmpty() && fileNameOf(program) == bare;
}

#ifdef Q_OS_WIN

namespace {

// What Windows itself reports; paths longer than the classic 260 characters
// fail the query and count as unreadable, so such a process is never matched.
QString imagePath(DWORD pid)
{
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return {};
    wchar_t buffer[MAX_PATH];
    DWORD size = MAX_PATH;
    QString path;
    if (QueryFullProcessImageNameW(process, 0, buffer, &size))
        path = QString::fromWCharArray(buffer, static_cast<qsizetype>(size));
    CloseHandle(process);
    return path;
}

} // namespace

std::optional<QList<ProcessEntry>> processSnapshot()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return std::nullopt;
    QList<ProcessEntry> entries;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof entry;
    if (Process32FirstW(snapshot, &entry)) {
        do {
            entries.append({static_cast<qint64>(entry.th32ProcessID),
                            imagePath(entry.th32ProcessID)});
        } while (Process32NextW(snapshot, &entry));
    }
    CloseHandle(snapshot);
    return entries;
}

bool terminateProcess(qint64 pid)
{
    if (pid < 1 || pid > static_cast<qint64>(MAXDWORD))
        return false;
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(pid));
    if (!process)
        return false;
    const BOOL ended = TerminateProcess(process, 0);
    CloseHandle(process);
    return ended != FALSE;
}

bool enablePrivilege(const QString &privilege, bool enabled)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
        return false;
    TOKEN_PRIVILEGES request{};
    const std::wstring name = privilege.toStdWString();
    if (!LookupPrivilegeValueW(nullptr, name.c_str(), &request.Privileges[0].Luid)) {
        CloseHandle(token);
        return false;
    }
    request.PrivilegeCount = 1;
    request.Privileges[0].Attributes = enabled ? SE_PRIVILEGE_ENABLED : 0;
    const BOOL accepted = AdjustTokenPrivileges(token, FALSE, &request, sizeof request,
                                                nullptr, nullptr);
    // AdjustTokenPrivileges succeeds even when the token does not hold the
    // privilege at all; only the last error tells that nothing changed.
    const DWORD error = GetLastError();
    CloseHandle(token);
    return accepted && error != ERROR_NOT_ALL_ASSIGNED;
}

#else

namespace {

// The target of /proc/PID/exe. The kernel appends " (deleted)" when the file
// was removed or replaced while running, which is how an updated fetcher
// that was left behind looks, so that mark is not part of the path.
QString executableOf(const QByteArray &procDir)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink((procDir + "/exe").constData(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer)
        return {};
    QByteArray target(buffer, static_cast<qsizetype>(n));
    static const QByteArray deletedMark(" (deleted)");
    if (target.endsWith(deletedMark))
        target.chop(deletedMark.size());
    return QFile::decodeName(target);
}

// argv of the process as it presents itself. Only the first two arguments
// matter to us, so a very long command line is not read to its end.
QList<QByteArray> argumentsOf(const QByteArray &procDir)
{
    const int fd = ::open((procDir + "/cmdline").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray raw;
    char buffer[4096];
    while (raw.size() < 65536) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        raw.append(buffer, static_cast<qsizetype>(n));
    }
    ::close(fd);
    if (raw.endsWith('\0'))
        raw.chop(1);
    if (raw.isEmpty())
        return {};
    return raw.split('\0');
}

bool isWineFile(const QString &fileName)
{
    return fileName.startsWith(QLatin1String("wine"));
}

// A Windows program under Wine runs inside Wine's loader (wine64-preloader,
// wine-preloader, wine64, wine), so the executable says nothing about which
// program it is. Wine writes the program's Windows path into argv[0]; while
// the loader is still starting, argv[0] is the loader and the program is
// argv[1]. A Windows path always holds a backslash, which keeps a Windows
// program that happens to be called wine-something from being taken for the
// loader.
QString wineProgramOf(const QByteArray &procDir, const QString &executable)
{
    const QList<QByteArray> argv = argumentsOf(procDir);
    if (argv.isEmpty())
        return {};
    const QString first = QFile::decodeName(argv.at(0));
    const bool firstIsLoader = !first.contains(QLatin1Char('\\')) && isWineFile(fileNameOf(first));
    if (!firstIsLoader)
        return first;
    if (argv.size() > 1 && !argv.at(1).isEmpty())
        return QFile::decodeName(argv.at(1));
    // Wine's own helpers (wineserver) run without a program to name.
    return executable;
}

QString programOf(const QByteArray &procDir)
{
    const QString executable = executableOf(procDir);
    if (executable.isEmpty())
        return {};
    if (isWineFile(fileNameOf(executable)))
        return wineProgramOf(procDir, executable);
    return executable;
}

} // namespace

std::optional<QList<ProcessEntry>> processSnapshot()
{
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return std::nullopt;
    QList<ProcessEntry> entries;
    while (const dirent *d = ::readdir(proc)) {
        char *end = nullptr;
        errno = 0;
        const long long pid = std::strtoll(d->d_name, &end, 10);
        if (errno != 0 || end == d->d_name || *end != '\0' || pid < 1)
            continue;
        entries.append({static_cast<qint64>(pid),
                        programOf(QByteArray("/proc/") + d->d_name)});
    }
    ::closedir(proc);
    return entries;
}

bool terminateProcess(qint64 pid)
{
    // kill() reads 0 and negative numbers as process groups (-1: every
    // process we may signal), so only a real identifier gets through.
    if (pid < 1 || pid > static_cast<qint64>(std::numeric_limits<pid_t>::max()))
        return false;
    return ::kill(static_cast<pid_t>(pid), SIGKILL) == 0;
}

bool enablePrivilege(const QString &privilege, bool enabled)
{
    Q_UNUSED(privilege);
    Q_UNUSED(enabled);
    return false;
}

#endif

} // namespace Platform
