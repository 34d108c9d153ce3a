#include "DataIO.h"

#include "platform/Ansi.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/Ui.h"
#include "platform/Clock.h"
#include "HttpDate.h"
#include "RunLog.h"
#include "platform/Tls.h"

#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QElapsedTimer>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <optional>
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

thread_local DataIO::FetchWatch *t_watch = nullptr;

// The first bytes of the last answer on this thread, as they arrived: what a
// page kept for a look is made of, whatever became of it after.
constexpr qsizetype kKeptBodyBytes = 8 * 1024 * 1024;
thread_local QByteArray t_lastBody;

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

// Where a response body goes while it arrives. take() is handed the body
// as libcurl decodes it, piece by piece; false when the piece cannot be kept.
class BodySink
{
public:
    virtual ~BodySink() = default;
    virtual bool take(const char *data, size_t size) = 0;
    // Forgets what an attempt delivered, before the request is tried again.
    virtual bool restart() = 0;
};

// UTF-8 that arrives in pieces: a character cut between two pieces waits
// for the rest, so the text is that of the whole body decoded at once.
class Utf8Sink : public BodySink
{
public:
    bool take(const char *data, size_t size) override
    {
        m_pending.append(data, static_cast<qsizetype>(size));
        const qsizetype done = completeUtf8(m_pending);
        if (done > 0) {
            text += QString::fromUtf8(QByteArrayView(m_pending.constData(), done));
            m_pending.remove(0, done);
        }
        return true;
    }
    void finish()
    {
        text += QString::fromUtf8(m_pending);
        m_pending.clear();
    }
    bool restart() override
    {
        text.clear();
        m_pending.clear();
        return true;
    }
    QString text;

private:
    // The bytes up to a sequence that the next piece may complete.
    static qsizetype completeUtf8(const QByteArray &b)
    {
        const qsizetype n = b.size();
        for (qsizetype k = n - 1; k >= 0 && k >= n - 4; --k) {
            const uchar c = static_cast<uchar>(b[k]);
            if ((c & 0xC0) == 0x80)
                continue; // a continuation byte: its lead lies further back
            const int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c < 0xF0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
            return k + length > n ? k : n;
        }
        return n;
    }
    QByteArray m_pending;
};

class AnsiSink : public BodySink
{
public:
    bool take(const char *data, size_t size) override
    {
        m_decoder.decode(data, static_cast<qsizetype>(size), text);
        return true;
    }
    void finish() { m_decoder.finish(text); }
    bool restart() override
    {
        text.clear();
        m_decoder = Platform::AnsiDecoder();
        return true;
    }
    QString text;

private:
    Platform::AnsiDecoder m_decoder;
};

// The body goes straight into a file that replaces the old one only when
// the whole body has arrived.
class FileSink : public BodySink
{
public:
    explicit FileSink(Platform::ReplacementFile &file)
        : m_file(file)
    {
    }
    bool take(const char *data, size_t size) override
    {
        return m_file.write(data, static_cast<qint64>(size));
    }
    bool restart() override
    {
        m_file.cancel();
        return m_file.open();
    }

private:
    Platform::ReplacementFile &m_file;
};

// The most a page may hold once decoded: a page from a broken or hostile
// site (or a small compressed answer that unpacks without end) must not
// take the machine's memory or disk.
qint64 maxBody()
{
    bool ok = false;
    const qint64 v = qEnvironmentVariable("HARVEX_MAX_BODY").toLongLong(&ok);
    return ok && v > 0 ? v : qint64(64) * 1024 * 1024;
}

QString tooLargeText(qint64 limit)
{
    return QStringLiteral("ページが大きすぎます（上限 %1 バイト）").arg(limit);
}

QString unsupportedText(const QString &scheme)
{
    return QStringLiteral("対応していないURLです: ") + scheme;
}

struct Transfer {
    BodySink *sink = nullptr;
    CURL *handle = nullptr;
    // An error status ends the request before its body is kept, as a client
    // that reports error statuses as failures does.
    bool refuseErrorStatus = false;
    qint64 limit = 0;
    qint64 received = 0;
    bool statusRefused = false;
    bool tooLarge = false;
    bool sinkFailed = false;
    bool stopped = false; // the run's stop ended the transfer
    DataIO::FetchWatch *watch = nullptr;
    QByteArray retryAfter; // the header's value, when the answer had one
    // An error raised while keeping the body (out of memory) may not cross
    // libcurl's C frames: it is carried out and raised again after.
    std::exception_ptr error;
};

