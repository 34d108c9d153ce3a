// Tavrel's settings file, read into the boxes of a CollectorForm and the
// settings record: the same reading serves the window and the run without
// one, so both collect with the same folders, marks and day count.
#pragma once

#include <QString>

class CollectorForm;

struct TavrelSettings {
    bool found = false;         // a settings file was found and read
    int kessanSourceIndex = 0;  // entry of the results source list
    int pageIndex = 0;          // page shown at start-up, 0..3
    bool useInvesting = false;  // rows 5 and 8 use the Investing sources
};

// Tavrel's home folder as the registry records it (may be empty).
QString tavrelHomeFromRegistry();

// Reads "tavrel.ini" of `Home` (or the first of the fixed locations that
// exists) into the folder, day count, results code range boxes of `form`
// and into `Para`. HomeFolder and the check marks are set only when a file
// was found; the caller decides what a missing file means.
TavrelSettings readTavrelSettings(CollectorForm &form, const QString &Home);

// The last line of a text file in the ANSI code page; empty when unreadable.
QString lastLineOf(const QString &Fname);

// The start dates of the US and text data, from the newest rows of the Dow
// Jones and Mothers index files, into UsaStartDate and TextStartDate.
void showStartDates(CollectorForm &form);

// Usa.Lst of the home folder into UsaMeigaraList and the US table, with the
// headers of both tables; nothing when there is no such file. Throws when
// the file is there but cannot be read.
void loadUsaListInto(CollectorForm &form);
