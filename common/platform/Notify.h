// A desktop notification: how Harvex tells a user who is looking at another
// window that a run has ended. The desktop's notification service on Linux,
// a message from an icon in the notification area on Windows.
#pragma once

#include <QString>

namespace Platform {

// Shows `body` under `title` as a desktop notification. False when no
// notification service took it (none running, no session bus, a refusal,
// or no answer within about two seconds); never blocks longer than that.
// Callable from any thread, a run's worker included.
bool notifyDesktop(const QString &title, const QString &body);

} // namespace Platform
