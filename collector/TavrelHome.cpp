/*
 * Finds Tavrel's home folder at start and holds the place chosen for the rest of the process.
 * find() lists the settings files in the order the settings reader tries them and stops at the
 * first that exists. Failing that, it falls back to the place remembered() reads back from
 * Harvex's own file, but only when missingIn() finds nothing lacking. remember() writes a place to
 * that file, and use() or useFound() set g_inUse, which homeToRead() consults before the registry.
 * placesLooked() and shownPath() turn a Lookup into lines for the user.
 */
#include "TavrelHome.h"

#include "ChartUtl.h"
#include "TavrelSettings.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Prefixes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace TavrelHome {
namespace {

QString u8(const char *s) { return QString::fromUtf8(s); }

// The place in use since the start chose one.
std::optional<Place> g_inUse;

// What Harvex's own file may hold: a few short lines. Anything larger, or a
// value that no path could be, is not a file Harvex wrote.
constexpr qint64 kMaxSettingsBytes = 16 * 1024;
constexpr qsizetype kMaxValueChars = 4096;

const QString kSection = QStringLiteral("[tavrel]");

// Rejects a value longer than 4096 characters or holding any control or format character, such as
// a carriage return left inside a line or an invisible mark. An empty value passes, so the callers
// decide what emptiness means.
bool plausibleValue(const QString &value)
{
    if (value.size() > kMaxValueChars)
        return false;
    for (QChar c : value)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return false;
    return true;
}

// True only for an ASCII letter followed by a colon: "c:\tavrel" passes, while "\\server\share"
// and a full-width drive letter do not.
bool onDrive(const QString &path)
{
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter() && path.at(0).unicode() < 0x80;
}

// A home on a drive; on Windows also one on a network share.
bool isWindowsFolder(const QString &home)
{
    // A network share counts only when Wine prefixes are not in use, since a prefix reaches
    // folders only through its drives.
    return onDrive(home) || (!Platform::usesWinePrefixes() && home.startsWith(QLatin1String("\\\\")));
}

// Strips every trailing slash or backslash but never shortens the path below two characters:
// "c:\tavrel\\" becomes "c:\tavrel".
QString withoutFinalSeparator(QString path)
{
    // "c:\" is the drive's root: "c:" + "\tavrel.ini" names its settings file.
    while (path.size() > 2 && (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'))))
        path.chop(1);
    return path;
}

} // namespace

Lookup find()
{
    Lookup l;
    // The prefix is recorded only for the report; the registry and file checks below run in
    // whatever prefix is current.
    if (Platform::usesWinePrefixes())
        l.prefix = Platform::winePrefix();
    l.registryRoot = tavrelHomeFromRegistry();
    // The settings reader's own order: the registry's home, then the fixed
    // locations.
    if (!l.registryRoot.isEmpty())
        l.settingsFiles << l.registryRoot + QStringLiteral("tavrel.ini");
    // A fixed file already listed under another letter case is not listed again. For example, a
    // registry root "C:\tavrel\" gives "C:\tavrel\tavrel.ini", which already covers
    // "c:\tavrel\tavrel.ini".
    for (const QString &fixed : {QStringLiteral("c:\\tavrel\\tavrel.ini"), QStringLiteral("c:\\tavrel\\binnew\\tavrel.ini"),
                                 QStringLiteral("d:\\tavrel\\binnew\\tavrel.ini")})
        if (!l.settingsFiles.contains(fixed, Qt::CaseInsensitive))
            l.settingsFiles << fixed;
    // Any existing settings file wins and `place` stays empty, so useFound() clears g_inUse and
    // Tavrel's own record decides.
    for (const QString &file : std::as_const(l.settingsFiles)) {
        if (Platform::fileExists(file)) {
            l.found = true;
            return l;
        }
    }
    // A remembered place that lacks a file is kept as `gone` with the names it lacks, and `found`
    // stays false.
    if (const std::optional<Place> place = remembered()) {
        const QStringList missing = missingIn(*place);
        if (missing.isEmpty()) {
            l.found = true;
            l.place = place;
            return l;
        }
        l.gone = place;
        l.goneMissing = missing;
    }
    return l;
}

QStringList missingIn(const Place &place)
{
    const Platform::PrefixInUse inPrefix(place.prefix);
    QStringList missing;
    // An empty home counts every file as missing, so a place that no drive leads to is never taken
    // as a home.
    for (const QString &name : {QStringLiteral("tavrel.ini"), QStringLiteral("Kabu.lst")})
        if (place.home.isEmpty() || !Platform::fileExists(GetDrive(place.home, name)))
            missing << name;
    return missing;
}

Place placeOf(const QString &hostFolder)
{
    // Without prefixes the host folder already is a Windows path, only tidied: "C:/tavrel/"
    // becomes "C:\tavrel".
    if (!Platform::usesWinePrefixes())
        return {QString(), withoutFinalSeparator(QDir::toNativeSeparators(QDir::cleanPath(hostFolder)))};
    Place place{Platform::prefixHolding(hostFolder), QString()};
    if (place.prefix.isEmpty())
        place.prefix = Platform::winePrefix();
    const Platform::PrefixInUse inPrefix(place.prefix);
    const QString win = withoutFinalSeparator(Platform::windowsPath(hostFolder));
    // canonicalFilePath() is empty for a folder that does not exist, which leaves the home empty.
    const QString folder = QFileInfo(hostFolder).canonicalFilePath();
    // A Windows path that leads elsewhere (a prefix without the drive Wine
    // keeps for the rest of the file system) would open another folder, and
    // a host path (what such a prefix leaves a folder outside its drives)
    // names no folder Tavrel could see.
    if (!folder.isEmpty() && onDrive(win) && QFileInfo(Platform::hostPath(win)).canonicalFilePath() == folder)
        place.home = win;
    return place;
}

QString settingsFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/harvex/harvex.ini");
}

std::optional<Place> remembered()
{
    QFile file(settingsFile());
    // A file over 16 KiB is refused whole rather than read in part.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSettingsBytes)
        return std::nullopt;
    const QString text = QString::fromUtf8(file.read(kMaxSettingsBytes));
    bool inSection = false;
    Place place;
    // Only lines under a [tavrel] header count; keys are compared in lower case and split at the
    // first '='. A later duplicate key overwrites an earlier one.
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(kSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (!inSection || eq <= 0 || line.startsWith(QLatin1Char(';')))
            continue;
        const QString key = line.left(eq).trimmed().toLower();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == QLatin1String("prefix"))
            place.prefix = value;
        else if (key == QLatin1String("home"))
            place.home = value;
    }
    // A file without a home= line leaves the home empty, which fails isWindowsFolder(), so nothing
    // is returned.
    if (!plausibleValue(place.prefix) || !plausibleValue(place.home) || !isWindowsFolder(place.home))
        return std::nullopt;
    // Under Wine the prefix must be an absolute host path; without Wine any prefix at all means
    // the file is not one remember() wrote.
    if (Platform::usesWinePrefixes() ? !QDir::isAbsolutePath(place.prefix) : !place.prefix.isEmpty())
        return std::nullopt;
    // The home is stored without a final separator, so homeToRead() can add exactly one.
    place.home = withoutFinalSeparator(place.home);
    if (Platform::usesWinePrefixes())
        place.prefix = QDir::cleanPath(place.prefix);
    return place;
}

