// The desktop's message boxes, input boxes and beep (Qt Widgets). When nobody
// can answer (no display, or HARVEX_DIALOGS=stderr) it falls back to the
// console behaviour, so a program started in the background never blocks.
#pragma once

#include "platform/Ui.h"

#include <memory>

class QDialog;

namespace Platform {

// The input box as the desktop shows it. The system gives its boxes the
// question as their title and an empty prompt, and a title bar cuts a long
// title: the box keeps the title and shows the question inside as well, a
// label that wraps (the prompt instead, when there is one), above the text
// field ("InputBoxText", holding `proposed`), with OK and Cancel.
std::unique_ptr<QDialog> makeInputBox(const QString &title, const QString &prompt, const QString &proposed);

class DesktopUi : public Ui
{
public:
    MsgAnswer messageBox(const QString &text, const QString &title, MsgIcon icon,
                         MsgButtons buttons) override;
    std::optional<QString> inputBox(const QString &title, const QString &prompt,
                                    const QString &proposed) override;
    std::optional<int> choose(const QString &text, const QString &title, const QStringList &choices) override;
    void beep() override;
    std::optional<QString> pickFolder(const QString &title, const QString &startDir) override;
    std::optional<QString> pickOpenFile(const QString &title, const QString &filter, const QString &initialDir,
                                        const QString &fileName) override;

private:
    bool canShow() const;
    ConsoleUi m_console;
};

} // namespace Platform
