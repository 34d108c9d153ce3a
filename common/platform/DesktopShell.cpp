#include "platform/DesktopShell.h"

#include "platform/Processes.h"
#include "platform/Ui.h"

#include <QAudioOutput>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QProcess>
#include <QSoundEffect>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace Platform {

// One player for the program's life: a completion sound must outlive the
// handler that started it.
struct DesktopShell::Player {
    QAudioOutput output;
    QMediaPlayer player;
    // Wave files are played by the sound effect, which needs no decoder
    // from the system's media framework.
    QSoundEffect effect;
    Player() { player.setAudioOutput(&output); }
};

DesktopShell::DesktopShell() = default;
DesktopShell::~DesktopShell() = default;

void DesktopShell::openUrl(const QString &url)
{
    if (url.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl(url));
}

void DesktopShell::playSound(const QString &hostPath)
{
    if (!QFileInfo(hostPath).isFile()) {
        ui().beep();
        return;
    }
    if (!m_player) {
        m_player = std::make_unique<Player>();
        QObject::connect(&m_player->player, &QMediaPlayer::errorOccurred, &m_player->player,
                         [] { ui().beep(); });
        QObject::connect(&m_player->effect, &QSoundEffect::statusChanged, &m_player->effect, [this] {
            if (m_player->effect.status() == QSoundEffect::Error)
                ui().beep();
        });
    }
    const QUrl url = QUrl::fromLocalFile(hostPath);
    if (hostPath.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
        m_player->effect.setSource(url);
        m_player->effect.play();
    } else {
        m_player->player.setSource(url);
        m_player->player.play();
    }
}

void DesktopShell::shutDown()
{
#ifdef Q_OS_WIN
    // Switching off needs the shutdown privilege held and enabled; the
    // request is logged by Windows as a planned shutdown, not a crash.
    enablePrivilege(QStringLiteral("SeShutdownPrivilege"), true);
    ExitWindowsEx(EWX_POWEROFF, SHTDN_REASON_MAJOR_OTHER | SHTDN_REASON_MINOR_OTHER
                                    | SHTDN_REASON_FLAG_PLANNED);
#else
    const QString custom = qEnvironmentVariable("HARVEX_SHUTDOWN_COMMAND");
    if (!custom.isEmpty())
        QProcess::startDetached(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), custom});
    else
        QProcess::startDetached(QStringLiteral("systemctl"), {QStringLiteral("poweroff")});
#endif
}

} // namespace Platform
