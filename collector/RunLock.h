// One run at a time per Tavrel home: a lock file in the home folder, held
// while a run lasts, whether the window or a scheduled run without one
// started it, so that two runs never write the same files at once. A lock
// left by a process that died is taken over.
#pragma once

#include <QString>

#include <memory>

class QLockFile;

class RunLock
{
public:
    // Tries to take the lock of `homeFolder` (a Windows path) at once.
    explicit RunLock(const QString &homeFolder);
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

    bool held() const { return m_held; }
    // Why the lock was not taken, for the user.
    QString refusal() const { return m_refusal; }

    // The lock file's name in the home folder.
    static QString fileName();

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_held = false;
    QString m_refusal;
};