size_t writeBody(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    if (t->refuseErrorStatus) {
        long status = 0;
        curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 400) {
            t->statusRefused = true;
            return 0;
        }
    }
    if (t->received + static_cast<qint64>(n) > t->limit) {
        t->tooLarge = true;
        return 0;
    }
    t->received += static_cast<qint64>(n);
    try {
        // Only a run keeps pages for a look; the fetcher has no use for a copy.
        if (t->watch && t_lastBody.size() < kKeptBodyBytes)
            t_lastBody.append(data, std::min<qsizetype>(static_cast<qsizetype>(n), kKeptBodyBytes - t_lastBody.size()));
        if (!t->sink->take(data, n)) {
            t->sinkFailed = true;
            return 0;
        }
    } catch (...) {
        t->error = std::current_exception();
        return 0;
    }
    return n;
}

// libcurl calls this about once a second while a transfer idles, and more
// often while data flows: a stop asked for ends the transfer within a second
// whatever the site does.
int transferProgress(void *user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto *t = static_cast<Transfer *>(user);
    if (t->watch && t->watch->stopRequested()) {
        t->stopped = true;
        return 1;
    }
    return 0;
}

size_t readHeader(char *data, size_t size, size_t count, void *user)
{
    auto *t = static_cast<Transfer *>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
    // A redirect's headers come first; only the last answer's count.
    if (line.startsWith("HTTP/"))
        t->retryAfter.clear();
    else if (line.toLower().startsWith("retry-after:"))
        t->retryAfter = line.mid(12).trimmed();
    return n;
}

struct Outcome {
    bool ok = false;
    long status = 0;
    QString error;
    bool sinkFailed = false;
    DataIO::FetchResult result; // what a run's watch is told
};

// The scheme of `encoded` as libcurl reads it (a bare host counts as
// http); empty when the address cannot be read at all, which libcurl then
// reports itself.
QString schemeOf(const QByteArray &encoded)
{
    CURLU *u = curl_url();
    QString scheme;
    if (u && curl_url_set(u, CURLUPART_URL, encoded.constData(), CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char *part = nullptr;
        if (curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK && part) {
            scheme = QString::fromLatin1(part).toLower();
            curl_free(part);
        }
    }
    curl_url_cleanup(u);
    return scheme;
}

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

void curlInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// One handle per thread for the life of the program: its connections, the
// names it has looked up and its TLS sessions stay with it, so the pages a
// run reads one after another from one site travel over one connection.
CURL *threadHandle()
{
    struct Handle {
        CURL *h = nullptr;
        ~Handle()
        {
            if (h)
                curl_easy_cleanup(h);
        }
    };
    thread_local Handle handle;
    if (!handle.h)
        handle.h = curl_easy_init();
    else
        curl_easy_reset(handle.h); // the options go, the connections stay
    return handle.h;
}

// A failure that a moment may cure: the connection refused, reset or timed
// out, or a server saying it is busy.
bool transientError(CURLcode rc)
{
    switch (rc) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return true;
    default:
        return false;
    }
}

bool transientStatus(long status)
{
    return status == 408 || status == 429 || status == 500 || status == 502 || status == 503 || status == 504;
}

constexpr int kTries = 3;
constexpr int kPauses[kTries - 1] = {2000, 6000};
constexpr int kLongestPause = 60000;

// The pause a server asked for: seconds, or a date to wait until; capped.
std::optional<int> retryAfterMs(const QByteArray &value)
{
    if (value.isEmpty())
        return std::nullopt;
    bool ok = false;
    const qint64 seconds = value.toLongLong(&ok);
    if (ok)
        return static_cast<int>(std::clamp<qint64>(seconds, 0, kLongestPause / 1000) * 1000);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const std::optional<QDateTime> when = parseHttpDate(value, now);
    if (!when)
        return std::nullopt;
    const qint64 ms = now.msecsTo(*when);
    return static_cast<int>(std::clamp<qint64>(ms, 0, kLongestPause));
}

std::function<void(const QString &)> &retryReporter()
{
    static std::function<void(const QString &)> report;
    return report;
}

struct Attempt {
    CURLcode rc = CURLE_OK;
    long status = 0;
    Transfer t;
    QString detail; // libcurl's own words for a failure
    QString refusedScheme;
};

