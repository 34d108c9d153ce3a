#include "CollectorForm.h"

#include "ChartDef.h"
#include "DataIO.h"
#include "RunLog.h"
#include "platform/Shell.h"
#include "platform/Ui.h"

#include <QCoreApplication>
#include <QFileInfo>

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
    if (GetDataForm)
        GetDataForm->noteFailure(msg);
    ShowPrompt(msg, 1000, clRed);
}

void CollectorForm::beginRun()
{
    m_failures.clear();
    m_stopRequested = false;
    m_stopped = false;
}

void CollectorForm::stoppedAt(int done, int total)
{
    m_stopped = true;
    ::ShowPrompt(QStringLiteral("中止しました %1/%2").arg(done).arg(total), 0, clRed);
}

bool RunGoesOn(int current, int total)
{
    if (!GetDataForm)
        return true;
    if (GetDataForm->stopRequested()) {
        GetDataForm->stoppedAt(current - 1, total);
        return false;
    }
    GetDataForm->showProgress(current, total);
    return true;
}

bool RunStopped() { return GetDataForm && GetDataForm->runStopped(); }

void EndProgram()
{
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
