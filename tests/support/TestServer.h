// A local HTTP or HTTPS server running in the test process, serving fixed
// bodies, error statuses, stalls and broken connections on 127.0.0.1.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <thread>

namespace httplib {
class Server;
}

class TestServer
{
public:
    enum class Scheme { Http, Https };
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray retryAfter; // the Retry-After header, when not empty
    };

    explicit TestServer(Scheme scheme = Scheme::Http);
    ~TestServer();
    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // "http://127.0.0.1:PORT" + path.
    QString url(const QString &path) const;
    // The self-signed certificate of an HTTPS server, to be given to libcurl.
    QString caFile() const { return m_certFile; }
    // Whether this build's server can speak HTTPS (it needs OpenSSL).
    static bool hasHttps();

    // Serves `body` with `status` at `target`: a path ("/a", any query; ".*"
    // in it stands for anything),
    // or a path with its query ("/a?x=1", that query only); percent-encoded
    // paths are matched as the client sends them. Serving a target again
    // replaces its page.
    void serve(const QString &target, const QByteArray &body,
               const QByteArray &contentType = "text/html", int status = 200);
    // Redirects `path` to `target` with a 302.
    void redirect(const QString &path, const QString &target);
    // Answers `path` only after `seconds`.
    void stall(const QString &path, int seconds);
    // Sends part of a body at `path` and then drops the connection.
    void breakOff(const QString &path, const QByteArray &partialBody);
    // Sends `body` at `path` in pieces of `pieceSize` bytes with a pause of
    // `pauseMs` after each, without announcing its length.
    void trickle(const QString &path, const QByteArray &body, int pieceSize, int pauseMs);
    // Sends `body` at `path` with a Content-Encoding header, as a server
    // that compresses does (`body` is already encoded).
    void serveEncoded(const QString &path, const QByteArray &body, const QByteArray &encoding);

    // Answers requests for `path` with `answers` in turn; the last one is
    // given again to every later request.
    void answerInTurn(const QString &path, const QList<Answer> &answers);
    // How many client connections the requests so far came over.
    int connections() const;

    // Number of requests that reached `path` (a served target: the path and
    // query as sent, or the path alone for any query).
    int hits(const QString &path) const;

    // Every request target (path and query) received so far, in order.
    QStringList requestedTargets() const;

    // A loopback port on which nothing listens.
    static int unusedPort();

private:
    void countHit(const std::string &path);

    QTemporaryDir m_certDir;
    QString m_certFile;
    QString m_keyFile;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
    struct Counts;
    std::unique_ptr<Counts> m_counts;
};
