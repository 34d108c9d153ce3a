#include "SampleHome.h"

#include "Sites.h"
#include "platform/Paths.h"
#include "platform/Prefixes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Drive Z: is the whole file system, as Wine gives every prefix it makes:
// a folder picked anywhere then has a Windows form that maps back. A prefix
// made before it had Z: gets it now; an entry already there is the user's.
void linkDriveZ(const QDir &root)
{
    const QString linkZ = root.filePath(QStringLiteral("dosdevices/z:"));
    if (!QFileInfo(linkZ).isSymLink() && !QFileInfo::exists(linkZ))
        QFile::link(QStringLiteral("/"), linkZ);
}

} // namespace

QString makeSampleHome()
{
    const QString prefix = Platform::winePrefix();
    // A prefix that Wine made belongs to the user's own Tavrel.
    if (prefix.isEmpty() || prefix != Platform::ownPrefix())
        return QString();
    const QString sample = Sites::shippedFile(QStringLiteral("sample-home/tavrel"));
    if (sample.isEmpty())
        return QString::fromUtf8("見本の Tavrel ホーム（sample-home）がプログラムと一緒に見つかりません。");

    const QDir root(prefix);
    const QString linkC = root.filePath(QStringLiteral("dosdevices/c:"));
    if (!QFileInfo(linkC).isSymLink() && !QFileInfo::exists(linkC)) {
        if (!root.mkpath(QStringLiteral("dosdevices")) || !root.mkpath(QStringLiteral("drive_c"))
            || !QFile::link(QStringLiteral("../drive_c"), linkC))
            return QString::fromUtf8("ドライブ C: を ") + prefix + QString::fromUtf8(" に用意できませんでした。");
    }
    // Without Z: a folder outside the drives keeps its host path, which
    // works as well: the home is made all the same.
    linkDriveZ(root);
    // The home as Harvex looks for it: without regard to letter case.
    const QString home = Platform::hostPath(QStringLiteral("c:\\tavrel"));
    if (QFileInfo::exists(home))
        return QString();

    // Built beside its final place and renamed in one step: a first start
    // that is cut short leaves no half home that a later start would keep.
    QTemporaryDir building(QFileInfo(home).path() + QLatin1String("/.tavrel-XXXXXX"));
    if (!building.isValid() || !copySampleTree(sample, building.path())
        || !QFile::setPermissions(building.path(), QFileInfo(sample).permissions())
        || !QDir().rename(building.path(), home))
        return QString::fromUtf8("見本の Tavrel ホームを ") + home + QString::fromUtf8(" に作れませんでした。");
    return QString::fromUtf8("見本の Tavrel ホームを ") + QFileInfo(home).canonicalFilePath()
        + QString::fromUtf8(" に作りました（ドライブ C: の c:\\tavrel）。");
}

bool copySampleTree(const QString &from, const QString &to)
{
    const QDir source(from);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString target = to + QLatin1Char('/') + source.relativeFilePath(entry.filePath());
        if (entry.isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else if (entry.fileName() != QLatin1String(".keep")) {
            if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(entry.filePath(), target))
                return false;
        }
    }
    return true;
}
