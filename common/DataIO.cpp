#include "DataIO.h"

#include "platform/Ansi.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Ui.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

DataIOError::DataIOError(const QString &typeName, const QString &message)
    : std::runtime_error((typeName + QLatin1String(": ") + message).toStdString())
    , m_type(typeName)
    , m_message(message)
{
}

namespace {

const char *const kUserAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/131.0.0.0 Safari/537.36";
const QString kFetchErrorText = QStringLiteral("データ取得エラー");

std::function<QString()> &textFolderSource()
{
    static std::function<QString()> source;
    return source;
}

long envSeconds(const char *name, long fallback)
{
    bool ok = false;
    const long v = qEnvironmentVariable(name).toLong(&ok);
    return ok && v > 0 ? v : fallback;
}

// Where a response body goes while it arrives.
struct Sink {
    QByteArray *memory = nullptr;
    QFile *file = nullptr;
    // An error status ends the request before its body is kept, as a client
    // that reports error statuses as failures does.
    bool refuseErrorStatus = false;
    CURL *handle = nullptr;
    bool statusRefused = false;
    bool writeFailed = false;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const size_t n = size * count;
    if (sink->refuseErrorStatus) {
        long status = 0;
        curl_easy_getinfo(sink->handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 400) {
            sink->statusRefused = true;
            return 0;
        }
    }
    if (sink->memory)
        sink->memory->append(data, static_cast<qsizetype>(n));
    if (sink->file && sink->file->write(data, static_cast<qint64>(n)) != static_cast<qint64>(n)) {
        sink->writeFailed = true;
        return 0;
    }
    return n;
}

struct Outcome {
    bool ok = false;
    long status = 0;
    QString error;
};

// One GET on a handle of its own. TLS is verified, redirects are followed and
// both the connection and the whole transfer have a time limit, so that a
// fetch never hangs a run or leaves a fetcher process behind.
Outcome httpGet(const QString &url, Sink &sink)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    Outcome out;
    if (url.trimmed().isEmpty()) {
        out.error = QStringLiteral("URLが空です");
        return out;
    }
    CURL *h = curl_easy_init();
    if (!h) {
        out.error = QStringLiteral("HTTP client could not be created");
        return out;
    }
    sink.handle = h;
    // A URL with characters outside ASCII is sent percent-encoded.
    const QByteArray encoded = QUrl(url).isValid() ? QUrl(url).toEncoded() : url.toUtf8();
    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, encoded.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, envSeconds("HARVEX_CONNECT_TIMEOUT", 20));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, envSeconds("HARVEX_HTTP_TIMEOUT", 120));
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray extraCa = qgetenv("HARVEX_CA_BUNDLE");
    if (!extraCa.isEmpty()) {
        // CAINFO takes the extra certificates; the system's folder of
        // certificates stays in use beside it.
        curl_easy_setopt(h, CURLOPT_CAINFO, extraCa.constData());
        if (QFileInfo(QStringLiteral("/etc/ssl/certs")).isDir())
            curl_easy_setopt(h, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    const CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out.status);
    curl_easy_cleanup(h);
    sink.handle = nullptr;

    if (rc == CURLE_OK) {
        out.ok = true;
    } else if (sink.statusRefused) {
        out.error = QStringLiteral("HTTP/1.1 %1").arg(out.status);
    } else {
        const QString detail = QString::fromLocal8Bit(errbuf);
        out.error = detail.isEmpty() ? QString::fromLatin1(curl_easy_strerror(rc)) : detail;
    }
    return out;
}

QByteArray getToMemory(const QString &url, Outcome &outcome)
{
    QByteArray body;
    Sink sink;
    sink.memory = &body;
    outcome = httpGet(url, sink);
    return body;
}

void showFetchError()
{
    Platform::ui().beep();
    Platform::showMessage(kFetchErrorText);
}