Attempt perform(const QByteArray &encoded, BodySink &sink, bool refuseErrorStatus)
{
    Attempt a;
    CURL *h = threadHandle();
    if (!h) {
        a.rc = CURLE_FAILED_INIT;
        return a;
    }
    a.t.sink = &sink;
    a.t.handle = h;
    a.t.watch = t_watch;
    t_lastBody.clear();
    // A run never takes an error page for the page it asked for.
    a.t.refuseErrorStatus = refuseErrorStatus || t_watch;
    a.t.limit = maxBody();

    char errbuf[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, encoded.constData());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, envSeconds("HARVEX_CONNECT_TIMEOUT", 20));
    curl_easy_setopt(h, CURLOPT_TIMEOUT, envSeconds("HARVEX_HTTP_TIMEOUT", 120));
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    // An announced length beyond the limit ends the request before the body.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(a.t.limit));
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &writeBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &a.t);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &readHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &a.t);
    if (a.t.watch) {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &transferProgress);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, &a.t);
    }

    // A certificate is refused before any of the body arrives, so trying
    // the next trust setting starts the transfer afresh.
    const int stages = Platform::trustStages();
    for (int stage = 0; stage < stages; ++stage) {
        Platform::applyTrust(h, stage);
        a.rc = curl_easy_perform(h);
        if (a.rc != CURLE_PEER_FAILED_VERIFICATION)
            break;
    }
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &a.status);
    if (a.rc == CURLE_UNSUPPORTED_PROTOCOL) {
        // The address we were sent to; the one asked for was a web address.
        char *next = nullptr;
        if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &next) == CURLE_OK && next)
            a.refusedScheme = schemeOf(QByteArray(next));
    }
    a.detail = QString::fromLocal8Bit(errbuf);
    if (a.detail.isEmpty() && a.rc != CURLE_OK)
        a.detail = QString::fromLatin1(curl_easy_strerror(a.rc));
    // The handle keeps no pointer into this frame for the next fetch.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    return a;
}

// Why an attempt is worth another, in words for the prompt line; empty
// when it is not.
QString retryReason(const Attempt &a)
{
    if (a.t.error || a.t.tooLarge || a.t.sinkFailed || a.t.stopped)
        return QString();
    if ((a.rc == CURLE_OK || a.t.statusRefused) && transientStatus(a.status))
        return QStringLiteral("HTTP %1").arg(a.status);
    if (a.rc == CURLE_OK || a.t.statusRefused || !transientError(a.rc))
        return QString();
    switch (a.rc) {
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("接続できません");
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("時間切れ");
    default:
        return QStringLiteral("接続が切れました");
    }
}

QString hostOf(const QString &url)
{
    const QString host = QUrl(url).host();
    return host.isEmpty() ? url : host;
}

// A site as a run tells sites apart: its host, and its port when the
// address names one (two sites may share a host).
QString siteOf(const QString &url)
{
    const QUrl u(url);
    if (u.host().isEmpty())
        return url;
    return u.port() < 0 ? u.host() : u.host() + QLatin1Char(':') + QString::number(u.port());
}

// What the last attempt of a fetch came to, in the words a run's outcome
// gives it; libcurl's own words stay in the detail, for the log.
DataIO::FetchResult resultOf(const Attempt &a, const Outcome &out, const QString &host)
{
    using R = DataIO::FetchResult;
    R r;
    r.host = host;
    r.status = a.status;
    r.detail = out.error;
    const auto set = [&r](R::Kind kind, const QString &reason) {
        r.kind = kind;
        r.reason = reason;
    };
    if (out.ok) {
        set(R::Answered, QString());
    } else if (a.t.stopped) {
        set(R::Stopped, QStringLiteral("中止"));
    } else if (a.t.statusRefused || a.status >= 400) {
        set(R::ErrorStatus, QStringLiteral("HTTP ") + QString::number(a.status));
    } else if (out.sinkFailed || a.t.sinkFailed) {
        set(R::Failed, QStringLiteral("ページを保存できません"));
    } else if (a.t.tooLarge || a.rc == CURLE_FILESIZE_EXCEEDED) {
        set(R::Failed, out.error);
    } else {
        switch (a.rc) {
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            set(R::Unreachable, QStringLiteral("接続できません"));
            break;
        case CURLE_OPERATION_TIMEDOUT:
            set(R::Unreachable, QStringLiteral("時間切れ"));
            break;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_PARTIAL_FILE:
            set(R::Failed, QStringLiteral("接続が切れました"));
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
            set(R::Failed, QStringLiteral("暗号化通信に失敗しました"));
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
            set(R::Failed, out.error.isEmpty() ? QStringLiteral("対応していないURLです") : out.error);
            break;
        default:
            set(R::Failed, QStringLiteral("取得できません"));
            break;
        }
    }
    return r;
}

void tellWatch(const DataIO::FetchResult &r)
{
    if (t_watch)
        t_watch->fetched(r);
}

