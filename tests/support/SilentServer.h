// A site that hangs: a loopback server that takes every connection and reads
// every request, but answers none of them until it is destroyed. Unlike a
// handler that sleeps, it lets go at once when the test is over, so a page
// "that would answer after half a minute" costs the test nothing after it.
#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#else
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

class SilentServer
{
public:
    SilentServer()
    {
#ifdef _WIN32
        WSADATA wsa;
        m_winsock = ::WSAStartup(MAKEWORD(2, 2), &wsa) == 0;
#endif
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        SockLen len = sizeof addr;
        if (m_listen == kNoSocket || ::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
            || ::listen(m_listen, 64) != 0
            || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~SilentServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen != kNoSocket)
            closeSocket(m_listen);
#ifdef _WIN32
        if (m_winsock)
            ::WSACleanup();
#endif
    }
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    bool isRunning() const { return m_port > 0; }
    // "http://127.0.0.1:PORT" + path.
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:") + QString::number(m_port) + path;
    }
    // The target (path and query) of every request received so far, in order.
    QStringList targets() const
    {
        QMutexLocker lock(&m_mutex);
        return m_targets;
    }

private:
    void serve()
    {
        std::map<Socket, QByteArray> clients; // socket, what it sent so far
        while (!m_stop) {
            std::vector<pollfd> fds{{m_listen, POLLIN, 0}};
            for (const auto &c : clients)
                fds.push_back({c.first, POLLIN, 0});
            if (pollSockets(fds) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                const Socket s = ::accept(m_listen, nullptr, nullptr);
                if (s != kNoSocket)
                    clients[s];
            }
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buf[4096];
                const auto n = ::recv(fds[i].fd, buf, int(sizeof buf), 0);
                if (n <= 0) {
                    // The client gave up: its side is closed, so is ours.
                    closeSocket(fds[i].fd);
                    clients.erase(fds[i].fd);
                    continue;
                }
                QByteArray &seen = clients[fds[i].fd];
                seen += QByteArray(buf, n);
                // Each request head ends with an empty line; none is answered.
                qsizetype end;
                while ((end = seen.indexOf("\r\n\r\n")) >= 0) {
                    const QList<QByteArray> first = seen.left(seen.indexOf("\r\n")).split(' ');
                    {
                        QMutexLocker lock(&m_mutex);
                        m_targets << QString::fromLatin1(first.value(1));
                    }
                    seen.remove(0, end + 4);
                }
            }
        }
        for (const auto &c : clients)
            closeSocket(c.first);
    }

#ifdef _WIN32
    using Socket = SOCKET;
    using SockLen = int;
    static constexpr Socket kNoSocket = INVALID_SOCKET;
    static void closeSocket(Socket s) { ::closesocket(s); }
    static int pollSockets(std::vector<pollfd> &fds) { return ::WSAPoll(fds.data(), ULONG(fds.size()), 20); }
    bool m_winsock = false;
#else
    using Socket = int;
    using SockLen = socklen_t;
    static constexpr Socket kNoSocket = -1;
    static void closeSocket(Socket s) { ::close(s); }
    static int pollSockets(std::vector<pollfd> &fds) { return ::poll(fds.data(), fds.size(), 20); }
#endif

    Socket m_listen = kNoSocket;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable QMutex m_mutex;
    QStringList m_targets;
};
