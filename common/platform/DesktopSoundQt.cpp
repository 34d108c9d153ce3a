// Sounds through Qt Multimedia, which plays what the system's media
// framework can decode.
#include "platform/DesktopShell.h"

#include "platform/Ui.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QSoundEffect>
#include <QUrl>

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

} // namespace Platform
