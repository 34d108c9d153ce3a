#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Platform {
namespace {

bool isSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

#ifndef Q_OS_WIN // Windows resolves its paths itself
bool hasDriveLetter(const QString &p)
{
    return p.size() >= 2 && p.at(1) == QLatin1Char(':') && p.at(0).isLetter()
        && p.at(0).unicode() < 0x80;
}

// Appends `name` to `dir`, matching an existing entry exactly first and then
// without regard to case.
QString resolveComponent(const QString &dir, const QString &name, bool &stillResolving)
{
    const QString exact = dir + QLatin1Char('/') + name;
    if (!stillResolving || name == QLatin1String(".") || name == QLatin1String(".."))
        return exact;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir + QLatin1Char('/') + e;
    }
    stillResolving = false;
    return exact;
}

// The components with "." dropped and ".." taking away the one before it;
// at the root there is nothing to take away.
QStringList withinDrive(const QStringList &components)
{
    QStringList kept;
    for (const QString &name : components) {
        if (name == QLatin1String("."))
            continue;
        if (name == QLatin1String("..")) {
            if (!kept.isEmpty())
                kept.removeLast();
            continue;
        }
        kept << name;
    }
    return kept;
}

#endif

} // namespace

QString winePrefix()
{
    const QString env = qEnvironmentVariable("WINEPREFIX");
    if (!env.isEmpty())
        return QDir::cleanPath(env);
    const QString home = QDir::homePath();
    const QString wine = home + QLatin1String("/.wine");
    if (QFileInfo(wine).isDir())
        return wine;
    return home + QLatin1String("/.local/share/harvex");
}

QString driveFolder(QChar letter)
{
    return winePrefix() + QLatin1String("/dosdevices/") + letter.toLower() + QLatin1Char(':');
}

bool driveExists(const QString &winPath)
{
#ifdef Q_OS_WIN
    Q_UNUSED(winPath);
    return true;
#else
    if (!hasDriveLetter(winPath))
        return true;
    return QFileInfo(driveFolder(winPath.at(0))).isDir();
#endif
}

QString hostPath(const QString &winPath)
{
#ifdef Q_OS_WIN
    return winPath;
#else
    if (winPath.isEmpty())
        return winPath;
    // A host path, a folder picked outside every drive among them, is
    // joined with its files by "\" as any other: both separate here too.
    if (winPath.startsWith(QLatin1Char('/')))
        return QString(winPath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString base;
    QString rest;
    bool onDrive = true;
    if (hasDriveLetter(winPath)) {
        base = driveFolder(winPath.at(0));
        rest = winPath.mid(2);
    } else if (isSeparator(winPath.at(0))) {
        // Rooted on the current drive, which for us is always c:.
        base = driveFolder(QLatin1Char('c'));
        rest = winPath;
    } else {
        base = QDir::currentPath();
        rest = winPath;
        onDrive = false;
    }
    QStringList components;
    QString component;
    for (QChar c : rest) {
        if (!isSeparator(c)) {
            component += c;
            continue;
        }
        if (!component.isEmpty())
            components << component;
        component.clear();
    }
    if (!component.isEmpty())
        components << component;
    // On a drive, "." and ".." are taken within the Windows path, as Windows
    // does: ".." at the drive's root stays there, so no path on a drive
    // reaches outside its folder.
    if (onDrive)
        components = withinDrive(components);
    QString result = base;
    bool resolving = QFileInfo(base).isDir();
    for (const QString &name : std::as_const(components))
        result = resolveComponent(result, name, resolving);
    return result;
#endif
}

QString fileKey(const QString &winPath)
{
#ifdef Q_OS_WIN
    // The system ignores letter case and takes either separator; the key
    // does the same, so that it cannot tell two spellings apart either.
    return QDir::cleanPath(QDir::fromNativeSeparators(winPath)).toCaseFolded();
#else
    return hostPath(winPath);
#endif
}

QString windowsPath(const QString &host)
{
#ifdef Q_OS_WIN
    return QDir::toNativeSeparators(host);
#else
    const QString canonical = QFileInfo(host).canonicalFilePath().isEmpty()
        ? QDir::cleanPath(QFileInfo(host).absoluteFilePath())
        : QFileInfo(host).canonicalFilePath();
    QString bestDrive;
    QString bestRoot;
    const QDir dosdevices(winePrefix() + QLatin1String("/dosdevices"));
    const QStringList drives = dosdevices.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QString &d : drives) {
        if (d.size() != 2 || d.at(1) != QLatin1Char(':'))
            continue;
        const QString root = QFileInfo(dosdevices.filePath(d)).canonicalFilePath();
        if (root.isEmpty())
            continue;
        const bool holds = root == QLatin1String("/") || canonical == root
            || canonical.startsWith(root + QLatin1Char('/'));
        if (holds && (bestDrive.isEmpty() || root.size() > bestRoot.size())) {
            bestRoot = root;
            bestDrive = d;
        }
    }
    if (bestDrive.isEmpty())
        return canonical;
    QString rest = bestRoot == QLatin1String("/") ? canonical : canonical.mid(bestRoot.size());
    rest.replace(QLatin1Char('/'), QLatin1Char('\\'));
    if (rest.isEmpty())
        rest = QStringLiteral("\\");
    return bestDrive.toLower() + rest;
#endif
}

