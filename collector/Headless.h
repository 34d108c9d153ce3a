// Harvex without a window: one run chosen on the command line, with the
// settings the window would show, reporting on standard output and error,
// for the system's scheduler. Needs no display and no widgets.
#pragma once

#include "CollectorForm.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cstdio>

// The window's boxes as plain data. The prompt line goes to `out` as one
// line per message with its time; the item count to `err` as "i/n" lines.
class HeadlessForm : public CollectorForm
{
public:
    HeadlessForm(std::FILE *out, std::FILE *err);

    QString text(const QString &control) const override { return m_texts.value(control); }
    void setText(const QString &control, const QString &value) override { m_texts[control] = value; }
    QString cell(const QString &grid, int col, int row) const override;
    void setCell(const QString &grid, int col, int row, const QString &value) override;
    void selectRow(const QString &, int) override {}
    bool isTextRowChecked(int row) const override { return m_checked.contains(row); }
    void ShowPrompt(const QString &msg, int SleepTime, TColor MsgColor) override;
    void showProgress(int current, int total) override;

    // The check marks of the text instrument table, as the settings file
    // keeps them ("1" checked, "0" not, row 1 first).
    void setCheckMarks(const QByteArray &marks);

private:
    std::FILE *m_out;
    std::FILE *m_err;
    QHash<QString, QString> m_texts;
    QHash<QString, QString> m_cells;
    QSet<int> m_checked;
};

// What a run without a window ends with, as the scheduler reads it.
enum HeadlessExit {
    ExitDone = 0,      // the run went through to its end
    ExitFailed = 1,    // some items failed, or the run ended early (stopped, an error)
    ExitNotStarted = 2 // wrong command line, or what the run needs is missing
};

// The programs that do runs without a window: Harvex, whose window opens
// when no option is given, and harvex-run, the console program (on Windows
// the one a console or a scheduled task can read) that never opens one.
enum class HeadlessProgram { Harvex, HarvexRun };

// True when the arguments (without the program's name) ask for the mode
// without a window: any of them is an option ("--run", "--help", ...).
bool wantsHeadless(const QStringList &args);

// Parses the arguments and does the run they ask for; the exit code.
// Help and messages name `program`.
int runHeadless(const QStringList &args, HeadlessProgram program = HeadlessProgram::Harvex);

// The whole program without a window: a core application (no display, no
// GUI plug-in) named after `program`, answering --version with `version`,
// and the run of its command line; the exit code.
int headlessMain(int &argc, char **argv, HeadlessProgram program, const QString &version);
