// Text and number helpers shared by every collector: the comma tokenizer, the
// field splitter, the Shift-JIS name cutter, lenient number readers and the
// fixed-width number writers whose output Tavrel reads back, the path joiner
// and a few platform conveniences.
#pragma once

#include "platform/Ansi.h"

#include <QString>

#include <array>

// Fields 1..100 of a split line; index 0 is never used.
using FieldArray = std::array<ShortString, 101>;

// Blanks and control characters (everything up to U+0020) removed from both
// ends, from the left only, or from the right only.
QString Trim(const QString &s);
QString TrimLeft(const QString &s);
QString TrimRight(const QString &s);

// Next comma-separated field of `line`, trimmed; `line` loses it.
QString getNextStr(QString &line);
// Splits `str` at `CH` into DT[1..]; returns the number of fields (0 to 100).
int ChangeStrToArray(QChar CH, QString str, FieldArray &DT);
// Cuts a Shift-JIS text before byte position `L` on a character boundary.
ShortString pressStr(const ShortString &str, int L);

// Number writers (rounding halves away from zero).
AnsiStr<20> Tostr(float R);
QString TostrS(float R, int N);
QString TostrN(double R, int N1, int N2);
ShortString TostrZero(float R, int N1, int N2);
ShortString sizestr2(float size);

// Number readers: 0 for unreadable text. Both go through a 32-bit float.
float ToSingle(const QString &str);
qint32 Toint(const ShortString &str);

// Joins a folder and a file name with "\".
QString GetDrive(const QString &Drive, const QString &Fname);
// Removes a folder with everything in it (to the trash where there is one).
void DeleteDirectory(const QString &path);
// Short name of a market number; three spaces for an unknown one.
ShortString GetSijoShortName(int Sijo);
// First comma-separated field of a US list line.
QString GetUSASymbol(const QString &Fname);
// Lets pending window events run `Num` times (at least once); never sleeps.
void Delay(bool IdleF, int Num);
// The system's exclamation sound.
void beep();

// Date helpers on digit text (yymmdd, yyyymmdd, yy/mm/dd, yyyy/mm/dd). Each
// reader widens a two-digit year in its own way; later runs depend on that.

// The next day, in the same six- or eight-digit form; other lengths unchanged.
void IncDate(QString &Date);
// The previous day, always without slashes.
void DecDate(QString &Date);
// Day number counting StandardYear-01-01 as 1; 0 when unreadable.
qint32 chgDateToInt(int StandardYear, const ShortString &Date);
// -1, 0 or 1 as ExistDate is earlier, equal or later; -99 when unreadable.
int CheckEqualDate(const AnsiStr<10> &ExistDate, const AnsiStr<10> &AddDate);
// True for Monday to Friday (holidays are not considered).
bool CheckWeekDay(const QString &Date);
// The current local hour and minute.
void GetNowTime(int &H, int &M);
// Today as yy/MM/dd and yyyy/MM/dd.
QString Get2DateForm();
QString Get4DateForm();
