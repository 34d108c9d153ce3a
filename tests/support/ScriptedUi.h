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
    std::optional<int> choose(const QString &text, const QString &title, const QStringList &choices) override;
    void beep() override { ++beeps; }
    std::optional<QString> pickFolder(const QString &title, const QString &startDir) override;
    std::optional<QString> pickOpenFile(const QString &title, const QString &filter, const QString &initialDir,
                                        const QString &fileName) override;

    // Answers given in order; when empty, OK (Yes) and the proposed input.
    QList<Platform::MsgAnswer> answers;
    QList<std::optional<QString>> inputs;
    // Answers of the questions of choices, in order; closed when empty.
    QList<std::optional<int>> chosen;
    // Answers of the folder and file pickers, in order; cancelled when empty.
    QList<std::optional<QString>> picks;
    // What each picker was asked with, in order. A folder picker has no
    // filter and no file name.
    struct Pick {
        QString title;
        QString folder; // the host folder it opened at
        QString filter;
        QString fileName;
    };
    QList<Pick> pickRequests;

    QList<Shown> shown;
    // Title, prompt and proposed answer of every input box, in order.
    QList<QStringList> inputBoxes;
    // Each question of choices: its text, title and choices.
    struct Question {
        QString text;
        QString title;
        QStringList choices;
    };
    QList<Question> questions;
    int beeps = 0;

    QStringList texts() const;
    // The titles of pickRequests.
    QStringList pickTitles() const;
    void clear();
};
