// The records, enumerations and globals the collectors share: the settings
// record, the two tables of the stock list and the market selector of the
// code search. One instance of each for the program's life.
#pragma once

#include "platform/Ansi.h"

#include <QtGlobal>

// Kind of instrument list; the first argument of ReadMeigaraList.
enum DataKindtype {
    dtUSA, dtSisu, dtUpac, dtFpac, dtAskii, dtDpac, dtShohin, dtText, dtNone, dtOldData, dtReal
};

// Kind of futures instrument.
enum SakimonoType { Nikkei225, Topix, WTI };

// The settings that Harvex reads from and writes to Tavrel's settings file,
// plus the counts of the lists last read.
struct ParameterType {
    qint32 MaxUSAmeigaraNum = 0;
    qint32 MaxTextmeigaraNum = 0;
    qint32 MaxDpacMeigaraNum = 0;
    AnsiStr<100> UsaDrive;
    AnsiStr<100> SinyoDrive;
    AnsiStr<100> TextDataDrive;
    AnsiStr<100> GyosekiDrive;
    // Saved check marks of the text instrument table, "1" per checked row.
    AnsiStr<20> AddTextMeigaraNo;
    qint32 SinyoDataSourceNo = 0;
};

extern ParameterType Para;

// One entry of the stock list, first table.
struct MeigaraSubType1 {
    quint8 oldFlg = 0;
    quint16 nFlg = 0;
    quint32 ChumokuFlg = 0;
    qint16 code = 0; // 0 marks an empty entry
    AnsiStr<12> name;
    AnsiStr<60> realname;
    AnsiStr<8> kizami;
    qint16 DataPosX = 0;
    qint16 DataPosY = 0;
    qint16 MemoPosX = 0;
    qint16 MemoPosY = 0;
    bool LineF = false;
    bool MemoF = false;
    AnsiStr<10> FixMemoriUp;
    AnsiStr<10> FixMemoriDn;
    qint8 DataGetGyoshuNo = 0;
    bool DeleteF = false;
};

// The parallel entry of the second table.
struct MeigaraSubType2 {
    qint32 SinyoPtr = 0;
    qint8 sijo = 0; // market number
    qint8 JPX400 = 0;
    qint8 nikkei = 0;
    qint16 Sinyo = 0;
    qint32 KigyoPointer = 0;
    qint8 keta = 0;
    qint8 Dketa = 0;
    quint8 UseSijoNo = 0;
    qint32 ipEMA = 0;
    float ipRate = 0;
    AnsiStr<10> fiDate1;
    AnsiStr<10> fiDate2;
    float fiPrice1 = 0;
    float fiPrice2 = 0;
};

// Entries 0 to 8000; entry 0 is never used, a list fills from 1.
inline constexpr int kMeigaraTableSize = 8001;
inline constexpr int kMaxMeigara = 8000;

extern MeigaraSubType1 *meigaraP1;
extern MeigaraSubType2 *meigaraP2;

// The market number of the last code searched; 0 for none.
extern qint32 SelectSijoNo;

// The window allocates the tables once at creation and releases them when
// it is destroyed; allocating again while they exist keeps them.
void AllocateMeigaraTables();
void ReleaseMeigaraTables();
// Empties every entry of both tables in place (they are reused, never
// reallocated); allocates them first if nobody has yet.
void ClearMeigaraTables();
