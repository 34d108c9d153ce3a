// The one place that knows today's date, the time of day and how to wait.
// HARVEX_TODAY (yyyy-mm-dd) fixes today so a run can be replayed on a given
// day; HARVEX_PAUSE_SCALE (default 1) scales every pause, 0 in tests.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace Platform {

class Clock
{
public:
    static QDate today();
    static QTime timeOfDay();
    static QDateTime now();
    // Waits `ms` milliseconds (scaled), letting pending events run meanwhile.
    static void pause(int ms);
    // Blocks for `ms` milliseconds (scaled); the window does not respond
    // meanwhile, as the prompt line's pauses are meant to.
    static void block(int ms);
    // Lets pending events run once, without waiting.
    static void processEvents();
    static double pauseScale();
};

} // namespace Platform
