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