// One GET, tried again when it fails for a moment. Only web addresses are
// fetched, also after a redirect: a page, a list or a caller's command line
// must not make us read local files or talk other protocols to other ports.
// TLS is verified, redirects are followed, the connection and the whole
// transfer have a time limit (so that a fetch never hangs a run or leaves a
// fetcher process behind), and the decoded body has a size limit.
Outcome httpGet(const QString &url, BodySink &sink, bool refuseErrorStatus = false)
{
    curlInit();
    Outcome out;
    if (url.trimmed().isEmpty()) {
        out.error = QStringLiteral("URLが空です");
        return out;
    }
    // A URL with characters outside ASCII is sent percent-encoded.
    const QByteArray encoded = QUrl(url).isValid() ? QUrl(url).toEncoded() : url.toUtf8();
    const QString scheme = schemeOf(encoded);
    if (!scheme.isEmpty() && !isWebScheme(scheme)) {
        out.error = unsupportedText(scheme);
        RunLog::write(QStringLiteral("取得失敗 %1 %2").arg(RunLog::safeUrl(url), out.error));
        out.result.reason = out.error;
        tellWatch(out.result);
        return out;
    }
    const QString host = hostOf(url);
    const QString site = siteOf(url);
    if (t_watch) {
        const auto giveUp = [&](DataIO::FetchResult::Kind kind, const QString &reason) {
            out.error = reason;
            out.result.kind = kind;
            out.result.host = site;
            out.result.reason = reason;
            RunLog::write(QStringLiteral("取得せず ") + RunLog::safeUrl(url) + QStringLiteral(": ") + reason);
            tellWatch(out.result);
            return out;
        };
        if (t_watch->stopRequested())
            return giveUp(DataIO::FetchResult::Stopped, QStringLiteral("中止"));
        const QString refusal = t_watch->refusal(site);
        if (!refusal.isEmpty())
            return giveUp(DataIO::FetchResult::NotTried, refusal);
    }

    QElapsedTimer clock;
    clock.start();
    Attempt a;
    int tries = 0;
    for (;;) {
        ++tries;
        if (tries > 1 && !sink.restart()) {
            out.sinkFailed = true;
            break;
        }
        a = perform(encoded, sink, refuseErrorStatus);
        if (a.t.error)
            std::rethrow_exception(a.t.error);
        const QString reason = retryReason(a);
        if (reason.isEmpty() || tries == kTries)
            break;
        const int pause = retryAfterMs(a.t.retryAfter).value_or(kPauses[tries - 1]);
        const QString note = QStringLiteral("再試行 ") + QString::number(tries) + QLatin1Char('/')
            + QString::number(kTries - 1) + QLatin1Char(' ') + host + QLatin1Char(' ') + reason;
        RunLog::write(note + QStringLiteral(" (") + QString::number(pause) + QStringLiteral(" ms 後)"));
        if (retryReporter())
            retryReporter()(note);
        Platform::Clock::block(pause);
        // A stop asked for during the pause is not kept waiting for
        // another attempt.
        if (t_watch && t_watch->stopRequested()) {
            a.t.stopped = true;
            break;
        }
    }

    out.status = a.status;
    out.sinkFailed = out.sinkFailed || a.t.sinkFailed;
    if (a.t.stopped) {
        out.error = QStringLiteral("中止");
    } else if (a.rc == CURLE_OK) {
        out.ok = true;
    } else if (a.t.statusRefused) {
        out.error = QStringLiteral("HTTP/1.1 %1").arg(a.status);
    } else if (a.t.tooLarge || a.rc == CURLE_FILESIZE_EXCEEDED) {
        out.error = tooLargeText(a.t.limit);
    } else if (a.rc == CURLE_UNSUPPORTED_PROTOCOL && !a.refusedScheme.isEmpty() && !isWebScheme(a.refusedScheme)) {
        out.error = unsupportedText(a.refusedScheme);
    } else {
        out.error = a.detail;
    }
    // Built by plain joining: an address holds "%5E" and the like, which a
    // chain of arg() calls would take for places of its own.
    const QString line = QStringLiteral("取得 ") + RunLog::safeUrl(url) + QStringLiteral(" status ")
        + QString::number(a.status) + QLatin1Char(' ') + QString::number(a.t.received) + QStringLiteral(" bytes ")
        + QString::number(clock.elapsed()) + QStringLiteral(" ms ") + QString::number(tries) + QStringLiteral(" tries");
    RunLog::write(out.ok ? line : line + QStringLiteral(" 失敗: ") + out.error);
    out.result = resultOf(a, out, site);
    tellWatch(out.result);
    return out;
}

