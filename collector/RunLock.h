// One run at a time per Tavrel home: a lock in the home folder, held while a
// run lasts, whether the window or a scheduled run without one started it,
// so that two runs never write the same files at once. Only a live process
// holds it: a lock file left by one that died (killed, crashed, the power
// cut) is taken over, whatever it holds.
#pragma once

#include <QString>

#include <memory>

namespace Platform {
class ProcessLock;
}

class RunLock
{
public:
    // Tries to take the lock of `homeFolder` (a Windows path) at once.
    explicit RunLock(const QString &homeFolder);
    // Lets go; the lock file goes with it.
    ~RunLock();
    RunLock(const RunLock &) = delete;
    RunLock &operator=(const RunLock &) = delete;

    bool held() const { return m_held; }
    // Why the lock was not taken, for the user: it names the lock file.
    QString refusal() const { return m_refusal; }

    // The lock file's name in the home folder.
    static QString fileName();
    // The lock file of `homeFolder`, written as the home folder is.
    static QString filePath(const QString &homeFolder);

private:
    std::unique_ptr<Platform::ProcessLock> m_lock;
    bool m_held = false;
    QString m_refusal;
};
