#include "discovery/Prober.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <stdexcept>

#include "discovery/Messages.h"
#include "discovery/Retransmission.h"
#include "discovery/UdpSockets.h"
#include "discovery/Uuid.h"
#include "discovery/Wsd.h"

namespace discovery {

namespace {

using Clock = std::chrono::steady_clock;

void AddOnce(std::vector<std::string>& list, const std::string& value, std::size_t limit) {
    if (list.size() < limit && std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// Where each copy of the Probe goes: a socket and a peer, through an
// interface.
struct Destination {
    UdpSocket* socket;
    Peer peer;
    unsigned index;
};

// The sockets of one run and where they send.
class ProbeSockets {
public:
    explicit ProbeSockets(const ProbeSettings& settings) {
        if (!settings.host.empty()) {
            Peer peer;
            std::string reason;
            if (!ResolvePeer(settings.host, settings.port, peer, reason)) throw std::runtime_error(reason);
            m_destinations.push_back(Destination{Open(peer.Family()), peer, 0});
            return;
        }
        const std::vector<NetInterface> interfaces = Chosen(settings.interfaceName);
        for (const NetInterface& interface : interfaces) {
            if (!interface.ipv4.empty())
                m_destinations.push_back({Open(AF_INET), GroupPeer(AF_INET, interface.index), interface.index});
            if (!interface.ipv6.empty())
                m_destinations.push_back({Open(AF_INET6), GroupPeer(AF_INET6, interface.index), interface.index});
        }
        if (m_destinations.empty()) throw std::runtime_error("no network interface with an address to probe on");
    }

    const std::vector<Destination>& Destinations() const { return m_destinations; }
    std::vector<int> Fds() const {
        std::vector<int> fds;
        for (const auto& socket : m_sockets) fds.push_back(socket->Fd());
        return fds;
    }
    const std::vector<std::unique_ptr<UdpSocket>>& Sockets() const { return m_sockets; }

private:
    // The interfaces to probe on: the one named, or every one that takes
    // multicast but the loopback one.
    static std::vector<NetInterface> Chosen(const std::string& name) {
        std::vector<NetInterface> chosen;
        std::string names;
        for (const NetInterface& interface : Interfaces()) {
            names += (names.empty() ? "" : ", ") + interface.name;
            if (name.empty() ? !interface.loopback : interface.name == name) chosen.push_back(interface);
        }
        if (!name.empty() && chosen.empty())
            throw std::runtime_error("no interface " + name + " that is up (there are: " + names + ")");
        return chosen;
    }

    UdpSocket* Open(int family) {
        for (const auto& socket : m_sockets) {
            if (socket->Family() == family) return socket.get();
        }
        auto socket = std::make_unique<UdpSocket>(family);
        std::string reason;
        if (socket->Bind("", 0, reason) < 0) throw std::runtime_error(reason);
        m_sockets.push_back(std::move(socket));
        return m_sockets.back().get();
    }

    std::vector<std::unique_ptr<UdpSocket>> m_sockets;
    std::vector<Destination> m_destinations;
};

}  // namespace

void Collect(const std::vector<ProbeMatch>& matches, const std::string& from, const ProbeSettings& settings,
             ProbeResult& result) {
    for (const ProbeMatch& match : matches) {
        auto known = std::find_if(result.devices.begin(), result.devices.end(),
                                  [&match](const FoundDevice& device) { return device.endpoint == match.address; });
        if (known == result.devices.end()) {
            if (result.devices.size() >= settings.maxDevices) {
                result.full = true;
                continue;
            }
            result.devices.push_back(FoundDevice{match.address, match.types, match.scopes, {}, {}});
            known = result.devices.end() - 1;
        }
        for (const std::string& xaddr : match.xaddrs) AddOnce(known->xaddrs, xaddr, settings.limits.maxXAddrs);
        AddOnce(known->addresses, from, settings.limits.maxXAddrs);
    }
}

ProbeResult Probe(const ProbeSettings& settings) {
    ProbeResult result;
    ProbeSockets sockets(settings);
    const std::string messageId = RandomUrnUuid();
    std::vector<QName> types;
    if (!settings.anyType) types.push_back(VideoTransmitterType());
    const std::string probe = ProbeMessage(WsdVersion::April2005, messageId, types);
    std::mt19937 random{std::random_device()()};
    const std::vector<int> sendTimes = CopyTimes(settings.host.empty() ? kMulticastRepeat : kUnicastRepeat, random);
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::milliseconds(settings.waitMs);
    std::size_t sent = 0;
    Datagram datagram;
    while (true) {
        const Clock::time_point now = Clock::now();
        while (sent < sendTimes.size() && now >= start + std::chrono::milliseconds(sendTimes[sent])) {
            for (const Destination& destination : sockets.Destinations()) {
                std::string reason;
                if (!destination.socket->Send(probe, destination.peer, destination.index, reason) && sent == 0)
                    result.warnings.push_back(reason);
            }
            ++sent;
        }
        if (now >= end) break;
        Clock::time_point until = end;
        if (sent < sendTimes.size()) until = std::min(until, start + std::chrono::milliseconds(sendTimes[sent]));
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        WaitReadable(sockets.Fds(), static_cast<int>(wait) + 1);
        for (const auto& socket : sockets.Sockets()) {
            while (socket->Receive(datagram, settings.limits.maxBytes)) {
                const ParsedReply reply = ParseProbeMatches(datagram.text, messageId, settings.limits);
                if (reply.status != ReplyStatus::Matches) {
                    ++result.ignored;
                    continue;
                }
                Collect(reply.matches, datagram.from.Host(), settings, result);
            }
        }
    }
    return result;
}

}  // namespace discovery
