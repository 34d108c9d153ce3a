// Which days a market is shut, so that a run knows whether there is a new
// day's data to collect. Pure functions of the date: the rules of each
// market, plus the one-off closures read from config/closures.ini.
#pragma once

#include <QDate>
#include <QString>

namespace Calendar {

enum class Market { Tokyo, NewYork };

// True on a day the market trades.
bool isTradingDay(Market market, const QDate &date);

// Why the market is shut on that day ("土曜", "元日", "振替休日", "年末年始",
// "Good Friday", ...), or an empty string when it trades. In Tokyo a
// holiday's name wins over the weekend's and over the year-end days'; New
// York names the weekday a holiday is kept on, and a weekend stays a weekend.
// A one-off closure from the ini file is named only on a day the rules leave
// open.
QString closureReason(Market market, const QDate &date);

// Japan's national holiday on that day ("春分の日", "振替休日", "国民の休日",
// ...), or an empty string; the exchange's own year-end days are not among them.
QString japaneseHolidayName(const QDate &date);

// Replaces the one-off closures with those of an ini file: sections [Tokyo]
// and [NewYork], lines "yyyy-mm-dd = reason". False, and no one-off closures
// at all, when the file cannot be read.
bool loadSpecialClosures(const QString &hostPathOfIni);

} // namespace Calendar
