#include "platform/Ui.h"

#include "platform/AppThread.h"
#include "platform/Console.h"

#include <QDir>
#include <QtGlobal>

#include <cstdio>

#ifndef Q_OS_WIN
#include <QByteArray>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace Platform {
namespace {
ConsoleUi consoleUi;
Ui *active = nullptr;
} // namespace

MsgAnswer ConsoleUi::messageBox(const QString &text, const QString &title, MsgIcon,
                                MsgButtons buttons)
{
    QString block;
    if (!title.isEmpty())
        block += QStringLiteral("[") + title + QStringLiteral("]\n");
    block += text;
    if (!block.endsWith(QLatin1Char('\n')))
        block += QLatin1Char('\n');
    // Nobody is there to answer and nowhere else to say it: an error
    // output that cannot be written leaves the box unread, as an unseen one.
    writeConsole(stderr, block);
    switch (buttons) {
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
        return MsgAnswer::Yes;
    default:
        return MsgAnswer::Ok;
    }
}

std::optional<QString> ConsoleUi::inputBox(const QString &, const QString &,
                                           const QString &proposed)
{
    return proposed;
}

std::optional<int> ConsoleUi::choose(const QString &text, const QString &title, const QStringList &choices)
{
    // Said whole, answers included, so that whoever reads the output later
    // knows what was asked; choosing is left to a person.
    QString block = text;
    if (!block.endsWith(QLatin1Char('\n')))
        block += QLatin1Char('\n');
    for (const QString &c : choices)
        block += QStringLiteral("[") + c + QStringLiteral("] ");
    messageBox(block.trimmed(), title, MsgIcon::Question, MsgButtons::Ok);
    return std::nullopt;
}

void ConsoleUi::beep() {}

std::optional<QString> Ui::pickFolder(const QString &title) { return pickFolder(title, QDir::homePath()); }

std::optional<QString> ConsoleUi::pickFolder(const QString &, const QString &) { return std::nullopt; }

std::optional<QString> ConsoleUi::pickOpenFile(const QString &, const QString &, const QString &, const QString &)
{
    return std::nullopt;
}

#ifndef Q_OS_WIN
namespace {

// Connects to a local socket by path, or by name in the abstract namespace
// (a leading zero byte), as X servers and Wayland compositors listen.
bool canConnectLocal(const QByteArray &path, bool abstractName)
{
    sockaddr_un addr {};
    addr.sun_family = AF_UNIX;
    const qsizetype offset = abstractName ? 1 : 0;
    if (path.isEmpty() || path.size() + offset >= static_cast<qsizetype>(sizeof addr.sun_path))
        return false;
    std::memcpy(addr.sun_path + offset, path.constData(), static_cast<size_t>(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), len) == 0;
    ::close(fd);
    return ok;
}

// A TCP connection within two seconds: an X server on another host.
bool canConnectTcp(const QByteArray &host, int port)
{
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return false;
    bool ok = false;
    for (addrinfo *a = found; a && !ok; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            pollfd p {fd, POLLOUT, 0};
            int err = 0;
            socklen_t errLen = sizeof err;
            ok = ::poll(&p, 1, 2000) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &errLen) == 0 && err == 0;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return ok;
}

bool waylandReachable()
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    if (name.startsWith('/'))
        return canConnectLocal(name, false);
    return canConnectLocal(qgetenv("XDG_RUNTIME_DIR") + '/' + name, false);
}

// DISPLAY is [host]:number[.screen].
bool x11Reachable()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return false;
    const QByteArray host = display.left(colon);
    QByteArray number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0)
        number.truncate(dot);
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok || n < 0)
        return false;
    if (host.startsWith('/'))
        return true; // a socket named by path: only the display library knows its form
    if (host.isEmpty() || host == "unix") {
        const QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(n);
        return canConnectLocal(socket, true) || canConnectLocal(socket, false);
    }
    return canConnectTcp(host, 6000 + n);
}

// Whether a window could be shown at all. A display named but not there
// (an X server that has gone) would end the program as soon as it starts
// its windowing, before it could tell anyone anything.
bool displayReachable()
{
    static const bool reachable = waylandReachable() || x11Reachable();
    return reachable;
}

} // namespace
#endif

bool dialogsHeadless()
{
    if (qEnvironmentVariable("HARVEX_DIALOGS") == QLatin1String("stderr"))
        return true;
    // Qt's platforms without a screen show nothing a person could answer.
    const QString qpa = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (qpa.startsWith(QLatin1String("offscreen")) || qpa.startsWith(QLatin1String("minimal")))
        return true;
#ifdef Q_OS_WIN
    return false;
#else
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    return !displayReachable();
#endif
}

namespace {

Ui &current() { return active ? *active : consoleUi; }

// Boxes asked for by a run's worker thread are shown by the application's
// thread, the window's, while the worker waits for the answer.
class AppThreadUi : public Ui
{
public:
    MsgAnswer messageBox(const QString &text, const QString &title, MsgIcon icon, MsgButtons buttons) override
    {
        return callOnAppThread([&] { return current().messageBox(text, title, icon, buttons); });
    }
    std::optional<QString> inputBox(const QString &title, const QString &prompt, const QString &proposed) override
    {
        return callOnAppThread([&] { return current().inputBox(title, prompt, proposed); });
    }
    std::optional<int> choose(const QString &text, const QString &title, const QStringList &choices) override
    {
        return callOnAppThread([&] { return current().choose(text, title, choices); });
    }
    void beep() override
    {
        callOnAppThread([] { current().beep(); });
    }
    std::optional<QString> pickFolder(const QString &title, const QString &startDir) override
    {
        return callOnAppThread([&] { return current().pickFolder(title, startDir); });
    }
    std::optional<QString> pickOpenFile(const QString &title, const QString &filter, const QString &initialDir,
                                        const QString &fileName) override
    {
        return callOnAppThread([&] { return current().pickOpenFile(title, filter, initialDir, fileName); });
    }
};

} // namespace

Ui &ui()
{
    if (onAppThread())
        return current();
    static AppThreadUi appThread;
    return appThread;
}

void setUi(Ui *u) { active = u; }

} // namespace Platform
