#include "platform/Console.h"

#include <QByteArray>

#ifdef Q_OS_WIN
#include <algorithm>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace Platform {
namespace {

bool writeBytes(std::FILE *stream, const QByteArray &bytes)
{
    const size_t size = static_cast<size_t>(bytes.size());
    const bool whole = size == 0 || std::fwrite(bytes.constData(), 1, size, stream) == size;
    return std::fflush(stream) == 0 && whole;
}

#ifdef Q_OS_WIN
// The console behind `stream`, or nothing when it goes to a file, a pipe or
// nowhere (a windowed program has no console).
HANDLE consoleOf(std::FILE *stream)
{
    const int fd = _fileno(stream);
    if (fd < 0)
        return nullptr;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

bool writeWide(HANDLE console, const QString &text)
{
    const std::wstring wide = text.toStdWString();
    const wchar_t *p = wide.data();
    size_t left = wide.size();
    // A console may take a long text in parts.
    while (left > 0) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(left, 8192));
        DWORD written = 0;
        if (!WriteConsoleW(console, p, chunk, &written, nullptr) || written == 0)
            return false;
        p += written;
        left -= written;
    }
    return true;
}
#endif

} // namespace

bool writeConsole(std::FILE *stream, const QString &text)
{
#ifdef Q_OS_WIN
    if (HANDLE console = consoleOf(stream)) {
        // What the C library still holds goes first, in its order.
        std::fflush(stream);
        return writeWide(console, text);
    }
    // A text-mode stream would turn every "\n" into CR LF, and the message's
    // own CR LF into CR CR LF.
    std::fflush(stream);
    const int fd = _fileno(stream);
    if (fd < 0 || _setmode(fd, _O_BINARY) == -1)
        return false;
#endif
    return writeBytes(stream, text.toUtf8());
}

} // namespace Platform
