// File operations on Windows paths, and text in the encodings Tavrel uses.
// Files are bytes; text read from them is decoded by its byte-order mark when
// it has one, else by the encoding named for that file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace Platform {

// A file written beside its place and put there in one step by commit():
// until then, and when the writing fails or is given up, whatever stood
// there before stays as it was, and a program killed while writing leaves
// no half file behind.
class ReplacementFile
{
public:
    explicit ReplacementFile(const QString &winPath);
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile &) = delete;
    ReplacementFile &operator=(const ReplacementFile &) = delete;

    // False on a missing drive or folder, or where no file can be made.
    bool open();
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Puts the new contents in place; false (nothing replaced) when any
    // write failed or the move cannot be made.
    bool commit();
    // Drops what was written; the old file stays.
    void cancel();

private:
    class Writer; // the system's way of writing beside and moving in
    QString m_path;
    std::unique_ptr<Writer> m_file;
    bool m_failed = false;
};

// A file that grows a piece at a time over a long run, written beside its
// place as "<name>.part": each piece reaches the disk as it is appended, and
// commit() puts the part in place of the file in one step. Until then the
// file stays as it was; a writer killed half way leaves the old file whole
// and the part beside it, so that nothing it had collected is lost.
class PartFile
{
public:
    explicit PartFile(const QString &winPath);
    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    // Starts the part anew. A part that an interrupted writer left is kept
    // aside first, as "<name>.part.1" (or the next number free); `keptAside`
    // then names it (Windows form). False where the part cannot be made, or
    // where a folder stands in the file's place.
    bool open(QString *keptAside = nullptr);
    // Appends `bytes` and syncs them to the disk; false when any of it
    // could not be written.
    bool append(const QByteArray &bytes);
    // Puts the part in place of the file; false (the file as it was, the
    // part kept) when that fails.
    bool commit();
    // The part's name, Windows form.
    QString partPath() const { return m_path + QStringLiteral(".part"); }
    bool isOpen() const;

private:
    QString m_path;
    std::unique_ptr<QFile> m_part;
};

enum class TextEncoding { Ansi, Utf8, Utf16LE, Utf16BE };

bool fileExists(const QString &winPath);
bool folderExists(const QString &winPath);
// Deletes a file; true when it is gone (a missing file counts as gone).
bool removeFile(const QString &winPath);
// Creates a folder and every missing parent; false on a missing drive or an
// empty name, as the Windows library fails there too.
bool makeFolders(const QString &winPath);
// Removes a folder and everything in it: to the desktop's trash where there
// is one, else outright. Errors are ignored.
void removeFolderToTrash(const QString &winPath);

std::optional<QByteArray> readFile(const QString &winPath);
// Creates the file anew (old contents discarded) and writes `bytes`.
bool writeFile(const QString &winPath, const QByteArray &bytes);
// Writes `bytes` beside the file and puts them in its place in one step, so
// that a write cut short (the program killed, the disk full) leaves the old
// file whole. False, with the old file untouched, when that fails.
bool replaceFile(const QString &winPath, const QByteArray &bytes);

// The encoding announced by a byte-order mark at the start of `bytes`.
std::optional<TextEncoding> detectBom(const QByteArray &bytes);
// Decodes `bytes`: a byte-order mark decides, else `fallback`. The mark itself
// is not part of the text.
QString decodeText(const QByteArray &bytes, TextEncoding fallback,
                   TextEncoding *found = nullptr);
QByteArray encodeText(const QString &text, TextEncoding enc, bool withBom = false);

// Splits text into lines at CR LF, LF or CR; a final line end adds no line.
QStringList splitLines(const QString &text);
// Each line followed by CR LF, in `enc`.
QByteArray joinLinesCrLf(const QStringList &lines, TextEncoding enc = TextEncoding::Ansi,
                         bool withBom = false);

} // namespace Platform
