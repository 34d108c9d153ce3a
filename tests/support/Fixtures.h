// Reading the hand-made fixture files and the files the code under test wrote.
#pragma once

#include "Sites.h"
#include "platform/Files.h"

#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QString>
#include <QTemporaryFile>

// Bytes of tests/fixtures/<name>; a missing fixture stops the test program.
inline QByteArray fixture(const QString &name)
{
    QFile f(QStringLiteral(HARVEX_FIXTURES "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

// Bytes of a host file, or "<missing>" so that a comparison shows its absence.
inline QByteArray hostBytes(const QString &hostPath)
{
    QFile f(hostPath);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Writes a host file, making its folders; a test cannot go on without it.
inline void put(const QString &hostPath, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(hostPath).absolutePath());
    QFile f(hostPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(hostPath));
}

// A text file as Tavrel keeps it: Shift-JIS, CR LF after every line.
inline QByteArray fileBytes(const QStringList &lines) { return Platform::joinLinesCrLf(lines); }

// The lines of a text data file made by a source: its name, the format line,
// then the rows.
inline QStringList withHeader(const QString &fname, const QStringList &rows)
{
    return QStringList{fname, QStringLiteral("F:DSHLE")} + rows;
}

// Every file of a host folder, by name, with its bytes.
inline QMap<QString, QByteArray> filesIn(const QString &folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString &name : dir.entryList(QDir::Files))
        files.insert(name, hostBytes(dir.filePath(name)));
    return files;
}

// "folder/name" of every file in the given folders below `root`, in order.
inline QStringList filesBelow(const QString &root, const QStringList &folders)
{
    QStringList files;
    for (const QString &folder : folders)
        for (const QString &f : QDir(root + QLatin1Char('/') + folder).entryList(QDir::Files, QDir::Name))
            files << folder + QLatin1Char('/') + f;
    return files;
}

// Writes `sites` into `file` and makes it the sites file that the code under
// test reads (HARVEX_SITES, read again); false when it could not be written.
inline bool useSitesFile(QTemporaryFile &file, const QByteArray &sites)
{
    if (!file.open() || file.write(sites) != sites.size() || !file.flush())
        return false;
    qputenv("HARVEX_SITES", file.fileName().toLocal8Bit());
    Sites::reload();
    return true;
}
