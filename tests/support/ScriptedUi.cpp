#include "ScriptedUi.h"

ScriptedUi::ScriptedUi() { Platform::setUi(this); }

ScriptedUi::~ScriptedUi() { Platform::setUi(nullptr); }

Platform::MsgAnswer ScriptedUi::messageBox(const QString &text, const QString &title,
                                           Platform::MsgIcon icon, Platform::MsgButtons buttons)
{
    shown.append({text, title, icon, buttons});
    if (!answers.isEmpty())
        return answers.takeFirst();
    const bool question = buttons == Platform::MsgButtons::YesNo
        || buttons == Platform::MsgButtons::YesNoCancel;
    return question ? Platform::MsgAnswer::Yes : Platform::MsgAnswer::Ok;
}

std::optional<QString> ScriptedUi::inputBox(const QString &, const QString &prompt,
                                            const QString &proposed)
{
    prompts.append(prompt);
    if (!inputs.isEmpty())
        return inputs.takeFirst();
    return proposed;
}

QStringList ScriptedUi::texts() const
{
    QStringList t;
    for (const Shown &s : shown)
        t << s.text;
    return t;
}

void ScriptedUi::clear()
{
    shown.clear();
    prompts.clear();
    beeps = 0;
}
