// The desktop's browser hand-off, sound playing and power-off.
#pragma once

#include "platform/Shell.h"

#include <memory>

namespace Platform {

class DesktopShell : public Shell
{
public:
    DesktopShell();
    ~DesktopShell() override;
    void openUrl(const QString &url) override;
    // Plays the file in the background; when it cannot be played the
    // warning beep sounds instead.
    void playSound(const QString &hostPath) override;
    // `systemctl poweroff`, or the command in HARVEX_SHUTDOWN_COMMAND (run
    // by /bin/sh); on Windows the system's own shut-down request.
    void shutDown() override;

private:
    struct Player;
    std::unique_ptr<Player> m_player;
};

} // namespace Platform
