// The lock as flock(2) on the file: it belongs to the open file, so it ends
// when the last descriptor of it closes, which the system does for a process
// that dies in any way.
#include "platform/ProcessLock.h"

#include "platform/Paths.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

// A holder that lets go removes the file while it still holds it; a process
// that opened the file just before may then lock a file that has lost its
// name while a third one creates and locks a new one. Such a lock is given
// up and the name tried again; each try means another process took and let
// go of the lock meanwhile, so a few are plenty.
constexpr int kTries = 20;

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

ProcessLock::Result openFailure(int error)
{
    switch (error) {
    case ELOOP:  // O_NOFOLLOW met a link, dangling or not
    case EISDIR: // a folder
    case ENXIO:  // a socket
        return ProcessLock::Result::NotAFile;
    case ENOENT:
    case ENOTDIR:
        return ProcessLock::Result::NoFolder;
    case EACCES:
    case EPERM:
    case EROFS:
        return ProcessLock::Result::Denied;
    default:
        return ProcessLock::Result::Failed;
    }
}

// The first line of the file as a process number, 0 when it is none (an
// empty file, stray bytes, a holder that has not written yet).
qint64 readHolder(int fd)
{
    char buf[32];
    ssize_t n;
    do
        n = ::pread(fd, buf, sizeof buf, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return 0;
    const QByteArray text(buf, int(n));
    bool ok = false;
    const qint64 pid = text.left(text.indexOf('\n')).toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

// The number only tells a refused run who holds the lock, so a failure to
// write it leaves the lock held all the same.
void writeHolder(int fd)
{
    if (::ftruncate(fd, 0) != 0)
        return;
    const QByteArray line = QByteArray::number(qint64(::getpid())) + '\n';
    ssize_t n;
    do
        n = ::pwrite(fd, line.constData(), size_t(line.size()), 0);
    while (n < 0 && errno == EINTR);
}

void closeFd(int fd)
{
    // Linux frees the descriptor even when close reports EINTR; closing it
    // again could close another thread's new file.
    ::close(fd);
}

} // namespace

ProcessLock::ProcessLock(const QString &winPath)
    : m_hostPath(hostPath(winPath))
{
    const QByteArray path = QFile::encodeName(m_hostPath);
    m_result = Result::Busy; // should every try lose its file to another run
    for (int tries = 0; tries < kTries; ++tries) {
        // O_NOFOLLOW: a link in the file's place is never written through.
        int fd;
        do
            fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
        while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            m_error = errno;
            m_result = openFailure(m_error);
            return;
        }
        struct stat opened;
        if (::fstat(fd, &opened) != 0) {
            m_error = errno;
            m_result = Result::Failed;
            closeFd(fd);
            return;
        }
        if (!S_ISREG(opened.st_mode)) {
            // A pipe or a device opens too, but is no place for a lock.
            m_result = Result::NotAFile;
            closeFd(fd);
            return;
        }
        int rc;
        do
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            m_error = errno;
            if (m_error == EWOULDBLOCK) {
                m_result = Result::Busy;
                m_holder = readHolder(fd);
            } else {
                m_result = Result::Failed; // ENOLCK: the system's locks ran out
            }
            closeFd(fd);
            return;
        }
        struct stat named;
        if (::lstat(path.constData(), &named) != 0) {
            const int error = errno;
            closeFd(fd);
            if (error == ENOENT)
                continue; // removed by the holder that let go
            m_error = error;
            m_result = Result::Failed;
            return;
        }
        if (!sameFile(opened, named)) {
            closeFd(fd);
            continue;
        }
        writeHolder(fd);
        m_handle = fd;
        m_error = 0;
        m_result = Result::Held;
        return;
    }
}

ProcessLock::~ProcessLock()
{
    if (m_result != Result::Held)
        return;
    const int fd = int(m_handle);
    const QByteArray path = QFile::encodeName(m_hostPath);
    // Removed only while it is still the file held: should something else
    // stand in its place now, it is not this lock's to remove. A file that
    // stays behind is harmless, no lock holds it.
    struct stat held;
    struct stat named;
    if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && sameFile(held, named))
        ::unlink(path.constData());
    closeFd(fd);
}

} // namespace Platform
