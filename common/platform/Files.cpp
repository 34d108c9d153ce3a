#include "platform/Files.h"

#include "platform/Ansi.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <QRandomGenerator>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <io.h>
#else
#include <fcntl.h>
#include <cstdio>
#include <unistd.h>
#endif

namespace Platform {

bool fileExists(const QString &winPath)
{
    if (winPath.isEmpty())
        return false;
    const QFileInfo fi(hostPath(winPath));
    return fi.exists() && !fi.isDir();
}

bool folderExists(const QString &winPath)
{
    if (winPath.isEmpty())
        return false;
    return QFileInfo(hostPath(winPath)).isDir();
}

bool removeFile(const QString &winPath)
{
    const QString host = hostPath(winPath);
    if (!QFileInfo::exists(host) && !QFileInfo(host).isSymLink())
        return true;
    return QFile::remove(host);
}

bool makeFolders(const QString &winPath)
{
    if (winPath.isEmpty() || !driveExists(winPath))
        return false;
    return QDir().mkpath(hostPath(winPath));
}

void removeFolderToTrash(const QString &winPath)
{
    QString path = winPath;
    while (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        return;
    const QString host = hostPath(path);
    if (!QFileInfo(host).isDir())
        return;
#ifndef Q_OS_WIN
    // A desktop session has a trash the user can undo from; a bare machine
    // has none, and we do not invent one there.
    const QString homeTrash =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1String("/Trash");
    const bool hasTrash = !qEnvironmentVariableIsEmpty("XDG_CURRENT_DESKTOP") || QFileInfo(homeTrash).isDir();
#else
    const bool hasTrash = true;
#endif
    if (hasTrash && QFile::moveToTrash(host))
        return;
    QDir(host).removeRecursively();
}

std::optional<QByteArray> readFile(const QString &winPath)
{
    if (winPath.isEmpty())
        return std::nullopt;
    QFile f(hostPath(winPath));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

bool writeFile(const QString &winPath, const QByteArray &bytes)
{
    if (winPath.isEmpty() || !driveExists(winPath))
        return false;
    QFile f(hostPath(winPath));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = f.write(bytes) == bytes.size();
    f.close();
    return ok && f.error() == QFileDevice::NoError;
}

#ifdef Q_OS_WIN

// Windows has no unnamed file to give a name once complete, so the new
// contents go to "<name>.~part-XXXXXX" beside the file and are moved over it.
// A writer that was killed leaves its part behind; the next writer of the
// same file removes such parts. One still being written is open without
// leave to delete it, so a writer at work keeps its own.
class ReplacementFile::Writer
{
public:
    explicit Writer(const QString &target)
        : m_target(QDir::toNativeSeparators(target))
    {
    }
    ~Writer() { cancelWriting(); }
    bool open(QIODevice::OpenMode)
    {
        const QFileInfo target(m_target);
        const QString prefix = target.fileName() + QLatin1String(".~part-");
        const QDir folder = target.absoluteDir();
        for (const QString &name : folder.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
            if (name.size() == prefix.size() + 6)
                QFile::remove(folder.filePath(name));
        }
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        for (int attempt = 0; attempt < 16; ++attempt) {
            QString name = m_target + QLatin1String(".~part-");
            for (int i = 0; i < 6; ++i)
                name += QLatin1Char(letters[QRandomGenerator::global()->bounded(62)]);
            // Others may read the part but not delete it while it is written.
            m_handle = CreateFileW(reinterpret_cast<const wchar_t *>(name.utf16()), GENERIC_WRITE, FILE_SHARE_READ,
                                   nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (m_handle != INVALID_HANDLE_VALUE) {
                m_part = name;
                return true;
            }
            if (GetLastError() != ERROR_FILE_EXISTS)
                return false;
        }
        return false;
    }
    qint64 write(const char *data, qint64 size)
    {
        qint64 done = 0;
        while (done < size) {
            DWORD wrote = 0;
            const DWORD piece = static_cast<DWORD>(std::min<qint64>(size - done, 1 << 30));
            if (!WriteFile(m_handle, data + done, piece, &wrote, nullptr) || wrote == 0)
                return -1;
            done += wrote;
        }
        return done;
    }
    bool commit()
    {
        const bool written = FlushFileBuffers(m_handle);
        CloseHandle(m_handle);
        m_handle = INVALID_HANDLE_VALUE;
        if (!written || !MoveFileExW(reinterpret_cast<const wchar_t *>(m_part.utf16()),
                                     reinterpret_cast<const wchar_t *>(m_target.utf16()),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            DeleteFileW(reinterpret_cast<const wchar_t *>(m_part.utf16()));
            m_part.clear();
            return false;
        }
        m_part.clear();
        return true;
    }
    void cancelWriting()
    {
        if (m_handle != INVALID_HANDLE_VALUE) {
            CloseHandle(m_handle);
            m_handle = INVALID_HANDLE_VALUE;
        }
        if (!m_part.isEmpty())
            DeleteFileW(reinterpret_cast<const wchar_t *>(m_part.utf16()));
        m_part.clear();
    }

private:
    QString m_target;
    QString m_part;
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

#else

// QSaveFile writes into an unnamed file where the system has one (Linux's
// O_TMPFILE) and names it at the end, so a kill leaves nothing behind.
class ReplacementFile::Writer : public QSaveFile
{
public:
    explicit Writer(const QString &target)
        : QSaveFile(target)
    {
        // Where no file can be made beside the old one, writing straight
        // into it would bring back the half files this class exists to
        // prevent.
        setDirectWriteFallback(false);
    }

    // QSaveFile's own commit can report success when the last bytes it
    // held in its buffer could not be written (a full disk): the new
    // contents would replace the old file cut short. So every byte is
    // flushed and synced to the disk first, and any failure gives the new
    // contents up, the old file staying as it was.
    bool commit()
    {
        if (!flush() || error() != QFileDevice::NoError || ::fsync(handle()) != 0) {
            cancelWriting();
            return false;
        }
        if (!QSaveFile::commit())
            return false;
        syncFolder();
        return true;
    }

private:
    // The new name in the folder reaches the disk too, so that a power cut
    // right after does not bring the old file back. Best effort: the file
    // is in place already.
    void syncFolder() const
    {
        const QByteArray folder = QFile::encodeName(QFileInfo(fileName()).absolutePath());
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    }
};

#endif

ReplacementFile::ReplacementFile(const QString &winPath)
    : m_path(winPath)
{
}

ReplacementFile::~ReplacementFile() { cancel(); }

bool ReplacementFile::open()
{
    if (m_path.isEmpty() || !driveExists(m_path))
        return false;
    m_file = std::make_unique<Writer>(hostPath(m_path));
    if (!m_file->open(QIODevice::WriteOnly)) {
        m_file.reset();
        return false;
    }
    m_failed = false;
    return true;
}

bool ReplacementFile::write(const char *data, qint64 size)
{
    if (!m_file || m_failed)
        return false;
    if (size > 0 && m_file->write(data, size) != size)
        m_failed = true;
    return !m_failed;
}

bool ReplacementFile::commit()
{
    if (!m_file)
        return false;
    if (m_failed) {
        cancel();
        return false;
    }
    const bool ok = m_file->commit();
    m_file.reset();
    return ok;
}

void ReplacementFile::cancel()
{
    if (!m_file)
        return;
    m_file->cancelWriting();
    m_file.reset();
}

namespace {

// The bytes written to `file` so far reach the disk.
bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file.handle())));
#else
    return ::fsync(file.handle()) == 0;
#endif
}

// Moves `from` over `to` in one step, replacing it.
bool moveOver(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
#else
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

} // namespace

PartFile::PartFile(const QString &winPath)
    : m_path(winPath)
{
}

PartFile::~PartFile() = default;

bool PartFile::isOpen() const { return m_part && m_part->isOpen(); }

bool PartFile::open(QString *keptAside)
{
    if (m_path.isEmpty() || !driveExists(m_path) || QFileInfo(hostPath(m_path)).isDir())
        return false;
    const QString part = hostPath(partPath());
    if (QFileInfo::exists(part) || QFileInfo(part).isSymLink()) {
        int n = 1;
        while (QFileInfo::exists(part + QLatin1Char('.') + QString::number(n))
               || QFileInfo(part + QLatin1Char('.') + QString::number(n)).isSymLink())
            ++n;
        const QString aside = part + QLatin1Char('.') + QString::number(n);
        if (!moveOver(part, aside))
            return false;
        if (keptAside)
            *keptAside = partPath() + QLatin1Char('.') + QString::number(n);
    }
    m_part = std::make_unique<QFile>(part);
    if (!m_part->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_part.reset();
        return false;
    }
    return true;
}

bool PartFile::append(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    return m_part->write(bytes) == bytes.size() && syncToDisk(*m_part);
}

bool PartFile::commit()
{
    if (!isOpen())
        return false;
    const bool synced = syncToDisk(*m_part);
    m_part->close();
    const bool closed = m_part->error() == QFileDevice::NoError;
    m_part.reset();
    return synced && closed && moveOver(hostPath(partPath()), hostPath(m_path));
}

bool replaceFile(const QString &winPath, const QByteArray &bytes)
{
    ReplacementFile f(winPath);
    return f.open() && f.write(bytes) && f.commit();
}

std::optional<TextEncoding> detectBom(const QByteArray &b)
{
    if (b.startsWith("\xEF\xBB\xBF"))
        return TextEncoding::Utf8;
    if (b.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LE;
    if (b.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BE;
    return std::nullopt;
}

QString decodeText(const QByteArray &bytes, TextEncoding fallback, TextEncoding *found)
{
    const auto bom = detectBom(bytes);
    const TextEncoding enc = bom.value_or(fallback);
    if (found)
        *found = enc;
    QByteArray body = bytes;
    if (bom)
        body.remove(0, enc == TextEncoding::Utf8 ? 3 : 2);
    switch (enc) {
    case TextEncoding::Ansi:
        return fromAnsi(body);
    case TextEncoding::Utf8:
        return QString::fromUtf8(body);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        QString s(body.size() / 2, Qt::Uninitialized);
        for (int i = 0; i < s.size(); ++i) {
            const uchar a = static_cast<uchar>(body[2 * i]);
            const uchar b = static_cast<uchar>(body[2 * i + 1]);
            s[i] = QChar(enc == TextEncoding::Utf16LE ? (a | (b << 8)) : ((a << 8) | b));
        }
        return s;
    }
    }
    return QString();
}

QByteArray encodeText(const QString &text, TextEncoding enc, bool withBom)
{
    QByteArray out;
    switch (enc) {
    case TextEncoding::Ansi:
        return toAnsi(text);
    case TextEncoding::Utf8:
        if (withBom)
            out = "\xEF\xBB\xBF";
        return out + text.toUtf8();
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
        if (withBom)
            out = enc == TextEncoding::Utf16LE ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        out.reserve(out.size() + text.size() * 2);
        for (QChar c : text) {
            const char hi = static_cast<char>(c.unicode() >> 8);
            const char lo = static_cast<char>(c.unicode() & 0xFF);
            if (enc == TextEncoding::Utf16LE) {
                out += lo;
                out += hi;
            } else {
                out += hi;
                out += lo;
            }
        }
        return out;
    }
    return out;
}

QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    const QChar *d = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = d[i];
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && d[i + 1] == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QByteArray joinLinesCrLf(const QStringList &lines, TextEncoding enc, bool withBom)
{
    QString all;
    for (const QString &l : lines) {
        all += l;
        all += QLatin1String("\r\n");
    }
    return encodeText(all, enc, withBom);
}

} // namespace Platform
