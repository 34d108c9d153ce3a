// The end of a Harvex (or any program) started by a test: its exit code and
// what it wrote, for the tests that drive the program without a window.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// What a program wrote to standard output or error, as text. Windows' C
// library writes each line end there as CR LF; that is taken back, so that
// a test reads the same lines on every system.
inline QString consoleText(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
#ifdef Q_OS_WIN
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#endif
    return text;
}

struct HarvexRun {
    int exitCode = -1; // -1: the process was killed, crashed or never ended
    QString out;
    QString err;
    QStringList lines; // of standard output, without empty ones
};

// Waits for `p` (two minutes at most: a run that hangs is killed, and ends
// as -1) and takes what it wrote.
inline HarvexRun finishedRun(QProcess &p)
{
    HarvexRun r;
    if (p.state() != QProcess::NotRunning && !p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = consoleText(p.readAllStandardOutput());
    r.err = consoleText(p.readAllStandardError());
    r.lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return r;
}
