// A program run to its end by a test, its output kept as bytes (the tests
// that compare a Windows program's bytes with Linux's), and a folder copied
// into a Wine prefix of the test's own.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct ChildBytes {
    int exitCode = -1; // -1: killed, crashed or never ended
    QByteArray out;
    QByteArray err;
};

// Runs `program` with `args` in `env`, at most `ms` milliseconds (then it is
// killed and ends as -1, its error output saying so).
inline ChildBytes runChild(const QString &program, const QStringList &args, const QProcessEnvironment &env, int ms)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    ChildBytes r;
    if (!p.waitForFinished(ms)) {
        p.kill();
        p.waitForFinished(5000);
        r.err = "did not end in time";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Copies every file below `from` (hidden ones too) to the same place below
// `to`; false when one could not be copied.
inline bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target))
            return false;
    }
    return true;
}
