// Makes a folder refuse new entries, renames and deletions while it lives,
// as a file held by another program does on Windows. For the superuser only
// an immutable folder (chattr +i) does that; `isLocked()` is false where the
// file system cannot, and the test should then be skipped (so on Windows,
// where only access rules could do it).
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

class FolderLock
{
public:
    explicit FolderLock(const QString &folder)
        : m_folder(folder)
    {
#ifdef Q_OS_WIN
        return;
#else
        m_superuser = ::geteuid() == 0;
#endif
        if (m_superuser)
            m_locked = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), folder}) == 0;
        else
            m_locked = QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    ~FolderLock() { unlock(); }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    bool isLocked() const { return m_locked; }
    void unlock()
    {
        if (!m_locked)
            return;
        if (m_superuser)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_folder});
        else
            QFile::setPermissions(m_folder,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_locked = false;
    }

private:
    QString m_folder;
    bool m_superuser = false;
    bool m_locked = false;
};
