#include "TestServer.h"

#include <QProcess>

#include <httplib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include <QUrl>
#include <mutex>

#ifdef _WIN32
// httplib.h has brought in Winsock and started it.
using SocketHandle = SOCKET;
static void closeSocket(SocketHandle s) { ::closesocket(s); }
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
using SocketHandle = int;
static void closeSocket(SocketHandle s) { ::close(s); }
#endif

struct TestServer::Counts {
    struct Page {
        std::string body;
        std::string type;
        int status;
    };
    mutable std::mutex mutex;
    std::map<std::string, int> byPath;
    // Pages by request target (path and query, as sent), and the paths that
    // already have a handler.
    std::map<std::string, Page> pages;
    std::set<std::string> handled;
    std::vector<std::string> targets;
    // Every client connection a request came over (its address and port).
    std::set<std::pair<std::string, int>> connections;
    // Answers given in turn at a path; the last one stays.
    std::map<std::string, std::vector<Answer>> sequences;
};

namespace {

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
// A self-signed certificate for 127.0.0.1, made fresh for each server.
bool makeCertificate(const QString &cert, const QString &key)
{
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
             QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
             QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
             QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
#endif

// The server's routes are patterns. A path is matched as it is written
// ("/quote/^DJI/history"), but for ".*", which stands for anything there
// ("/data/.*"); a "." alone still matches itself.
std::string literalRoute(const std::string &path)
{
    std::string route;
    for (const char c : path) {
        if (std::string_view("\\^$|?+()[]{}").find(c) != std::string_view::npos)
            route += '\\';
        route += c;
    }
    return route;
}

} // namespace

TestServer::TestServer(Scheme scheme)
    : m_counts(std::make_unique<Counts>())
{
    if (scheme == Scheme::Https) {
        m_certFile = m_certDir.filePath(QStringLiteral("cert.pem"));
        m_keyFile = m_certDir.filePath(QStringLiteral("key.pem"));
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
        if (!makeCertificate(m_certFile, m_keyFile))
            return;
        m_server = std::make_unique<httplib::SSLServer>(m_certFile.toLocal8Bit().constData(),
                                                        m_keyFile.toLocal8Bit().constData());
#else
        // Built without OpenSSL (the Windows build): no HTTPS server.
        return;
#endif
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    // Clients may keep their connection for the next page, as browsers do;
    // an idle one is let go soon, so that it holds no worker for long.
    m_server->set_keep_alive_max_count(100);
    m_server->set_keep_alive_timeout(2);
    m_server->set_logger([this](const httplib::Request &req, const httplib::Response &) {
        std::lock_guard<std::mutex> lock(m_counts->mutex);
        m_counts->connections.insert({req.remote_addr, req.remote_port});
    });
    // Pieces of a trickled body leave one by one, not gathered by the kernel.
    m_server->set_tcp_nodelay(true);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        m_port = 0;
        return;
    }
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestServer::~TestServer()
{
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

QString TestServer::url(const QString &path) const
{
    const QString scheme = m_certFile.isEmpty() ? QStringLiteral("http") : QStringLiteral("https");
    return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme, QString::number(m_port), path);
}

void TestServer::countHit(const std::string &path)
{
    std::lock_guard<std::mutex> lock(m_counts->mutex);
    ++m_counts->byPath[path];
}

int TestServer::hits(const QString &path) const
{
    std::lock_guard<std::mutex> lock(m_counts->mutex);
    const auto it = m_counts->byPath.find(path.toStdString());
    return it == m_counts->byPath.end() ? 0 : it->second;
}

void TestServer::serve(const QString &target, const QByteArray &body, const QByteArray &contentType,
                       int status)
{
    const std::string key = target.toStdString();
    const QString rawPath = target.section(QLatin1Char('?'), 0, 0);
    // Routes match the decoded path; the page is then looked up by the
    // target as sent, so one path can carry several queries.
    const std::string path = QUrl::fromPercentEncoding(rawPath.toUtf8()).toStdString();
    bool fresh = false;
    {
        std::lock_guard<std::mutex> lock(m_counts->mutex);
        m_counts->pages[key] = {body.toStdString(), contentType.toStdString(), status};
        fresh = m_counts->handled.insert(path).second;
    }
    if (!fresh)
        return;
    const std::string rawKey = rawPath.toStdString();
    m_server->Get(literalRoute(path), [this, rawKey](const httplib::Request &req, httplib::Response &res) {
        std::lock_guard<std::mutex> lock(m_counts->mutex);
        m_counts->targets.push_back(req.target);
        ++m_counts->byPath[req.target];
        if (req.target != rawKey)
            ++m_counts->byPath[rawKey];
        auto it = m_counts->pages.find(req.target);
        if (it == m_counts->pages.end())
            it = m_counts->pages.find(rawKey);
        if (it == m_counts->pages.end()) {
            res.status = 404;
            return;
        }
        res.status = it->second.status;
        res.set_content(it->second.body, it->second.type.c_str());
    });
}

void TestServer::redirect(const QString &path, const QString &target)
{
    const std::string p = path.toStdString();
    const std::string t = target.toStdString();
    m_server->Get(p, [this, p, t](const httplib::Request &, httplib::Response &res) {
        countHit(p);
        res.set_redirect(t.c_str());
    });
}

void TestServer::stall(const QString &path, int seconds)
{
    const std::string p = path.toStdString();
    m_server->Get(p, [this, p, seconds](const httplib::Request &, httplib::Response &res) {
        countHit(p);
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        res.set_content("late", "text/plain");
    });
}

void TestServer::breakOff(const QString &path, const QByteArray &partialBody)
{
    const std::string p = path.toStdString();
    const std::string b = partialBody.toStdString();
    m_server->Get(p, [this, p, b](const httplib::Request &, httplib::Response &res) {
        countHit(p);
        // Announce more than is sent, then end the stream: the client sees a
        // transfer cut short.
        res.set_content_provider(b.size() + 1000, "text/html",
                                 [b](size_t offset, size_t, httplib::DataSink &sink) {
                                     if (offset == 0) {
                                         sink.write(b.data(), b.size());
                                         return true;
                                     }
                                     return false;
                                 });
    });
}

void TestServer::trickle(const QString &path, const QByteArray &body, int pieceSize, int pauseMs)
{
    const std::string p = path.toStdString();
    const auto b = std::make_shared<std::string>(body.toStdString());
    const size_t piece = static_cast<size_t>(std::max(1, pieceSize));
    m_server->Get(p, [this, p, b, piece, pauseMs](const httplib::Request &, httplib::Response &res) {
        countHit(p);
        // A type the server does not compress: compression would gather the
        // pieces into one.
        res.set_chunked_content_provider("application/octet-stream", [b, piece, pauseMs](size_t offset, httplib::DataSink &sink) {
            if (offset >= b->size()) {
                sink.done();
                return true;
            }
            const size_t n = std::min(piece, b->size() - offset);
            if (!sink.write(b->data() + offset, n))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            return true;
        });
    });
}

void TestServer::serveEncoded(const QString &path, const QByteArray &body, const QByteArray &encoding)
{
    const std::string p = path.toStdString();
    const std::string b = body.toStdString();
    const std::string e = encoding.toStdString();
    m_server->Get(p, [this, p, b, e](const httplib::Request &, httplib::Response &res) {
        countHit(p);
        res.set_header("Content-Encoding", e);
        res.set_content(b, "text/html");
    });
}

void TestServer::answerInTurn(const QString &path, const QList<Answer> &answers)
{
    const std::string p = path.toStdString();
    {
        std::lock_guard<std::mutex> lock(m_counts->mutex);
        m_counts->sequences[p] = std::vector<Answer>(answers.begin(), answers.end());
    }
    m_server->Get(literalRoute(p), [this, p](const httplib::Request &, httplib::Response &res) {
        countHit(p);
        Answer a;
        {
            std::lock_guard<std::mutex> lock(m_counts->mutex);
            auto &list = m_counts->sequences[p];
            a = list.front();
            if (list.size() > 1)
                list.erase(list.begin());
        }
        res.status = a.status;
        if (!a.retryAfter.isEmpty())
            res.set_header("Retry-After", a.retryAfter.toStdString());
        res.set_content(a.body.toStdString(), "text/html");
    });
}

int TestServer::connections() const
{
    std::lock_guard<std::mutex> lock(m_counts->mutex);
    return static_cast<int>(m_counts->connections.size());
}

QStringList TestServer::requestedTargets() const
{
    std::lock_guard<std::mutex> lock(m_counts->mutex);
    QStringList list;
    for (const std::string &t : m_counts->targets)
        list << QString::fromStdString(t);
    return list;
}

bool TestServer::hasHttps()
{
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    return true;
#else
    return false;
#endif
}

int TestServer::unusedPort()
{
    // Bind to an ephemeral port and release it: nothing listens there after.
    const SocketHandle fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    closeSocket(fd);
    return port;
}
