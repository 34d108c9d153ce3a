// Harvex's own Wine-like prefix, for a user without Wine: on the first start
// it is laid out as Wine lays out a prefix and drive C gets a sample Tavrel
// home (the shipped "sample-home"), so that the window has something to show.
#pragma once

#include <QString>

// Makes the sample home when the prefix in use is Harvex's own (no
// WINEPREFIX and no ~/.wine, or the user chose it) and drive C has no Tavrel
// home yet; an existing home is never touched, nor any other prefix. A home is either put in place whole or not at all. Returns what
// was done or what went wrong, for the user to read; empty when there was
// nothing to do.
QString makeSampleHome();

// Copies the tree `from` into the existing folder `to`, as the sample home
// is put in place: the ".keep" files that only hold empty folders in the
// sources are left out. False when a folder or file could not be made.
bool copySampleTree(const QString &from, const QString &to);
