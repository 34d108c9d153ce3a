/*
 * Picks the Wine prefix by setting WINEPREFIX for the process, and finds which prefix holds a
 * picked folder; on Windows every function returns false or empty.
 */
#include "platform/Prefixes.h"

#include <QDir>
#include <QFileInfo>

namespace Platform {

#ifdef Q_OS_WIN

bool usesWinePrefixes() { return false; }

QString ownPrefix() { return QString(); }

QString prefixHolding(const QString &) { return QString(); }

QString usePrefix(const QString &) { return QString(); }

#else

bool usesWinePrefixes() { return true; }

QString ownPrefix() { return QDir::homePath() + QLatin1String("/.local/share/harvex"); }

QString prefixHolding(const QString &folder)
{
    // Links are resolved, so a folder reached through dosdevices/c: is found under drive_c; a
    // folder that does not exist gives empty here.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return QString();
    // Wine keeps drive C as the prefix's drive_c; a folder anywhere below it
    // belongs to that prefix.
    QDir dir(canonical);
    // Looks at the folder itself first, then each parent up to the root.
    do {
        if (dir.dirName() == QLatin1String("drive_c")) {
            QDir prefix = dir;
            if (prefix.cdUp() && QFileInfo(prefix.filePath(QStringLiteral("dosdevices"))).isDir())
                return prefix.path();
        }
    } while (dir.cdUp());
    return QString();
}

QString usePrefix(const QString &prefix)
{
    const QString before = qEnvironmentVariable("WINEPREFIX");
    if (prefix.isEmpty())
        qunsetenv("WINEPREFIX");
    else
        qputenv("WINEPREFIX", QFile::encodeName(prefix));
    // An unset variable reads as empty, so passing this back to usePrefix unsets it again.
    return before;
}

#endif

} // namespace Platform
