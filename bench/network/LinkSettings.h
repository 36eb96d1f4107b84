// The simulated link between a client and a device: its round-trip time
// and whether a new connection pays the TCP handshake's round trip.
#ifndef BENCH_NETWORK_LINKSETTINGS_H
#define BENCH_NETWORK_LINKSETTINGS_H

#include <chrono>

namespace netbench {

using Clock = std::chrono::steady_clock;

struct LinkSettings {
    int rttMs = 40;
    // The relay accepts at once on loopback; holding a new connection's
    // first bytes one round trip longer makes it cost what a handshake does.
    bool handshake = true;

    Clock::duration Rtt() const { return std::chrono::milliseconds(rttMs); }
    Clock::duration OneWay() const { return std::chrono::microseconds(rttMs * 500L); }
};

}  // namespace netbench

#endif
