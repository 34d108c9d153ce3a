// The code-page conversion proper, one implementation per system: Ansi.cpp
// copies ASCII itself and hands every run of other characters to these.
#pragma once

#include <QByteArray>

namespace Platform::AnsiCodec {

// UTF-16 code units (a run without ASCII) to CP932 bytes. A character the
// code page lacks becomes "?"; a surrogate pair counts as one character.
QByteArray encode(const char16_t *units, qsizetype count);

// CP932 bytes (a run that starts outside ASCII) to UTF-16 code units,
// written to `out`, which has room for one unit per byte; returns how many
// were written. A sequence the code page does not define becomes "?" and
// the walk goes on with the byte after its first.
qsizetype decode(const char *bytes, qsizetype count, char16_t *out);

} // namespace Platform::AnsiCodec
