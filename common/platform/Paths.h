// Windows paths and the host's files. Tavrel, its settings file and the user
// all speak in Windows paths (c:\tavrel\textdata); under Wine a drive letter
// is the folder $WINEPREFIX/dosdevices/x:. Every path is kept in Windows form
// and translated here only when a file is touched.
#pragma once

#include <QString>

namespace Platform {

// The Wine prefix: WINEPREFIX, else ~/.wine when it exists, else our own
// ~/.local/share/harvex laid out the same way.
QString winePrefix();

// Host folder of drive `letter` (whether or not it exists).
QString driveFolder(QChar letter);
// True when the prefix has an entry for the drive of `winPath` (a path
// without a drive letter is on no mapped drive and counts as present).
bool driveExists(const QString &winPath);

// Windows path to host path. "\" and "/" both separate; a path that starts
// with "/" is already a host path (its "\" become "/"). Each component is
// matched exactly, else without regard to letter case; components that do
// not exist yet are kept as written, so a new file gets the name as written.
QString hostPath(const QString &winPath);

// The same text for every spelling of one file (letter case, "\" or
// "/"): the host path on Linux, whose components hostPath has settled
// against the folder's own names; on Windows the path case-folded. For
// telling whether two paths name one file, not for opening it.
QString fileKey(const QString &winPath);

// Host path to the Windows form a user would see: under the drive whose
// folder holds it (the deepest one, so c: wins over z: for its own files),
// z: being the rest of the file system as Wine shows it. A prefix without
// a drive for it (no z:) leaves the host path as it is, which hostPath
// takes back unchanged: a Windows form that no drive maps back would name
// a folder that cannot be reached.
QString windowsPath(const QString &hostPath);

// The host path of `winPath` as a person finds it in a file manager: the
// drive's link (dosdevices/c:) and any other link on the way resolved, so
// drive C reads as the prefix's drive_c; the part that does not exist yet
// is kept as written. The path itself on Windows.
QString shownHostPath(const QString &winPath);

// "（host path）" to follow a Windows path in a message, so that a Linux
// user learns where the folder or file is; empty on Windows, where the
// Windows path is the host's own, and for a path already written the
// host's way ("/home/...").
QString hostInBrackets(const QString &winPath);

// The host folder a folder or file dialog opens at for `winPath`: the
// folder it names when that exists (links resolved), else the user's home
// folder.
QString dialogFolder(const QString &winPath);

// `winPath` followed by hostInBrackets: how a message names a folder or
// file that it looked for.
QString shownPath(const QString &winPath);

// The folder of Harvex's own state (its run log): $XDG_STATE_HOME/harvex,
// else ~/.local/state/harvex; %LOCALAPPDATA%\Harvex on Windows. Never one
// of Tavrel's folders.
QString stateFolder();

// The folder part of a path, with its final separator, as the Windows
// library gives it: "c:\a\b.txt" gives "c:\a\", "c:b.txt" gives "c:",
// "b.txt" gives "".
QString folderPart(const QString &path);

// Whether Windows takes the file name `name` for a device, so that no file
// of that name can exist in any folder: CON, PRN, AUX, NUL, COM1 to COM9 and
// LPT1 to LPT9 (and COM¹ to COM³, LPT¹ to LPT³), in any letter case, alone or
// with an extension ("nul.txt", "CON.tar.gz"), blanks before the extension
// included ("CON .csv"). Wine follows the same rules, so under Wine as well.
bool isWindowsDeviceName(const QString &name);

} // namespace Platform
