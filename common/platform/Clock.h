// The one place that knows today's date, the time of day and how to wait.
// HARVEX_TODAY (yyyy-mm-dd) fixes today so a run can be replayed on a given
// day; HARVEX_PAUSE_SCALE (default 1) scales every pause, 0 in tests.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <functional>

namespace Platform {

class Clock
{
public:
    static QDate today();
    static QTime timeOfDay();
    static QDateTime now();
    // Waits `ms` milliseconds (scaled), letting the application thread's
    // pending events run meanwhile; on any other thread (a run's worker) it
    // only waits, since the window's events are not a run's to handle.
    static void pause(int ms);
    // Blocks the calling thread for `ms` milliseconds (scaled). On a run's
    // worker the window goes on answering meanwhile. A wait on a thread
    // whose run has been told to stop ends at once (see setInterrupt).
    static void block(int ms);
    // What tells the waits of the calling thread to end early: a run sets
    // its stop request here for as long as it lasts, so that a pause between
    // pages or before a retry never holds a stop back. Empty: none.
    static void setInterrupt(std::function<bool()> interrupted);
    // Whether the calling thread's waits have been told to end.
    static bool interrupted();
    // Lets the application thread's pending events run once, without
    // waiting; nothing on any other thread.
    static void processEvents();
    static double pauseScale();
};

} // namespace Platform
