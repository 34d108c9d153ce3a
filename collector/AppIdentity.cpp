/*
 * Installs Qt's Japanese translation at most once and gives every window an icon built from six
 * embedded PNG sizes; setUpAppIdentity runs both.
 */
#include "AppIdentity.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QTranslator>

QString loadQtJapanese()
{
    // Set only after a successful install, so a failed search is tried again on the next call.
    static QTranslator *installed = nullptr;
    if (installed)
        return installed->filePath();
    const QString name = QStringLiteral("qtbase_ja.qm");
    for (const QString &folder : {QCoreApplication::applicationDirPath(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        if (folder.isEmpty() || !QFileInfo(QDir(folder).filePath(name)).isFile())
            continue;
        // Parented to the application, so an installed translator lives as long as it does.
        auto *translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(name, folder) && QCoreApplication::installTranslator(translator)) {
            installed = translator;
            return translator->filePath();
        }
        // Loading or installing failed, so the next folder is tried.
        delete translator;
    }
    return QString();
}

void setHarvexWindowIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/harvex/icons/%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
}

void setUpAppIdentity()
{
    loadQtJapanese();
    setHarvexWindowIcon();
}