bool remember(const Place &place)
{
    const QString path = settingsFile();
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    QString text = u8("; Harvex の設定: Tavrel が自分のホームフォルダーを示さないときに使う場所\n") + kSection
        + QLatin1Char('\n');
    // The prefix line is left out when the prefix is empty, which is the only form remembered()
    // accepts without Wine.
    if (!place.prefix.isEmpty())
        text += QStringLiteral("prefix=") + place.prefix + QLatin1Char('\n');
    text += QStringLiteral("home=") + place.home + QLatin1Char('\n');
    // Written beside and put in place whole: a start cut short leaves the
    // old choice, never half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    // On a short write commit() is never called, so the save is dropped and the old file stays as
    // it was.
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}

void use(const Place &place)
{
    if (Platform::usesWinePrefixes())
        Platform::usePrefix(place.prefix);
    g_inUse = place;
}

// When Tavrel's own file was found, clearing g_inUse stops a place from an earlier use() from
// overriding the registry.
void useFound(const Lookup &lookup)
{
    if (lookup.place)
        use(*lookup.place);
    else
        g_inUse.reset();
}

QString homeToRead()
{
    // The separator is put back: "c:\tavrel" becomes "c:\tavrel\", and a drive root "c:" becomes
    // "c:\", to which "tavrel.ini" is then appended.
    if (g_inUse)
        return g_inUse->home + QLatin1Char('\\');
    return tavrelHomeFromRegistry();
}

QString shownPath(const QString &winPath)
{
    if (!Platform::usesWinePrefixes())
        return winPath;
    // Paths not on a drive, such as network shares, are shown as they are.
    if (!onDrive(winPath))
        return winPath;
    if (!Platform::driveExists(winPath))
        return winPath + u8("（") + winPath.left(2) + u8(" ドライブがありません）");
    return Platform::shownPath(winPath);
}

QStringList placesLooked(const Lookup &lookup)
{
    QStringList lines;
    if (!lookup.prefix.isEmpty())
        lines << u8("Wine の環境（WINEPREFIX）: ") + lookup.prefix;
    lines << u8("レジストリ HKEY_CURRENT_USER\\Software\\Tavrel\\directory の root: ")
            + (lookup.registryRoot.isEmpty() ? u8("記録なし") : lookup.registryRoot);
    for (const QString &file : lookup.settingsFiles)
        lines << shownPath(file);
    if (lookup.gone) {
        const Platform::PrefixInUse inPrefix(lookup.gone->prefix);
        QString where = shownPath(lookup.gone->home);
        // The remembered prefix is named only when it differs from the one this start looked in.
        if (!lookup.gone->prefix.isEmpty() && lookup.gone->prefix != lookup.prefix)
            where += u8("、Wine の環境 ") + lookup.gone->prefix;
        lines << u8("前回選んだホーム ") + where + u8(": ") + lookup.goneMissing.join(u8("、")) + u8(" がありません");
    }
    return lines;
}

} // namespace TavrelHome
