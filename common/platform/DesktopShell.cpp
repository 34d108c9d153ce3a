#include "platform/DesktopShell.h"

#include "platform/Processes.h"
#include "platform/Ui.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace Platform {

void DesktopShell::openUrl(const QString &url)
{
    if (url.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl(url));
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
