/*
 * Tries to take a per-home process lock when constructed, and keeps it for the object's lifetime.
 * When the lock is not taken, it turns the lock's result into a Japanese message for the user and
 * drops the lock object. Callers check held() and show refusal() otherwise.
 */
#include "RunLock.h"

#include "platform/Paths.h"
#include "platform/ProcessLock.h"

namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

QString refusalFor(const Platform::ProcessLock &lock, const QString &path, const QString &folder)
{
    using Result = Platform::ProcessLock::Result;
    switch (lock.result()) {
    case Result::Held:
        break;
    case Result::Busy: {
        // A holder of zero or less means no process number is known, so the message uses a
        // placeholder text.
        const QString process = lock.holder() > 0 ? QString::number(lock.holder()) : u8("番号不明");
        return u8("別のデータ取得が実行中です（プロセス %1、ロックファイル %2）。終わってからもう一度実行してください。")
            .arg(process, path);
    }
    case Result::NotAFile:
        return u8("ロックファイル %1 がフォルダーかリンクなど、普通のファイルではありません。"
                  "取り除いてからもう一度実行してください。")
            .arg(path);
    case Result::NoFolder:
        return u8("ロックファイル %1 を作れません。フォルダーがありません。").arg(path) + Platform::shownPath(folder);
    case Result::Denied:
        return u8("ロックファイル %1 を作れません。書き込みが許可されていません。").arg(path);
    case Result::Failed:
        return u8("ロックファイル %1 を使えません（システムのエラー %2）。").arg(path, QString::number(lock.systemError()));
    }
    // Reached only for Held, which breaks out of the switch, so a held lock gives an empty
    // refusal.
    return {};
}

} // namespace

QString RunLock::fileName() { return QStringLiteral("Harvex.lock"); }

QString RunLock::filePath(const QString &homeFolder)
{
    // A trailing separator is not doubled: "C:\tavrel\" gives "C:\tavrel\Harvex.lock".
    if (homeFolder.endsWith(QLatin1Char('\\')) || homeFolder.endsWith(QLatin1Char('/')))
        return homeFolder + fileName();
    // A home written as a host path ("/home/...") keeps its own separator.
    const QChar separator = homeFolder.startsWith(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    // "c:\tavrel" gives "c:\tavrel\Harvex.lock", and "/home/u/tavrel" gives
    // "/home/u/tavrel/Harvex.lock".
    return homeFolder + separator + fileName();
}

RunLock::RunLock(const QString &homeFolder)
{
    const QString path = filePath(homeFolder);
    m_lock = std::make_unique<Platform::ProcessLock>(path);
    m_held = m_lock->result() == Platform::ProcessLock::Result::Held;
    if (!m_held) {
        m_refusal = refusalFor(*m_lock, path, homeFolder);
        // A refused attempt keeps no lock object, so it holds nothing.
        m_lock.reset();
    }
}

// Defined here, where ProcessLock is complete, because unique_ptr needs the complete type to
// destroy it.
RunLock::~RunLock() = default;
