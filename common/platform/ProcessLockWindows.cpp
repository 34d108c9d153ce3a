// The lock as LockFileEx on the file: the system lets go of it when the
// handle closes, and closes the handles of a process that ends.
#include "platform/ProcessLock.h"

#include "platform/Paths.h"

#include <QByteArray>
#include <QDir>

#include <string>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace Platform {

namespace {

// Windows keeps other processes from reading locked bytes, and a refused run
// reads the process number at the start: the lock covers one byte far past
// it instead (4 GiB in; a lock may lie beyond the end of a file).
constexpr DWORD kLockedByteHigh = 1;

HANDLE asHandle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

std::wstring nativePath(const QString &path) { return QDir::toNativeSeparators(path).toStdWString(); }

ProcessLock::Result openFailure(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ProcessLock::Result::NoFolder;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
        return ProcessLock::Result::Denied;
    case ERROR_SHARING_VIOLATION:
        // Only a process at work keeps others from opening the file.
        return ProcessLock::Result::Busy;
    default:
        return ProcessLock::Result::Failed;
    }
}

// Opens the file that is there, else makes it: making a new one never goes
// through a link that leads nowhere (as Wine follows a Linux link) but finds
// the name taken. A name still neither there nor free after a few rounds is
// such a link: ERROR_FILE_EXISTS.
HANDLE openOrMake(const std::wstring &path, DWORD *error)
{
    for (int round = 0; round < 3; ++round) {
        for (const DWORD how : {DWORD(OPEN_EXISTING), DWORD(CREATE_NEW)}) {
            const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, how,
                                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
            if (file != INVALID_HANDLE_VALUE)
                return file;
            *error = GetLastError();
            const DWORD expected = how == OPEN_EXISTING ? ERROR_FILE_NOT_FOUND : ERROR_FILE_EXISTS;
            if (*error != expected)
                return INVALID_HANDLE_VALUE;
        }
    }
    return INVALID_HANDLE_VALUE;
}

bool isNoFile(DWORD attributes)
{
    return attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
}

// Wine shows a link of the Linux file system as a plain file and follows
// it all the same: the name the system then gives the open file is the
// target's. When it cannot say, the attributes have spoken already.
bool reachedThroughLink(HANDLE file, const QString &path)
{
    const DWORD size = GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
    if (size == 0)
        return false;
    std::wstring opened(size, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(file, opened.data(), size, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= size)
        return false;
    opened.resize(length);
    const QString openedName = QString::fromStdWString(opened).section(QLatin1Char('\\'), -1);
    const QString name = QDir::toNativeSeparators(path).section(QLatin1Char('\\'), -1);
    return openedName.compare(name, Qt::CaseInsensitive) != 0;
}

// The first line of the file as a process number, 0 when it is none.
qint64 readHolder(HANDLE file)
{
    char buf[32];
    DWORD n = 0;
    OVERLAPPED at{}; // from the start, wherever the file pointer is
    if (!ReadFile(file, buf, sizeof buf, &n, &at) || n == 0)
        return 0;
    const QByteArray text(buf, int(n));
    bool ok = false;
    const qint64 pid = text.left(text.indexOf('\n')).toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

// The holder of a file that another process keeps others from writing, as
// Qt's lock file of an earlier Harvex does: reading it is still allowed.
qint64 readHolderOf(const std::wstring &path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    const qint64 holder = readHolder(file);
    CloseHandle(file);
    return holder;
}

// The number only tells a refused run who holds the lock, so a failure to
// write it leaves the lock held all the same.
void writeHolder(HANDLE file)
{
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
        return;
    const QByteArray line = QByteArray::number(qint64(GetCurrentProcessId())) + '\n';
    DWORD written = 0;
    WriteFile(file, line.constData(), DWORD(line.size()), &written, nullptr);
}

} // namespace

ProcessLock::ProcessLock(const QString &winPath)
    : m_hostPath(hostPath(winPath))
{
    const std::wstring path = nativePath(m_hostPath);
    // A folder or a link (symbolic link, junction) in the file's place is
    // reported, never followed nor written through.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && isNoFile(attributes)) {
        m_result = Result::NotAFile;
        return;
    }
    // Without leave to delete, the file cannot lose its name while anyone
    // has it open, so whoever locks it holds the file of that name.
    DWORD error = 0;
    const HANDLE file = openOrMake(path, &error);
    if (file == INVALID_HANDLE_VALUE) {
        m_error = long(error);
        m_result = error == ERROR_FILE_EXISTS ? Result::NotAFile : openFailure(error);
        if (m_result == Result::Busy)
            m_holder = readHolderOf(path);
        return;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) {
        m_error = long(GetLastError());
        m_result = Result::Failed;
        CloseHandle(file);
        return;
    }
    if (isNoFile(info.dwFileAttributes) || reachedThroughLink(file, m_hostPath)) {
        m_result = Result::NotAFile;
        CloseHandle(file);
        return;
    }
    OVERLAPPED lockedByte{};
    lockedByte.OffsetHigh = kLockedByteHigh;
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &lockedByte)) {
        m_error = long(GetLastError());
        if (m_error == ERROR_LOCK_VIOLATION) {
            m_result = Result::Busy;
            m_holder = readHolder(file);
        } else {
            m_result = Result::Failed;
        }
        CloseHandle(file);
        return;
    }
    writeHolder(file);
    m_handle = reinterpret_cast<std::intptr_t>(file);
    m_result = Result::Held;
}

ProcessLock::~ProcessLock()
{
    if (m_result != Result::Held)
        return;
    CloseHandle(asHandle(m_handle));
    // Fails while another process has the file open, perhaps to lock it
    // now; the file then stays, which is harmless: no lock holds it.
    DeleteFileW(nativePath(m_hostPath).c_str());
}

} // namespace Platform
