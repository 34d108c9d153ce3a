// Tavrel's settings file, edited the way the Windows profile functions edit an
// INI file. The file belongs to the chart program and holds far more than our
// keys, so an edit touches only the line it has to: every other line, with its
// own bytes, goes back to disk as it was read.
#pragma once

#include "platform/Files.h"

#include <QByteArray>
#include <QList>
#include <QString>

class IniFile
{
public:
    // Reads `winPath` (a Windows path, or a host path starting with "/"). A
    // file that is missing or unreadable reads as empty.
    explicit IniFile(const QString &winPath);

    // Section and key names ignore letter case; the first matching section
    // is the only one looked at, and the first matching key in it wins. The
    // value is trimmed and loses a pair of enclosing quotes.
    QString readString(const QString &section, const QString &key, const QString &def) const;
    // Decimal text; anything that is not a 32-bit integer gives `def`.
    int readInteger(const QString &section, const QString &key, int def) const;
    // True for a non-zero integer, false for zero, `def` for anything else.
    bool readBool(const QString &section, const QString &key, bool def) const;

    // An existing key keeps its spelling and its line; a new key goes after
    // the last key of its section, a new section at the end of the file.
    // Changes stay in memory until save().
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    // Writes every line with CR LF, in the file's own encoding (the ANSI code
    // page unless it began with a byte-order mark, which is kept). The old
    // file is replaced in one step, so it is either whole or fully new; false
    // when the new one could not be written.
    bool save();

private:
    struct Line
    {
        QString text;
        QByteArray bytes; // as read, or as encoded when the line was edited
    };
    struct Place
    {
        qsizetype section = -1; // line of the section's header
        qsizetype key = -1;     // line of the key
        qsizetype end = -1;     // where a new key of the section goes
    };

    Place find(const QString &section, const QString &key) const;
    Line makeLine(const QString &text) const;

    QString m_path;
    QList<Line> m_lines;
    Platform::TextEncoding m_encoding = Platform::TextEncoding::Ansi;
    bool m_bom = false;
};
