// Notifications through the desktop's notification service
// (org.freedesktop.Notifications) on the session bus.
#include "platform/Notify.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace Platform {
namespace {

// A service that takes longer than this is stuck; the run that is ending
// must not wait on it, and neither must the window.
constexpr int kAnswerMs = 2000;

const QString kDesktopId = QStringLiteral("io.github.harvex.Harvex");

} // namespace

bool notifyDesktop(const QString &title, const QString &body)
{
    // The session bus connection is shared by every thread and made on
    // first use; with no bus to reach it simply stays unconnected.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;

    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // The desktop entry lets the desktop group the notifications under the
    // program and show its own icon and name; expiry -1 leaves the time the
    // message stays up to the desktop.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), kDesktopId}};
    call << QStringLiteral("Harvex") << uint(0) << kDesktopId << title << body << QStringList()
         << hints << qint32(-1);

    // Block, not BlockWithGui: waiting here must not run the window's events
    // in the middle of whatever called us.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kAnswerMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

} // namespace Platform