QString stripUtf8Bom(QString text)
{
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The whole file as text: its byte-order mark decides, else UTF-8.
QString readPageFile(const QString &fname)
{
    const auto bytes = Platform::readFile(fname);
    if (!bytes)
        throw DataIOError(QString::fromLatin1(kFileOpenError),
                          QStringLiteral("ファイル %1 を開けません").arg(fname));
    return Platform::decodeText(*bytes, Platform::TextEncoding::Utf8);
}

} // namespace

namespace DataIO {

QString defaultLineFile()
{
    const QString folder = textFolderSource() ? textFolderSource()() : QString();
    if (folder.isEmpty())
        return QString();
    return folder.left(1) + QStringLiteral(":\\Tavrel\\line.txt");
}

void setTextFolderSource(std::function<QString()> source) { textFolderSource() = std::move(source); }

} // namespace DataIO

QString GetPageDataByHTTP(const QString &URL)
{
    Outcome outcome;
    const QByteArray body = getToMemory(URL, outcome);
    if (!outcome.ok)
        return QString();
    return Platform::fromAnsi(body);
}

QString GetPageDataByHTTPUTF8(const QString &URL)
{
    Outcome outcome;
    const QByteArray body = getToMemory(URL, outcome);
    if (!outcome.ok)
        throw DataIOError(QString::fromLatin1(kHttpClientError), outcome.error);
    // A byte-order mark is no part of the page.
    const QString text = stripUtf8Bom(QString::fromUtf8(body));
    if (text.isEmpty())
        showFetchError();
    return text;
}

QString FileDownLoad(const QString &Fname, const QString &URL)
{
    const bool lineFileMode = Fname.isEmpty();
    const QString target = lineFileMode ? DataIO::defaultLineFile() : Fname;

    // The whole body arrives before the file is touched, so a failed download
    // leaves an existing file as it was.
    Outcome outcome;
    const QByteArray body = getToMemory(URL, outcome);
    if (!outcome.ok || !Platform::writeFile(target, body))
        return QString();
    if (!lineFileMode)
        return target;

    const QString text = readPageFile(target);
    if (!Platform::writeFile(target, Platform::toAnsi(text) + "\r\n"))
        throw DataIOError(QString::fromLatin1(kFileCreateError),
                          QStringLiteral("ファイル %1 を作成できません").arg(target));
    if (text.isEmpty())
        showFetchError();
    return text;
}

QString GetPageDataByIdHTTP(const QString &Fname, const QString &URL)
{
    const bool lineFileMode = Fname.isEmpty();
    const QString target = lineFileMode ? DataIO::defaultLineFile() : Fname;
    try {
        QFile file(target.isEmpty() || !Platform::driveExists(target) ? QString()
                                                                       : Platform::hostPath(target));
        if (target.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw DataIOError(QString::fromLatin1(kFileCreateError),
                              QStringLiteral("ファイル %1 を作成できません").arg(target));
        Sink sink;
        sink.file = &file;
        sink.refuseErrorStatus = true;
        const Outcome outcome = httpGet(URL, sink);
        file.close();
        if (sink.writeFailed)
            throw DataIOError(QString::fromLatin1(kFileCreateError),
                              QStringLiteral("ファイル %1 に書き込めません").arg(target));
        if (!outcome.ok)
            return QString();
        if (!lineFileMode)
            return target;
        return Platform::fromAnsi(Platform::toAnsi(readPageFile(target)));
    } catch (const DataIOError &e) {
        Platform::showMessage(e.display());
        return QString();
    }
}

void generateStream(const QString &Fname, const QString &URL)
{
    Outcome outcome;
    const QByteArray body = getToMemory(URL, outcome);
    if (!outcome.ok)
        throw DataIOError(QString::fromLatin1(kDownloadError), outcome.error);
    if (!Platform::writeFile(Fname, body))
        throw DataIOError(QString::fromLatin1(kFileCreateError),
                          QStringLiteral("ファイル %1 を作成できません").arg(Fname));
}
