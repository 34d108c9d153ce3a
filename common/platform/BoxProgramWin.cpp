// The system's own message box, so that the fetcher needs no GUI library
// beside it in Tavrel's folder.
#include "platform/BoxProgram.h"

#include "platform/Ui.h"

#include <QCoreApplication>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>

namespace Platform {
namespace {

class SystemBoxUi : public ConsoleUi
{
public:
    MsgAnswer messageBox(const QString &text, const QString &title, MsgIcon icon,
                         MsgButtons buttons) override
    {
        // When nobody can answer, the console's behaviour replies instead, before any box is
        // built.
        if (dialogsHeadless())
            return ConsoleUi::messageBox(text, title, icon, buttons);
        // With no owner window, MB_TASKMODAL disables the thread's top-level windows while the box
        // is up, and MB_SETFOREGROUND brings the box to the front.
        UINT style = MB_SETFOREGROUND | MB_TASKMODAL;
        switch (buttons) {
        case MsgButtons::Ok: style |= MB_OK; break;
        case MsgButtons::OkCancel: style |= MB_OKCANCEL; break;
        case MsgButtons::YesNo: style |= MB_YESNO; break;
        case MsgButtons::YesNoCancel: style |= MB_YESNOCANCEL; break;
        }
        switch (icon) {
        case MsgIcon::None: break;
        case MsgIcon::Information: style |= MB_ICONINFORMATION; break;
        case MsgIcon::Warning: style |= MB_ICONWARNING; break;
        case MsgIcon::Error: style |= MB_ICONERROR; break;
        case MsgIcon::Question: style |= MB_ICONQUESTION; break;
        }
        const std::wstring body = text.toStdWString();
        // An empty title falls back to the application's name.
        const std::wstring caption = (title.isEmpty() ? QCoreApplication::applicationName() : title).toStdWString();
        // IDOK, and any other code not listed here, comes back as Ok.
        switch (MessageBoxW(nullptr, body.c_str(), caption.c_str(), style)) {
        case IDCANCEL: return MsgAnswer::Cancel;
        case IDYES: return MsgAnswer::Yes;
        case IDNO: return MsgAnswer::No;
        case 0: // no box could be made: nobody saw it, as on a console
            return ConsoleUi::messageBox(text, title, icon, buttons);
        default: return MsgAnswer::Ok;
        }
    }
    void beep() override { MessageBeep(MB_ICONWARNING); }
};

} // namespace

// A core application is enough here, because the box comes from the system rather than from
// widgets.
BoxProgram::BoxProgram(int &argc, char **argv)
    : m_app(std::make_unique<QCoreApplication>(argc, argv)), m_ui(std::make_unique<SystemBoxUi>())
{
    setUi(m_ui.get());
}

// The body runs while m_ui still exists, so the global Ui is cleared before the object it points
// to is destroyed.
BoxProgram::~BoxProgram() { setUi(nullptr); }

} // namespace Platform
