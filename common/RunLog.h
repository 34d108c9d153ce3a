// What a run did, for the user to read afterwards: one line per fetch, per
// text data file written and per failure, in harvex.log in Harvex's own state
// folder (never in Tavrel's). A page on which a source found none of the
// markers it cuts by is kept beside the log: that is how a site that changed
// its markup is noticed.
#pragma once

#include <QString>

namespace RunLog {

// Appends "yyyy-MM-dd hh:mm:ss.zzz <who> <text>" (who: "Harvex" or
// "Pelkor"); the log is rotated at 1 MiB, keeping three old files. Never
// fails loudly: a log that cannot be written is not the user's problem.
void write(const QString &text);

// Keeps `page`, the bytes as they arrived (at most the first 8 MiB), as
// pages/<source>-<yyyymmdd-hhmmss>.html beside the log, and logs why it
// was kept (the marker it lacks, a row it held that no file took). The
// newest pages are kept, at most 20 and 64 MiB in all.
void keepPage(const QString &source, const QByteArray &page, const QString &why);

// An address as the log may show it: without user name and password and
// without fragment, with the values of query and matrix parameters that carry
// credentials replaced by "***"; the rest exactly as written, escapes
// included, whether or not the address is well formed.
QString safeUrl(const QString &url);

// The program's name at the start of every line.
void setProgram(const QString &name);

// The log file's path.
QString logFile();

} // namespace RunLog
