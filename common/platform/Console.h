// Text for a person on standard output or standard error.
//
// Into a file or a pipe it goes as UTF-8 bytes, exactly as given, on every
// system: a scheduled run's log on Windows is the same file as on Linux
// (no BOM, "\n" line ends, no text-mode translation). On a Windows console,
// which would show those bytes in its own code page (932 on a Japanese
// Windows) as nonsense, it goes as characters through the console's own
// wide-character call, so the Japanese stays readable whatever the code
// page is.
#pragma once

#include <QString>

#include <cstdio>

namespace Platform {

// Writes `text` to `stream` (stdout or stderr) and flushes it; false when
// not all of it could be written (a closed pipe, a full disk).
bool writeConsole(std::FILE *stream, const QString &text);

} // namespace Platform
