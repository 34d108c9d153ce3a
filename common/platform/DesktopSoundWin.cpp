// Sounds through Windows' own players: wave files by PlaySound, anything
// else (MP3, WMA) by the media control interface. No media library has to
// travel with the program.
#include "platform/DesktopShell.h"

#include "platform/Ui.h"

#include <QDir>
#include <QFileInfo>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <mmsystem.h>

#include <string>

namespace Platform {

// The one sound the media control interface plays, by its alias; a new
// sound takes its place.
struct DesktopShell::Player {
    bool open = false;
    void close()
    {
        if (open)
            mciSendStringW(L"close harvexsound", nullptr, 0, nullptr);
        open = false;
    }
    ~Player() { close(); }
};

DesktopShell::DesktopShell() = default;
DesktopShell::~DesktopShell() = default;

void DesktopShell::playSound(const QString &hostPath)
{
    if (!QFileInfo(hostPath).isFile()) {
        ui().beep();
        return;
    }
    if (!m_player)
        m_player = std::make_unique<Player>();
    const std::wstring path = QDir::toNativeSeparators(QFileInfo(hostPath).absoluteFilePath()).toStdWString();
    if (hostPath.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
        if (!PlaySoundW(path.c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT))
            ui().beep();
        return;
    }
    m_player->close();
    const std::wstring open = L"open \"" + path + L"\" alias harvexsound";
    m_player->open = mciSendStringW(open.c_str(), nullptr, 0, nullptr) == 0;
    if (!m_player->open || mciSendStringW(L"play harvexsound", nullptr, 0, nullptr) != 0)
        ui().beep();
}

} // namespace Platform
