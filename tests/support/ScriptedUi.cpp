/*
 * Implements the scripted Ui. Each dialog call first appends what it was asked to a record list,
 * then pops the next answer from the front of its script queue, or falls back to a default when
 * that queue is empty. The object installs itself as the active Ui on construction and uninstalls
 * itself on destruction.
 */
#include "ScriptedUi.h"

ScriptedUi::ScriptedUi() { Platform::setUi(this); }

ScriptedUi::~ScriptedUi() { Platform::setUi(nullptr); }

Platform::MsgAnswer ScriptedUi::messageBox(const QString &text, const QString &title,
                                           Platform::MsgIcon icon, Platform::MsgButtons buttons)
{
    shown.append({text, title, icon, buttons});
    if (!answers.isEmpty())
        return answers.takeFirst();
    // With no scripted answer, YesNo and YesNoCancel boxes get Yes and every other button set gets
    // Ok, so an unscripted confirmation goes ahead.
    const bool question = buttons == Platform::MsgButtons::YesNo
        || buttons == Platform::MsgButtons::YesNoCancel;
    return question ? Platform::MsgAnswer::Yes : Platform::MsgAnswer::Ok;
}

std::optional<QString> ScriptedUi::inputBox(const QString &title, const QString &prompt,
                                            const QString &proposed)
{
    inputBoxes.append({title, prompt, proposed});
    if (!inputs.isEmpty())
        return inputs.takeFirst();
    return proposed;
}

std::optional<int> ScriptedUi::choose(const QString &text, const QString &title, const QStringList &choices)
{
    questions.append({text, title, choices});
    // An empty script means the question was closed without a choice.
    return chosen.isEmpty() ? std::nullopt : chosen.takeFirst();
}

QStringList ScriptedUi::texts() const
{
    QStringList t;
    for (const Shown &s : shown)
        t << s.text;
    return t;
}

QStringList ScriptedUi::pickTitles() const
{
    QStringList t;
    for (const Pick &p : pickRequests)
        t << p.title;
    return t;
}

// Only the records of message boxes, input boxes, questions and beeps are reset; scripted answers
// still queued and pickRequests are kept.
void ScriptedUi::clear()
{
    shown.clear();
    inputBoxes.clear();
    questions.clear();
    beeps = 0;
}

std::optional<QString> ScriptedUi::pickFolder(const QString &title, const QString &startDir)
{
    // A folder request is stored with an empty filter and file name. Folder and file pickers share
    // one record list and one picks queue, so answers are consumed in call order across both
    // kinds.
    pickRequests.append({title, startDir, QString(), QString()});
    return picks.isEmpty() ? std::nullopt : picks.takeFirst();
}

std::optional<QString> ScriptedUi::pickOpenFile(const QString &title, const QString &filter, const QString &initialDir,
                                                const QString &fileName)
{
    pickRequests.append({title, initialDir, filter, fileName});
    return picks.isEmpty() ? std::nullopt : picks.takeFirst();
}
