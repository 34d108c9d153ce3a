// The dates a web server writes in its headers (Retry-After, Date): the
// fixed form "Sun, 06 Nov 1994 08:49:37 GMT" and the two older forms HTTP
// still asks a client to read, "Sunday, 06-Nov-94 08:49:37 GMT" and
// "Sun Nov  6 08:49:37 1994". The names are English whatever the system's
// language, so they are read here rather than through a locale.
#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

// The moment `value` names, in UTC; none when it is no such date or no day
// of the calendar (30 February). Letter case and the number of blanks
// between the parts do not matter; the weekday must be a weekday's name but
// need not be the date's own, as HTTP clients read it. A two-digit year is
// taken in the century of `now`, or in the one before when that would put it
// more than 50 years after `now`.
std::optional<QDateTime> parseHttpDate(const QByteArray &value,
                                       const QDateTime &now = QDateTime::currentDateTimeUtc());
