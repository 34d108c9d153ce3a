#include "RunLock.h"

#include "platform/Paths.h"

#include <QDir>
#include <QLockFile>

QString RunLock::fileName() { return QStringLiteral("Harvex.lock"); }

RunLock::RunLock(const QString &homeFolder)
{
    const QString folder = Platform::hostPath(homeFolder);
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(fileName()));
    // A run may last hours: the lock is stale only when the process that
    // holds it is gone, never because of its age.
    m_lock->setStaleLockTime(0);
    m_held = m_lock->tryLock(0);
    if (m_held)
        return;
    switch (m_lock->error()) {
    case QLockFile::LockFailedError: {
        qint64 pid = 0;
        QString host;
        QString app;
        m_lock->getLockInfo(&pid, &host, &app);
        m_refusal = QString::fromUtf8("別のデータ取得が実行中です（プロセス %1）。終わってからもう一度実行してください。")
                        .arg(pid);
        break;
    }
    default:
        m_refusal = QString::fromUtf8("ホームフォルダー %1 にロックファイルを作れません。").arg(homeFolder);
        break;
    }
}

RunLock::~RunLock() = default;
