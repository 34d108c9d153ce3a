// Where Tavrel's home folder is. Each start looks where Tavrel itself says
// (the registry, then its fixed locations) in the Wine prefix it finds; when
// that holds no home, it takes the place the user chose on an earlier start,
// remembered in Harvex's one settings file of its own. Tavrel's settings
// stay in tavrel.ini; Harvex's file says only which prefix and home to use
// when Tavrel does not say. Nothing here asks the user anything.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace TavrelHome {

struct Place {
    QString prefix; // host folder of the Wine prefix; empty where there are none
    QString home;   // Windows path of the home folder, without a final "\"

    bool operator==(const Place &) const = default;
};

// What a start looked at, and what it found there.
struct Lookup {
    bool found = false;         // there is a home to open
    std::optional<Place> place; // the remembered place, when that is the home found
    QString prefix;             // the prefix looked in (host folder)
    QString registryRoot;       // Tavrel's home as its registry value has it
    QStringList settingsFiles;  // the settings files looked for, Windows paths
    std::optional<Place> gone;  // a remembered place that no longer holds a home
    QStringList goneMissing;    // what it lacks
};

// Looks for the home without asking: Tavrel's settings file where Tavrel
// keeps it, else the remembered place when it still holds a home.
Lookup find();

// The files of a Tavrel home (its settings file, its stock list) that
// `place` lacks; empty when it holds them all.
QStringList missingIn(const Place &place);

// The place of a host folder: the prefix whose drive C holds it, else the
// prefix the start found, and the folder's Windows path there. The home is
// empty when no drive of that prefix leads to the folder.
Place placeOf(const QString &hostFolder);

// Harvex's own settings file (harvex.ini in the user's configuration
// folder: $XDG_CONFIG_HOME/harvex, else ~/.config/harvex).
QString settingsFile();
// The place remembered there; nothing when there is none or the file is
// not one Harvex wrote.
std::optional<Place> remembered();
// Remembers `place` for the next starts; false when the file could not be
// written (the old one then stays as it was).
bool remember(const Place &place);

// Works with `place` from now on: its prefix for every path of this
// process, and its home where the registry does not name one.
void use(const Place &place);
// Works with what `lookup` found: the remembered place when that is the
// home, else Tavrel's own record in the prefix the start found.
void useFound(const Lookup &lookup);
// The home whose settings file the start reads: the place in use, with its
// final "\", else the registry's value (Tavrel's settings then decide).
QString homeToRead();

// Where `lookup` looked, one line per place: the prefix, the registry's
// value, each settings file (Windows path, and the host path in brackets),
// and a remembered place that is gone with what it lacks.
QStringList placesLooked(const Lookup &lookup);

// The Windows path and, where the drives are a prefix's folders, the host
// path in brackets: "c:\tavrel（/home/u/.wine/drive_c/tavrel）".
QString shownPath(const QString &winPath);

} // namespace TavrelHome