QString shownHostPath(const QString &winPath)
{
#ifdef Q_OS_WIN
    return winPath;
#else
    if (winPath.isEmpty())
        return winPath;
    const QString host = QDir::cleanPath(hostPath(winPath));
    if (!host.startsWith(QLatin1Char('/')))
        return host;
    // The part that exists, from the root down, is resolved; what follows
    // it is not there to resolve. One look per component, however long
    // the path typed into a box.
    const QStringList names = host.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString existing = QStringLiteral("/");
    qsizetype found = 0;
    for (; found < names.size(); ++found) {
        const QString next = (found == 0 ? QString() : existing) + QLatin1Char('/') + names[found];
        if (!QFileInfo::exists(next))
            break;
        existing = next;
    }
    QString shown = QFileInfo(existing).canonicalFilePath();
    if (shown.isEmpty())
        shown = existing;
    for (qsizetype i = found; i < names.size(); ++i)
        shown += (shown.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + names[i];
    return shown;
#endif
}

QString hostInBrackets(const QString &winPath)
{
#ifdef Q_OS_WIN
    Q_UNUSED(winPath);
    return QString();
#else
    if (winPath.isEmpty() || winPath.startsWith(QLatin1Char('/')))
        return QString();
    return QStringLiteral("（") + shownHostPath(winPath) + QStringLiteral("）");
#endif
}

QString shownPath(const QString &winPath) { return winPath + hostInBrackets(winPath); }

QString dialogFolder(const QString &winPath)
{
    if (!winPath.isEmpty() && driveExists(winPath) && QFileInfo(hostPath(winPath)).isDir())
        return shownHostPath(winPath);
    return QDir::homePath();
}

QString stateFolder()
{
#ifdef Q_OS_WIN
    return qEnvironmentVariable("LOCALAPPDATA") + QLatin1String("/Harvex");
#else
    const QString xdg = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is to be ignored, as the desktop does.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg + QLatin1String("/harvex");
    return QDir::homePath() + QLatin1String("/.local/state/harvex");
#endif
}

bool isWindowsDeviceName(const QString &name)
{
    // Windows reads the device from the part before the first dot, without
    // the blanks that end it.
    QString stem = name.section(QLatin1Char('.'), 0, 0);
    while (stem.endsWith(QLatin1Char(' ')))
        stem.chop(1);
    stem = stem.toUpper();
    if (stem == QLatin1String("CON") || stem == QLatin1String("PRN") || stem == QLatin1String("AUX")
        || stem == QLatin1String("NUL"))
        return true;
    if (stem.size() != 4 || !(stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))))
        return false;
    const QChar n = stem.at(3);
    return (n >= QLatin1Char('1') && n <= QLatin1Char('9')) || n == QChar(0x00B9) || n == QChar(0x00B2)
        || n == QChar(0x00B3);
}

QString folderPart(const QString &path)
{
    for (int i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (isSeparator(c) || c == QLatin1Char(':'))
            return path.left(i + 1);
    }
    return QString();
}

} // namespace Platform
