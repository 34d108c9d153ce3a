// A Ui that records every message box, input box and beep and answers from
// a script, so tests can check the exact texts a user would have seen.
#pragma once

#include "platform/Ui.h"

#include <QList>
#include <QStringList>

class ScriptedUi : public Platform::Ui
{
public:
    struct Shown {
        QString text;
        QString title;
        Platform::MsgIcon icon;
        Platform::MsgButtons buttons;
    };

    // Installs itself as the active Ui for its lifetime.
    ScriptedUi();
    ~ScriptedUi() override;

    Platform::MsgAnswer messageBox(const QString &text, const QString &title,
                                   Platform::MsgIcon icon, Platform::MsgButtons buttons) override;
    std::optional<QString> inputBox(const QString &title, const QString &prompt,
                                    const QString &proposed) override;
    void beep() override { ++beeps; }

    // Answers given in order; when empty, OK (Yes) and the proposed input.
    QList<Platform::MsgAnswer> answers;
    QList<std::optional<QString>> inputs;

    QList<Shown> shown;
    QStringList prompts;
    int beeps = 0;

    QStringList texts() const;
    void clear();
};
