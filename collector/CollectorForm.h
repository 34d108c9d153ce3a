// The collectors' view of the main window: its flags, the boxes and labels
// they read and write by control name, the grids, and the prompt line. The
// window implements it, tests implement it with plain data, and a collector
// never needs the widgets themselves.
#pragma once

#include <QString>
#include <QStringList>

#include <atomic>

// Colours of the prompt line, as the window framework numbers them.
enum TColor : quint32 {
    clBlack = 0x000000,
    clRed = 0x0000FF,
    clWindowText = 0x80000008,
};

class CollectorForm
{
public:
    CollectorForm();
    virtual ~CollectorForm();

    // Window state. A run works on a thread of its own while the window
    // reads RunF: it is the one flag both touch at once.
    std::atomic<bool> RunF{false}; // a run started by a button is in progress
    bool UseInvestingF = false; // rows 5 and 8 use the Investing sources
    bool ShutDownF = false;     // switch the computer off when the program ends
    bool TerminateF = false;    // end the program after the runs that honour it
    QString NowDate;            // yyyymmdd
    QStringList UsaMeigaraList; // lines of Usa.Lst

    // Text of a box, label, button or drop-down list, by control name.
    virtual QString text(const QString &control) const = 0;
    virtual void setText(const QString &control, const QString &text) = 0;

    // Cells of the string grids AddTextGrid and MeigaraListGrid.
    virtual QString cell(const QString &grid, int col, int row) const = 0;
    virtual void setCell(const QString &grid, int col, int row, const QString &text) = 0;
    // Makes `row` the grid's current row.
    virtual void selectRow(const QString &grid, int row) = 0;

    // Whether row 1..10 of the text instrument table is checked.
    virtual bool isTextRowChecked(int row) const = 0;

    // The prompt line: `msg` in `MsgColor`, shown at once, then a pause of
    // `SleepTime` milliseconds when it is above 0.
    virtual void ShowPrompt(const QString &msg, int SleepTime, TColor MsgColor) = 0;

    // The window's caption (the results run shows its progress there).
    virtual QString caption() const { return m_caption; }
    virtual void setCaption(const QString &caption) { m_caption = caption; }

    // Item `current` (from 1) of the run's `total` instruments, symbols or
    // companies is under way. The window shows it beside the prompt line.
    virtual void showProgress(int current, int total);

    // A run begins: no stop asked for yet, none taken.
    void beginRun();
    // The user asks the run in progress to end after its current item; the
    // run reads it between items (RunGoesOn). Any thread may ask.
    void requestStop() { m_stopRequested = true; }
    bool stopRequested() const { return m_stopRequested; }
    // The run took the stop after `done` of `total` items.
    void stoppedAt(int done, int total);
    // Whether the run in progress (or the last one) ended at the user's
    // request.
    bool runStopped() const { return m_stopped; }
    // An item of the run in progress failed; `msg` names it. The run reads
    // and writes on one thread; the failures are read once it has ended.
    void noteFailure(const QString &msg) { m_failures << msg; }
    // What failed in the run in progress (or the last one), in order.
    const QStringList &failures() const { return m_failures; }

private:
    QStringList m_failures;
    QString m_caption;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_stopped{false};
};

// RunF is set while a run lasts, and cleared however the run ends: an error
// escaping a run must not leave the after-run buttons refusing for good.
// Each run's start and end go to the run log.
class BusyRun
{
public:
    BusyRun(std::atomic<bool> &flag, const QString &run);
    ~BusyRun();
    BusyRun(const BusyRun &) = delete;
    BusyRun &operator=(const BusyRun &) = delete;

private:
    std::atomic<bool> &m_flag;
    QString m_run;
};

// Rows of the US symbol table, the header row included.
inline constexpr int kMeigaraListGridRows = 40;

// The one window of the program, reached by every collector.
extern CollectorForm *GetDataForm;

// The prompt line of the window, when there is one (a collector may run
// without it).
void ShowPrompt(const QString &msg, int SleepTime, TColor MsgColor);
// An item of a run failed: `msg` (naming it) goes to the prompt line as the
// run's errors go there, and the run's failures keep it.
void ShowFailure(const QString &msg);
// Between the items of a run, before item `current` (from 1) of `total`:
// shows where the run stands and tells whether it goes on. When the user
// has asked to stop, the run ends here instead, `current` - 1 items done:
// the prompt line says so ("中止しました 120/4000") and the run skips what it
// does after its last item (sounds, closing texts, ending the program).
bool RunGoesOn(int current, int total);
// Whether the run in progress ended at the user's request.
bool RunStopped();
// Ends the program's event loop, from the window's thread or a run's.
void EndProgram();
// The text of a control of the window; empty without a window.
QString FormText(const QString &control);
// The sound that ends a run: "音1.wav" beside the program, played without
// waiting, or the warning beep when there is no such file.
void PlayCompletionSound();
