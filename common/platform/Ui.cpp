#include "platform/Ui.h"

#include <QtGlobal>

#include <cstdio>

namespace Platform {
namespace {
ConsoleUi consoleUi;
Ui *active = nullptr;
} // namespace

MsgAnswer ConsoleUi::messageBox(const QString &text, const QString &title, MsgIcon,
                                MsgButtons buttons)
{
    QByteArray block;
    if (!title.isEmpty())
        block += "[" + title.toUtf8() + "]\n";
    block += text.toUtf8();
    if (!block.endsWith('\n'))
        block += '\n';
    std::fwrite(block.constData(), 1, static_cast<size_t>(block.size()), stderr);
    std::fflush(stderr);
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

void ConsoleUi::beep() {}

std::optional<QString> ConsoleUi::pickFolder(const QString &) { return std::nullopt; }

std::optional<QString> ConsoleUi::pickOpenFile(const QString &, const QString &) { return std::nullopt; }

bool dialogsHeadless()
{
    if (qEnvironmentVariable("HARVEX_DIALOGS") == QLatin1String("stderr"))
        return true;
#ifdef Q_OS_WIN
    return false;
#else
    const QString qpa = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (qpa.startsWith(QLatin1String("offscreen")) || qpa.startsWith(QLatin1String("minimal")))
        return true;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

Ui &ui() { return active ? *active : consoleUi; }

void setUi(Ui *u) { active = u; }

} // namespace Platform
