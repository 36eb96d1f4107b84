// A TCP relay on loopback that delays every byte by half the round trip in
// each direction: the benchmarks' link to a device, made without root or
// netem. Each route listens on 127.0.0.1 (a free port) and forwards to one
// port of 127.0.0.1. It counts per route the connections opened through it
// and the HTTP replies the device sent back. One thread polls every socket.
#ifndef BENCH_NETWORK_DELAYRELAY_H
#define BENCH_NETWORK_DELAYRELAY_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "LinkSettings.h"
#include "RelayConnection.h"

namespace netbench {

struct RouteCounts {
    long connections = 0;
    long replies = 0;     // HTTP responses from the device, of any status
    long challenges = 0;  // of them 401
    long ok = 0;          // of them 2xx
    long unparsed = 0;    // connections whose replies stopped parsing as HTTP

    long Other() const { return replies - challenges - ok; }
};
RouteCounts operator-(const RouteCounts& a, const RouteCounts& b);
RouteCounts operator+(const RouteCounts& a, const RouteCounts& b);

class DelayRelay {
public:
    explicit DelayRelay(const LinkSettings& link);
    ~DelayRelay();  // stops, closing every connection
    DelayRelay(const DelayRelay&) = delete;
    DelayRelay& operator=(const DelayRelay&) = delete;

    // A new route to 127.0.0.1:targetPort, before Start: the port it listens on.
    int AddRoute(int targetPort);
    void Start();
    void Stop();

    RouteCounts Counts(std::size_t route) const;
    RouteCounts Total() const;

private:
    struct Route;

    void Run();
    void Accept(std::size_t route, std::vector<std::unique_ptr<RelayConnection>>& connections);
    void Count(std::size_t route, RelayConnection& connection);

    LinkSettings m_link;
    std::vector<std::unique_ptr<Route>> m_routes;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};

}  // namespace netbench

#endif
