/*
 * Holds the installed Shell in a pointer and falls back to a Shell that does nothing while none is
 * set. Calls made on the application's thread go straight to it; any other thread gets a
 * forwarding Shell instead.
 */
#include "platform/Shell.h"

#include "platform/AppThread.h"

namespace Platform {
namespace {
NullShell nullShell;
Shell *active = nullptr;

Shell &current() { return active ? *active : nullShell; }

// The desktop is the application thread's: a run's worker asks it there.
class AppThreadShell : public Shell
{
public:
    void openUrl(const QString &url) override
    {
        // current() is looked up inside the lambda, so on the application's thread, when the
        // request runs there.
        callOnAppThread([&] { current().openUrl(url); });
    }
    void playSound(const QString &hostPath) override
    {
        callOnAppThread([&] { current().playSound(hostPath); });
    }
    void shutDown() override
    {
        callOnAppThread([] { current().shutDown(); });
    }
};

} // namespace

Shell &shell()
{
    if (onAppThread())
        return current();
    static AppThreadShell appThread;
    return appThread;
}

void setShell(Shell *s) { active = s; }

} // namespace Platform
