/*
 * Gives the program its date, time and waits, with environment variables that let a run be
 * replayed on a chosen day and let tests skip real sleeping. today() and now() honour
 * HARVEX_TODAY, and every wait is scaled by pauseScale(). pause() keeps the application thread's
 * events running while it waits. block() only sleeps, but it polls a per-thread interrupt set by
 * setInterrupt(), so a stop ends the wait within about 20 ms.
 */
#include "platform/Clock.h"

#include "platform/AppThread.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace Platform {

QDate Clock::today()
{
    const QString fixed = qEnvironmentVariable("HARVEX_TODAY");
    if (!fixed.isEmpty()) {
        // A value that is not in yyyy-MM-dd form, or that names no real day, is ignored and the
        // real date is used.
        const QDate d = QDate::fromString(fixed, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return d;
    }
    return QDate::currentDate();
}

QTime Clock::timeOfDay() { return QTime::currentTime(); }

QDateTime Clock::now() { return QDateTime(today(), timeOfDay()); }

double Clock::pauseScale()
{
    bool ok = false;
    const double s = qEnvironmentVariable("HARVEX_PAUSE_SCALE").toDouble(&ok);
    // A negative or unreadable value leaves pauses unscaled; 0.5 turns pause(1000) into a 500 ms
    // wait.
    return ok && s >= 0 ? s : 1.0;
}

void Clock::processEvents()
{
    if (QCoreApplication::instance() && onAppThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void Clock::pause(int ms)
{
    const qint64 scaled = static_cast<qint64>(ms * pauseScale());
    if (scaled <= 0) {
        processEvents();
        return;
    }
    QDeadlineTimer deadline(scaled);
    if (!QCoreApplication::instance() || !onAppThread()) {
        QThread::msleep(static_cast<unsigned long>(scaled));
        return;
    }
    // Events run for at most 50 ms, then a sleep of at most 10 ms keeps the loop from spinning
    // while nothing is pending.
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents,
                                        static_cast<int>(std::min<qint64>(deadline.remainingTime(), 50)));
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(deadline.remainingTime(), 10)));
    }
}

namespace {

thread_local std::function<bool()> t_interrupt;

// How often a wait looks whether it has been told to end.
constexpr qint64 kInterruptStepMs = 20;

} // namespace

void Clock::setInterrupt(std::function<bool()> interrupted) { t_interrupt = std::move(interrupted); }

bool Clock::interrupted() { return t_interrupt && t_interrupt(); }

void Clock::block(int ms)
{
    const qint64 scaled = static_cast<qint64>(ms * pauseScale());
    if (scaled <= 0)
        return;
    if (!t_interrupt) {
        QThread::msleep(static_cast<unsigned long>(scaled));
        return;
    }
    QDeadlineTimer deadline(scaled);
    while (!deadline.hasExpired() && !t_interrupt())
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(deadline.remainingTime(), kInterruptStepMs)));
}

} // namespace Platform
