// What the user sees and hears outside the main window: message boxes,
// confirmations, input boxes and the warning beep. Code without widgets talks
// to the active Ui; the programs install the desktop one at start-up and tests
// install a scripted one.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace Platform {

enum class MsgIcon { None, Information, Warning, Error, Question };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

class Ui
{
public:
    virtual ~Ui() = default;
    // A modal box centred on the screen; returns the button pressed.
    virtual MsgAnswer messageBox(const QString &text, const QString &title = QString(),
                                 MsgIcon icon = MsgIcon::None,
                                 MsgButtons buttons = MsgButtons::Ok) = 0;
    // An input box; nothing when the user cancels.
    virtual std::optional<QString> inputBox(const QString &title, const QString &prompt,
                                            const QString &proposed) = 0;
    // A question whose answers are `choices`, one button each in that order
    // (the first is the default, the last the one Esc presses); the index
    // of the answer, nothing when the box is closed without one.
    virtual std::optional<int> choose(const QString &text, const QString &title,
                                      const QStringList &choices) = 0;
    // The system's exclamation sound.
    virtual void beep() = 0;
    // The folder browser, opening at the host folder `startDir`; the host
    // path of the chosen folder, nothing when cancelled.
    virtual std::optional<QString> pickFolder(const QString &title, const QString &startDir) = 0;
    // The same, opening at the user's home folder: for a folder that no box
    // names yet.
    std::optional<QString> pickFolder(const QString &title);
    // The file-open dialog titled `title` (empty: the dialog's own), filter
    // in the form "説明(*.a,*.b)|*.a;*.b" (pairs may repeat), starting in the
    // host folder `initialDir` with `fileName` (when given) proposed; the
    // host path of the chosen file, nothing when cancelled.
    virtual std::optional<QString> pickOpenFile(const QString &title, const QString &filter,
                                                const QString &initialDir, const QString &fileName) = 0;
};

// Nobody can answer: the text goes to standard error as one block and counts
// as OK (Yes for a question); an input box gives its proposed answer; a
// question of choices and a picker are left unanswered.
class ConsoleUi : public Ui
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
};

// True when message boxes must not wait for a person: HARVEX_DIALOGS=stderr,
// or (off Windows) no display to show them on.
bool dialogsHeadless();

// The active Ui. Called on another thread than the application's (a run's
// worker), it hands every box to the application's thread and waits there
// for the answer.
Ui &ui();
// Installs `u` as the active Ui (not owned); nullptr restores the console one.
void setUi(Ui *u);

// Shorthand for the plain OK box that most of the system shows.
inline void showMessage(const QString &text) { ui().messageBox(text); }

} // namespace Platform
