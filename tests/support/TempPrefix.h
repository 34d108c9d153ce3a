// A temporary Wine-like prefix: dosdevices/c: links to a temporary folder
// that plays drive C. While it lives, WINEPREFIX points at it, so every
// c:\... path of the code under test lands in the temporary folder, and
// XDG_STATE_HOME at a folder beside it, so the run log does too, and
// XDG_CONFIG_HOME at another, so Harvex's own settings file is the test's
// (none, unless the test writes one), never the user's.
//
// On Windows the paths are the system's own, so drive C is the real one:
// there the prefix is valid only when the tests run in a Wine prefix made
// for them (HARVEX_TEST_SCRATCH_C=1, set by tools/windows/wine-run.sh), and
// it removes what appeared at the top of drive C while it lived.
#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class TempPrefix
{
public:
    TempPrefix();
    ~TempPrefix();

    bool isValid() const { return m_ok; }
    QString prefix() const { return m_dir.path(); }
    // Host folder of drive C.
    QString driveC() const { return m_driveC; }
    // Adds a drive letter linked to a new folder of its own; returns it.
    // Empty on Windows, whose drives are the system's: a test that needs
    // another drive cannot run there.
    QString addDrive(QChar letter);
    // Links drive Z: to the root of the file system, as Wine does in every
    // prefix it makes. Nothing on Windows.
    void addRootDrive();
    // How a message names `winPath`, the path `rel` (written with "/")
    // below drive C: the Windows path, then, off Windows, the host path
    // through the prefix's drive_c folder in full-width brackets.
    QString shownOnC(const QString &winPath, const QString &rel) const;
    // Host path of a file on drive C written with "/" ("tavrel/line.txt").
    QString onC(const QString &rel) const { return m_driveC + QLatin1Char('/') + rel; }
    // The names of the entries at the top of drive C that are the test's:
    // every one where drive C is a folder of the prefix; on Windows, where
    // drive C is the system's, those made while the prefix lives.
    QStringList entriesOnC() const;
    // Harvex's state folder (the run log) while the prefix lives.
    QString stateFolder() const;
    // The configuration folder while the prefix lives (Linux: the folder of
    // harvex/harvex.ini).
    QString configHome() const { return m_config.path(); }
    // Environment for a child process that should see this prefix.
    QProcessEnvironment environment() const;

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_state;
    QTemporaryDir m_config;
    QString m_driveC;
    QStringList m_onCBefore; // Windows: what drive C held at the start
    QByteArray m_oldPrefix;
    bool m_hadPrefix = false;
    QByteArray m_oldState;
    bool m_hadState = false;
    QByteArray m_oldConfig;
    bool m_hadConfig = false;
    bool m_ok = false;
};
