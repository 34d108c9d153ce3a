/*
 * Forwards loopback TCP connections to a target port, sleeping before each chunk it passes on. The
 * constructor binds a listening socket and starts one thread running acceptLoop. For each accepted
 * client, acceptLoop connects to the target and starts two detached threads, one per direction,
 * each running pump. They share a counter, so the second to finish closes both sockets. The
 * destructor sets m_stop and shuts the listening socket so that accept returns and the thread can
 * be joined.
 */
#include "DelayingProxy.h"

#include <chrono>
#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

DelayingProxy::DelayingProxy(int target, int delayMs)
    : m_target(target)
    , m_delay(delayMs)
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // `a` is zeroed, so the port is 0 and the system picks a free one, read back below by
    // getsockname.
    socklen_t len = sizeof a;
    ::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(m_listen, 64);
    ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
    m_port = ntohs(a.sin_port);
    m_thread = std::thread([this] { acceptLoop(); });
}

DelayingProxy::~DelayingProxy()
{
    m_stop = true;
    ::shutdown(m_listen, SHUT_RDWR);
    ::close(m_listen);
    m_thread.join();
}

void DelayingProxy::acceptLoop()
{
    while (!m_stop) {
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0)
            return;
        const int server = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(m_target));
        if (::connect(server, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            ::close(client);
            ::close(server);
            // A target that refuses drops only this client; the loop keeps accepting.
            continue;
        }
        // Each piece goes on as soon as its delay is over: the proxy must not
        // hold small pieces back for acknowledgements of its own.
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        ::setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        // The second direction to finish closes both sockets: a benchmark
        // of thousands of requests must not run out of descriptors.
        const auto open = std::make_shared<std::atomic<int>>(2);
        const auto run = [this, client, server, open](int from, int to) {
            pump(from, to);
            if (--*open == 0) {
                ::close(client);
                ::close(server);
            }
        };
        std::thread(run, client, server).detach();
        std::thread(run, server, client).detach();
    }
}

void DelayingProxy::pump(int from, int to)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(from, buf, sizeof buf, 0);
        // Zero means the peer closed, below zero an error; either ends this direction only.
        if (n <= 0)
            break;
        // The delay is paid once per chunk received, not per byte.
        std::this_thread::sleep_for(std::chrono::milliseconds(m_delay));
        if (::send(to, buf, static_cast<size_t>(n), MSG_NOSIGNAL) != n)
            break;
    }
    ::shutdown(to, SHUT_WR);
    ::shutdown(from, SHUT_RD);
}
