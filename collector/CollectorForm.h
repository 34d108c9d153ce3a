// The collectors' view of the main window: its flags, the boxes and labels
// they read and write by control name, the grids, and the prompt line. The
// window implements it, tests implement it with plain data, and a collector
// never needs the widgets themselves.
#pragma once

#include "Outcome.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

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

    // The state of an item in its table row: "取得中" while `busy`, else its
    // outcome (a failed one in red, the whole text as its tool tip). Without
    // a window, the state column's cell keeps the text.
    virtual void showItemState(const Outcome::Item &item, bool busy);
    // How many items of the run in progress have failed so far; the window
    // shows it beside the progress bar.
    virtual void showFailureCount(int failed);

    // A run begins: no stop asked for yet, none taken.
    void beginRun();
    // The user asks the run in progress to end now: the fetch in progress
    // and any wait end at once (Outcome::RunScope), and the run takes the
    // stop before its next item (RunGoesOn). Any thread may ask.
    void requestStop() { m_stopRequested = true; }
    bool stopRequested() const { return m_stopRequested; }
    // The run took the stop after `done` of `total` items.
    void stoppedAt(int done, int total);
    // A stop asked for during the run's last item, which no check between
    // items took: the run ends as stopped all the same.
    void takeLateStop();
    // Where the run stands, for a stop taken late.
    void noteProgress(int current, int total)
    {
        m_current = current;
        m_total = total;
    }
    // Whether the run in progress (or the last one) ended at the user's
    // request.
    bool runStopped() const { return m_stopped; }
    // The account of the run in progress (or the last one). The run writes
    // it on its own thread; it is read once the run has ended.
    Outcome::Report &report() { return m_report; }
    const Outcome::Report &report() const { return m_report; }
    // Whether the run asked the program to end when it is over.
    bool programEnding() const { return m_programEnding; }
    void setProgramEnding() { m_programEnding = true; }

private:
    Outcome::Report m_report;
    QString m_caption;
    int m_current = 0;
    int m_total = 0;
    std::atomic<bool> m_programEnding{false};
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

// The 状態 columns of the text table and the US table.
inline constexpr int kTextGridStateColumn = 5;
inline constexpr int kUsaGridStateColumn = 6;
int stateColumn(const QString &grid);

// The one window of the program, reached by every collector.
extern CollectorForm *GetDataForm;

// The prompt line of the window, when there is one (a collector may run
// without it).
void ShowPrompt(const QString &msg, int SleepTime, TColor MsgColor);
// An item of a run failed: `msg` (naming it) goes to the prompt line as the
// run's errors go there, and the item in progress fails with it unless it
// has failed already (the first reason is the cause).
void ShowFailure(const QString &msg);
// Between the items of a run, before item `current` (from 1) of `total`:
// shows where the run stands and tells whether it goes on. When the user
// has asked to stop, the run ends here instead, `current` - 1 items done:
// the prompt line says so ("中止しました 120/4000") and the run skips what it
// does after its last item (sounds, closing texts, ending the program).
bool RunGoesOn(int current, int total);
// Whether the run in progress ended at the user's request, or was asked to.
bool RunStopped();
// Ends the program's event loop, from the window's thread or a run's.
void EndProgram();
// The text of a control of the window; empty without a window.
QString FormText(const QString &control);
// How a run ends when it went through: its closing text (followed by its
// counts) on the prompt line in red for `pause` ms, after the completion
// sound when `sound`. An empty text: the run shows its own end.
struct RunEnding {
    QString closing;
    int pause = 0;
    bool sound = false;
};

// Does `work` as a run of `form` called `run`, on the calling thread: its
// fetches watched and its waits ended by the stop (Outcome::RunScope), RunF
// held while it lasts when `busy`, an error escaping it kept as a failure of
// the run instead of ending it, a stop asked for during its last item
// taken, then its ending shown unless it was stopped or refused, and its
// account written to the run log. The account stays in form.report().
void CollectRun(CollectorForm &form, const QString &run, bool busy, const std::function<void()> &work,
                const RunEnding &ending);

// The sound that ends a run: "音1.wav" beside the program, played without
// waiting, or the warning beep when there is no such file.
void PlayCompletionSound();
