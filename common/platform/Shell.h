// What Harvex asks of the desktop besides dialogs: opening a page in the
// browser, playing a sound file, and switching the computer off. The
// programs install the desktop's implementation; tests install a recorder.
#pragma once

#include <QString>

namespace Platform {

class Shell
{
public:
    virtual ~Shell() = default;
    // Opens `url` with the desktop's handler; an empty name opens nothing.
    virtual void openUrl(const QString &url) = 0;
    // Starts playing a sound file (host path) without waiting for it.
    virtual void playSound(const QString &hostPath) = 0;
    // Asks the system to power off; failures are not reported.
    virtual void shutDown() = 0;
};

// Does nothing; what the core library uses until a program installs its own.
class NullShell : public Shell
{
public:
    void openUrl(const QString &) override {}
    void playSound(const QString &) override {}
    void shutDown() override {}
};

// The active Shell; from another thread than the application's, each
// request is carried out on the application's thread.
Shell &shell();
// Installs `s` (not owned); nullptr restores the one that does nothing.
void setShell(Shell *s);

} // namespace Platform
