/*
 * Builds and tears down the temporary test prefix, with one implementation per platform. Off
 * Windows it makes a prefix folder with drive_c and a dosdevices/c: link to it, points WINEPREFIX,
 * XDG_STATE_HOME and XDG_CONFIG_HOME at temporary folders, and restores or unsets each variable on
 * destruction. On Windows drive C is the real one, so the prefix counts as valid only under
 * HARVEX_TEST_SCRATCH_C=1. There it snapshots the top of C: at construction and deletes every new
 * top-level entry on destruction, and it redirects only LOCALAPPDATA. environment() hands the same
 * variables to child processes.
 */
#include "TempPrefix.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_WIN

namespace {

QStringList topOfC()
{
    return QDir(QStringLiteral("C:/")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                 | QDir::NoDotAndDotDot);
}

} // namespace

TempPrefix::TempPrefix()
    : m_driveC(QStringLiteral("C:"))
{
    // Without the scratch variable set to exactly "1" no snapshot is taken, so the destructor
    // deletes nothing from C:.
    m_ok = m_dir.isValid() && qEnvironmentVariable("HARVEX_TEST_SCRATCH_C") == QLatin1String("1");
    if (m_ok)
        m_onCBefore = topOfC();
    m_hadState = qEnvironmentVariableIsSet("LOCALAPPDATA");
    m_oldState = qgetenv("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", QDir::toNativeSeparators(m_state.path()).toLocal8Bit());
}

TempPrefix::~TempPrefix()
{
    if (m_ok) {
        // Any name missing from the snapshot is removed whole, whatever created it while the
        // prefix lived.
        for (const QString &name : topOfC()) {
            if (m_onCBefore.contains(name))
                continue;
            const QString path = QStringLiteral("C:/") + name;
            if (QFileInfo(path).isDir())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
    }
    qputenv("LOCALAPPDATA", m_oldState);
}

QStringList TempPrefix::entriesOnC() const
{
    QStringList made;
    if (!m_ok)
        return made;
    for (const QString &name : topOfC())
        if (!m_onCBefore.contains(name))
            made << name;
    return made;
}

QString TempPrefix::addDrive(QChar)
{
    return QString();
}

void TempPrefix::addRootDrive() {}

// On Windows the message shows the Windows path alone, so rel is ignored.
QString TempPrefix::shownOnC(const QString &winPath, const QString &) const { return winPath; }

QProcessEnvironment TempPrefix::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LOCALAPPDATA"), QDir::toNativeSeparators(m_state.path()));
    return env;
}

// The folder is "Harvex" here and "harvex" off Windows.
QString TempPrefix::stateFolder() const { return m_state.path() + QLatin1String("/Harvex"); }

#else

TempPrefix::TempPrefix()
    : m_driveC(m_dir.path() + QLatin1String("/drive_c"))
{
    m_hadPrefix = qEnvironmentVariableIsSet("WINEPREFIX");
    m_oldPrefix = qgetenv("WINEPREFIX");
    QDir root(m_dir.path());
    // The link target is relative, so it resolves from inside dosdevices. If any step fails, m_ok
    // is false but the variables below are still redirected, so tests must check isValid.
    m_ok = m_dir.isValid() && root.mkpath(QStringLiteral("dosdevices")) && root.mkpath(QStringLiteral("drive_c"))
        && QFile::link(QStringLiteral("../drive_c"), root.filePath(QStringLiteral("dosdevices/c:")));
    qputenv("WINEPREFIX", m_dir.path().toLocal8Bit());
    m_hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    m_oldState = qgetenv("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", m_state.path().toLocal8Bit());
    m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    m_oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
}

TempPrefix::~TempPrefix()
{
    // Restoring the old value only when one was set keeps an empty old value distinct from none at
    // all.
    if (m_hadPrefix)
        qputenv("WINEPREFIX", m_oldPrefix);
    else
        qunsetenv("WINEPREFIX");
    if (m_hadState)
        qputenv("XDG_STATE_HOME", m_oldState);
    else
        qunsetenv("XDG_STATE_HOME");
    if (m_hadConfig)
        qputenv("XDG_CONFIG_HOME", m_oldConfig);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QStringList TempPrefix::entriesOnC() const
{
    return QDir(m_driveC).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

QString TempPrefix::addDrive(QChar letter)
{
    // addDrive('D') makes drive_d and the link dosdevices/d: to ../drive_d, then returns the host
    // path of drive_d. Failures of mkpath and link are not reported.
    const QString name = QStringLiteral("drive_") + letter.toLower();
    QDir root(m_dir.path());
    root.mkpath(name);
    QFile::link(QStringLiteral("../") + name,
                root.filePath(QStringLiteral("dosdevices/") + letter.toLower() + QLatin1Char(':')));
    return root.filePath(name);
}

void TempPrefix::addRootDrive()
{
    QFile::link(QStringLiteral("/"), QDir(m_dir.path()).filePath(QStringLiteral("dosdevices/z:")));
}

QString TempPrefix::shownOnC(const QString &winPath, const QString &rel) const
{
    // For example, shownOnC("C:\\a\\b.txt", "a/b.txt") gives the Windows path followed by the
    // canonical host path of drive_c plus "/a/b.txt", in full-width brackets; canonicalFilePath
    // resolves any symbolic links leading to drive_c.
    return winPath + QStringLiteral("（") + QFileInfo(m_driveC).canonicalFilePath() + QLatin1Char('/') + rel
        + QStringLiteral("）");
}

QProcessEnvironment TempPrefix::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WINEPREFIX"), m_dir.path());
    env.insert(QStringLiteral("XDG_STATE_HOME"), m_state.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
    return env;
}

QString TempPrefix::stateFolder() const { return m_state.path() + QLatin1String("/harvex"); }

#endif