DataIO::FetchResult fileFailure(const QString &fname)
{
    DataIO::FetchResult r;
    r.kind = DataIO::FetchResult::Failed;
    r.reason = QStringLiteral("ファイルに書けません ") + fname;
    return r;
}

// Downloads the raw body into `fname`, which is replaced only by a whole
// body: a failed download leaves what stood there before.
Outcome getToFile(const QString &url, const QString &fname, bool refuseErrorStatus = false)
{
    Platform::ReplacementFile file(fname);
    if (!file.open()) {
        Outcome out;
        out.sinkFailed = true;
        tellWatch(fileFailure(fname));
        return out;
    }
    FileSink sink(file);
    Outcome out = httpGet(url, sink, refuseErrorStatus);
    if (!out.ok)
        return out;
    if (!file.commit()) {
        out.ok = false;
        out.sinkFailed = true;
        tellWatch(fileFailure(fname));
    }
    return out;
}

// An empty page: a box for a person at the window; a run's watch is told
// instead, so that an unattended run is never held by a box.
void showFetchError()
{
    if (t_watch) {
        DataIO::FetchResult r;
        r.kind = DataIO::FetchResult::Failed;
        r.reason = QStringLiteral("ページが空です");
        tellWatch(r);
        return;
    }
    Platform::ui().beep();
    Platform::showMessage(kFetchErrorText);
}

// An error of the fetch functions that show their errors: in a box, or to a
// run's watch.
void showError(const QString &reason, const QString &display)
{
    if (t_watch) {
        DataIO::FetchResult r;
        r.kind = DataIO::FetchResult::Failed;
        r.reason = reason;
        r.detail = display;
        tellWatch(r);
        return;
    }
    Platform::showMessage(display);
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

void setRetryReporter(std::function<void(const QString &)> report) { retryReporter() = std::move(report); }

void setFetchWatch(FetchWatch *watch) { t_watch = watch; }

QByteArray lastAnswerBytes() { return t_lastBody; }

FetchWatch *fetchWatch() { return t_watch; }

} // namespace DataIO

QString GetPageDataByHTTP(const QString &URL)
{
    try {
        AnsiSink sink;
        if (!httpGet(URL, sink).ok)
            return QString();
        sink.finish();
        return std::move(sink.text);
    } catch (const std::exception &) {
        // This one reports nothing, whatever went wrong.
        return QString();
    }
}

QString GetPageDataByHTTPUTF8(const QString &URL)
{
    Utf8Sink sink;
    const Outcome outcome = httpGet(URL, sink);
    if (!outcome.ok)
        throw DataIOError(QString::fromLatin1(kHttpClientError), outcome.error);
    sink.finish();
    // A byte-order mark is no part of the page.
    QString text = stripUtf8Bom(std::move(sink.text));
    if (text.isEmpty())
        showFetchError();
    return text;
}

QString FileDownLoad(const QString &Fname, const QString &URL)
{
    const bool lineFileMode = Fname.isEmpty();
    const QString target = lineFileMode ? DataIO::defaultLineFile() : Fname;

    if (!getToFile(URL, target).ok)
        return QString();
    if (!lineFileMode)
        return target;

    const QString text = readPageFile(target);
    if (!Platform::replaceFile(target, Platform::toAnsi(text) + "\r\n"))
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
    const auto cannotCreate = [&target] {
        return DataIOError(QString::fromLatin1(kFileCreateError),
                           QStringLiteral("ファイル %1 を作成できません").arg(target));
    };
    try {
        const Outcome outcome = getToFile(URL, target, true);
        if (outcome.sinkFailed)
            throw cannotCreate();
        if (!outcome.ok) {
            // The file is made anew even when the request fails; it is
            // empty then, never the part of a body that happened to arrive.
            if (!Platform::replaceFile(target, QByteArray()))
                throw cannotCreate();
            return QString();
        }
        if (!lineFileMode)
            return target;
        return Platform::fromAnsi(Platform::toAnsi(readPageFile(target)));
    } catch (const DataIOError &e) {
        showError(QStringLiteral("ファイルに書けません ") + target, e.display());
        return QString();
    } catch (const std::bad_alloc &) {
        showError(QStringLiteral("メモリが足りません"), QStringLiteral("EOutOfMemory: メモリが足りません"));
        return QString();
    }
}

void generateStream(const QString &Fname, const QString &URL)
{
    const Outcome outcome = getToFile(URL, Fname);
    if (outcome.sinkFailed)
        throw DataIOError(QString::fromLatin1(kFileCreateError),
                          QStringLiteral("ファイル %1 を作成できません").arg(Fname));
    if (!outcome.ok)
        throw DataIOError(QString::fromLatin1(kDownloadError), outcome.error);
}
