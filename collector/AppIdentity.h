// How Harvex's windows look to the desktop beyond their own contents: the
// icon of every window and the language of Qt's standard dialogs.
#pragma once

#include <QString>

// Qt's own Japanese texts for its standard buttons and dialogs (はい,
// いいえ, キャンセル, the file and folder dialogs), whatever the system's
// language: every text of Harvex itself is Japanese, and a box asking in
// Japanese with Yes and No under it reads as two programs. Looked for
// beside the program first (where the Windows build ships it), then in Qt's
// own translations folder. Returns the file loaded, empty when none was
// found, in which case the dialogs keep Qt's English.
QString loadQtJapanese();

// The icon of every window, from the PNGs built into the program: no image
// plug-in beyond Qt's own PNG reader is needed to show it.
void setHarvexWindowIcon();

// Both, once the application object exists and before the first window or
// dialog is made.
void setUpAppIdentity();
