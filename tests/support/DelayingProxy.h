// A proxy on loopback that holds every piece of data for a while before
// passing it on, so that a benchmark against the local server pays a round
// trip per request as it would on the network.
#pragma once

#include <atomic>
#include <thread>

class DelayingProxy
{
public:
    // Forwards connections to 127.0.0.1:`target`, holding every piece of
    // data `delayMs` each way: half a round trip.
    DelayingProxy(int target, int delayMs);
    ~DelayingProxy();
    DelayingProxy(const DelayingProxy &) = delete;
    DelayingProxy &operator=(const DelayingProxy &) = delete;

    int port() const { return m_port; }

private:
    void acceptLoop();
    void pump(int from, int to);

    int m_target;
    int m_delay;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
