#include "CollectorForm.h"

#include "ChartDef.h"
#include "DataIO.h"
#include "RunLog.h"
#include "platform/Shell.h"
#include "platform/Ui.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <optional>

CollectorForm *GetDataForm = nullptr;

CollectorForm::CollectorForm()
{
    GetDataForm = this;
    // The default line file lives on the drive of the text folder the window
    // shows, whatever has been typed into it.
    DataIO::setTextFolderSource([] { return GetDataForm ? GetDataForm->text(QStringLiteral("TextFolder")) : QString(); });
    // A fetch waiting to be tried again says so where the run reports.
    DataIO::setRetryReporter([](const QString &note) { ::ShowPrompt(note, 0, clRed); });
}

CollectorForm::~CollectorForm()
{
    if (GetDataForm == this) {
        GetDataForm = nullptr;
        DataIO::setTextFolderSource({});
        DataIO::setRetryReporter({});
    }
}

void ShowPrompt(const QString &msg, int SleepTime, TColor MsgColor)
{
    // What a run shows in red (failures, and the ends of runs) goes to the
    // run log too, for a look afterwards.
    if (MsgColor == clRed)
        RunLog::write(msg);
    if (GetDataForm)
        GetDataForm->ShowPrompt(msg, SleepTime, MsgColor);
}

void CollectorForm::showProgress(int, int) {}

int stateColumn(const QString &grid)
{
    return grid == QLatin1String("MeigaraListGrid") ? kUsaGridStateColumn : kTextGridStateColumn;
}

void CollectorForm::showFailureCount(int) {}

void CollectorForm::showItemState(const Outcome::Item &item, bool busy)
{
    setCell(item.grid, stateColumn(item.grid), item.row, busy ? QStringLiteral("取得中") : item.state());
}

BusyRun::BusyRun(std::atomic<bool> &flag, const QString &run)
    : m_flag(flag)
    , m_run(run)
{
    m_flag = true;
    RunLog::write(m_run + QStringLiteral(" 開始"));
}

BusyRun::~BusyRun()
{
    m_flag = false;
    RunLog::write(m_run + QStringLiteral(" 終了"));
}

void ShowFailure(const QString &msg)
{
    Outcome::fail(msg);
    // The pause paces the requests to a site; one given up was not asked.
    ShowPrompt(msg, Outcome::siteGivenUp() ? 0 : 1000, clRed);
}

void CollectorForm::beginRun()
{
    m_report.clear();
    m_stopRequested = false;
    m_stopped = false;
    m_programEnding = false;
    m_current = m_total = 0;
}

void CollectorForm::stoppedAt(int done, int total)
{
    m_stopped = true;
    const QString stopped =
        QStringLiteral("中止しました ") + QString::number(done) + QLatin1Char('/') + QString::number(total);
    ::ShowPrompt(Outcome::closingText(stopped, m_report), 0, clRed);
}

void CollectorForm::takeLateStop()
{
    if (m_stopRequested && !m_stopped)
        stoppedAt(std::max(m_current - 1, 0), m_total);
}

bool RunGoesOn(int current, int total)
{
    if (!GetDataForm)
        return true;
    if (GetDataForm->stopRequested()) {
        GetDataForm->stoppedAt(current - 1, total);
        return false;
    }
    GetDataForm->noteProgress(current, total);
    GetDataForm->showProgress(current, total);
    GetDataForm->showFailureCount(GetDataForm->report().count(Outcome::Result::Failed));
    return true;
}

void CollectRun(CollectorForm &form, const QString &run, bool busy, const std::function<void()> &work,
                const RunEnding &ending)
{
    {
        const Outcome::RunScope scope(form);
        std::optional<BusyRun> held;
        if (busy)
            held.emplace(form.RunF, run);
        else
            RunLog::write(run + QStringLiteral(" 開始"));
        try {
            work();
        } catch (const std::exception &e) {
            // Outside any item: the run's own failure, told with the rest.
            Outcome::failOn(e);
        }
        form.takeLateStop();
        if (!busy)
            RunLog::write(run + QStringLiteral(" 終了"));
    }
    Outcome::logReport(run, form.report());
    if (form.runStopped() || form.report().notStarted() || ending.closing.isEmpty())
        return;
    if (ending.sound)
        PlayCompletionSound();
    ShowPrompt(Outcome::closingText(ending.closing, form.report()), ending.pause, clRed);
}

bool RunStopped() { return GetDataForm && (GetDataForm->runStopped() || GetDataForm->stopRequested()); }

void EndProgram()
{
    if (GetDataForm)
        GetDataForm->setProgramEnding();
    // Posted, so that the run that asks finishes its step first.
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

QString FormText(const QString &control) { return GetDataForm ? GetDataForm->text(control) : QString(); }

void PlayCompletionSound()
{
    const QString sound = QCoreApplication::applicationDirPath() + QStringLiteral("/音1.wav");
    if (QFileInfo(sound).isFile())
        Platform::shell().playSound(sound);
    else
        Platform::ui().beep();
}
