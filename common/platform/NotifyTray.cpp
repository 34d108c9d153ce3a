// Notifications on Windows: a message from an icon in the notification
// area, which Windows shows as a toast. The icon is a widget of the
// application's thread, so calls from elsewhere are carried there.
#include "platform/Notify.h"

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QSemaphore>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <memory>

namespace Platform {
namespace {

// How long a caller on another thread waits for the application's thread
// to take the message; a busy window must not hold up a run.
constexpr int kAnswerMs = 2000;
// Windows takes the message away with its icon, so the icon stays this long.
constexpr int kShownMs = 15000;

// One icon for messages that follow each other closely; it goes away
// kShownMs after the last one.
QPointer<QSystemTrayIcon> trayIcon;
QPointer<QTimer> hideTimer;

bool showMessage(const QString &title, const QString &body)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return false;
    if (!trayIcon) {
        auto *icon = new QSystemTrayIcon(qApp);
        QIcon picture = QApplication::windowIcon();
        if (picture.isNull())
            picture = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
        icon->setIcon(picture);
        icon->setToolTip(QStringLiteral("Harvex"));
        auto *timer = new QTimer(icon);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, icon, [icon] {
            icon->hide();
            icon->deleteLater();
        });
        trayIcon = icon;
        hideTimer = timer;
    }
    trayIcon->show();
    trayIcon->showMessage(title, body, QSystemTrayIcon::Information, kShownMs);
    hideTimer->start(kShownMs);
    return true;
}

} // namespace

bool notifyDesktop(const QString &title, const QString &body)
{
    // The icon needs the widgets' application object.
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    if (!app)
        return false;
    if (QThread::currentThread() == app->thread())
        return showMessage(title, body);

    // Shared with the queued call, which may run after the caller has
    // stopped waiting.
    struct Answer {
        QSemaphore done;
        bool shown = false;
    };
    auto answer = std::make_shared<Answer>();
    QMetaObject::invokeMethod(
        app,
        [answer, title, body] {
            answer->shown = showMessage(title, body);
            answer->done.release();
        },
        Qt::QueuedConnection);
    return answer->done.tryAcquire(1, kAnswerMs) && answer->shown;
}

} // namespace Platform
