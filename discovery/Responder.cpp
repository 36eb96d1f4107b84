#include "discovery/Responder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <mutex>
#include <random>
#include <stdexcept>

#include "discovery/ProbeParser.h"
#include "discovery/Retransmission.h"
#include "discovery/UdpSockets.h"
#include "discovery/Uuid.h"

namespace discovery {

namespace {

using Clock = std::chrono::steady_clock;

const std::size_t kMaxPending = 4096;
const std::size_t kRecentProbes = 128;
const auto kDuplicateWindow = std::chrono::seconds(10);

bool IsWildcard(const std::string& address) { return address.empty() || address == "0.0.0.0" || address == "::"; }

bool IsGroup(const std::string& address) { return address == kGroup4 || address.compare(0, 2, "ff") == 0; }

struct Outgoing {
    Clock::time_point due;
    std::string text;
    Peer to;
    UdpSocket* socket;
    unsigned index;
};

}  // namespace

class Responder::Loop {
public:
    explicit Loop(ResponderSettings settings) : m_settings(std::move(settings)), m_random(std::random_device()()) {
        m_tokens = m_settings.maxProbesPerSecond;
        // A restart counts up: the instance is the time of the start.
        m_sequence.instanceId = static_cast<std::uint32_t>(std::time(nullptr));
    }
    ~Loop() {
        for (int fd : m_wake) {
            if (fd >= 0) close(fd);
        }
    }

    int Open() {
        m_interfaces = Interfaces();
        auto socket = std::make_unique<UdpSocket>(AF_INET);
        std::string reason;
        const int port = socket->Bind(m_settings.listenAddress, m_settings.port, reason);
        if (port < 0) throw std::runtime_error("discovery: " + reason);
        if (m_settings.listenAddress.empty()) {
            for (const NetInterface& interface : m_interfaces) {
                if (interface.loopback || interface.ipv4.empty()) continue;
                if (!socket->Join(interface, reason)) throw std::runtime_error("discovery: " + reason);
            }
        }
        m_sockets.push_back(std::move(socket));
        if (m_settings.listenAddress.empty()) OpenIpv6();
        if (pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("discovery: cannot make a pipe");
        return port;
    }

    void Run() {
        Announce("Hello");
        while (!m_stop) {
            std::vector<int> fds{m_wake[0]};
            for (const auto& socket : m_sockets) fds.push_back(socket->Fd());
            WaitReadable(fds, WaitMs());
            for (const auto& socket : m_sockets) Read(*socket);
            SendDue(false);
        }
    }

    void Wake() {
        m_stop = true;
        const char byte = 0;
        if (write(m_wake[1], &byte, 1) < 0) {
            // A full pipe wakes the loop already.
        }
    }

    // Bye, its copies sent at once: the program is ending.
    void SayBye() {
        m_pending.clear();
        Announce("Bye");
        SendDue(true);
    }

private:
    // An IPv6 socket where the machine has IPv6; without it, IPv4 alone.
    void OpenIpv6() {
        try {
            auto socket = std::make_unique<UdpSocket>(AF_INET6);
            std::string reason;
            if (socket->Bind("", m_settings.port, reason) < 0) return;
            bool joined = false;
            for (const NetInterface& interface : m_interfaces) {
                if (!interface.loopback && !interface.ipv6.empty()) joined = socket->Join(interface, reason) || joined;
            }
            if (joined) m_sockets.push_back(std::move(socket));
        } catch (const std::runtime_error&) {
        }
    }

    int WaitMs() const {
        if (m_pending.empty()) return 1000;
        const auto first = std::min_element(m_pending.begin(), m_pending.end(),
                                            [](const Outgoing& a, const Outgoing& b) { return a.due < b.due; });
        const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(first->due - Clock::now()).count();
        return static_cast<int>(std::max<long long>(0, wait) + 1);
    }

    const NetInterface* InterfaceOf(unsigned index) const {
        for (const NetInterface& interface : m_interfaces) {
            if (interface.index == index) return &interface;
        }
        return nullptr;
    }

    // The host of the XAddrs of an answer that reaches a peer through
    // `index`, having come to `destination`; "" when there is none.
    std::string ServiceHost(unsigned index, const std::string& destination) const {
        if (!IsWildcard(m_settings.serviceAddress)) return m_settings.serviceAddress;
        if (!destination.empty() && !IsGroup(destination)) return destination;
        const NetInterface* interface = InterfaceOf(index);
        if (interface == nullptr) return "";
        if (!interface->ipv4.empty()) return interface->ipv4.front();
        if (!interface->ipv6.empty() && interface->ipv6.front().compare(0, 4, "fe80") != 0)
            return interface->ipv6.front();
        return "";
    }

    Target WithXAddr(const ServedTarget& served, const std::string& host) const {
        Target target = served.target;
        const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
        target.xaddrs = {"http://" + shown + ":" + std::to_string(served.servicePort) + served.servicePath};
        return target;
    }

    Sequence NextSequence() {
        ++m_sequence.messageNumber;
        return m_sequence;
    }

    void Queue(int afterMs, int repeats, const std::string& text, const Peer& to, UdpSocket& socket, unsigned index) {
        const Clock::time_point base = Clock::now() + std::chrono::milliseconds(afterMs);
        for (int at : CopyTimes(repeats, m_random)) {
            if (m_pending.size() >= kMaxPending) return;
            m_pending.push_back(Outgoing{base + std::chrono::milliseconds(at), text, to, &socket, index});
        }
    }

    // Hello or Bye of every target, on every interface with IPv4.
    void Announce(const char* what) {
        if (!m_settings.listenAddress.empty() || m_sockets.empty()) return;
        UdpSocket& socket = *m_sockets.front();
        for (const NetInterface& interface : m_interfaces) {
            if (interface.loopback || interface.ipv4.empty()) continue;
            for (const ServedTarget& served : m_settings.targets) {
                const Target target = WithXAddr(served, ServiceHost(interface.index, ""));
                const std::string id = RandomUrnUuid();
                const std::string text = std::string(what) == "Hello"
                                             ? HelloMessage(WsdVersion::April2005, id, target, NextSequence())
                                             : ByeMessage(WsdVersion::April2005, id, target, NextSequence());
                Queue(0, kMulticastRepeat, text, GroupPeer(AF_INET, interface.index), socket, interface.index);
            }
        }
    }

    void SendDue(bool all) {
        std::sort(m_pending.begin(), m_pending.end(),
                  [](const Outgoing& a, const Outgoing& b) { return a.due < b.due; });
        std::size_t sent = 0;
        for (const Outgoing& out : m_pending) {
            if (!all && out.due > Clock::now()) break;
            if (all && sent > 0) std::this_thread::sleep_for(std::chrono::milliseconds(kMinDelayMs / 5));
            std::string reason;
            out.socket->Send(out.text, out.to, out.index, reason);
            ++sent;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<long>(sent));
    }

    // A copy of a Probe already answered on this path is dropped: the
    // client repeats its Probe, and the answer is repeated already.
    bool Seen(const std::string& key) {
        const Clock::time_point now = Clock::now();
        while (!m_recent.empty() &&
               (now - m_recent.front().second > kDuplicateWindow || m_recent.size() > kRecentProbes))
            m_recent.pop_front();
        for (const auto& entry : m_recent) {
            if (entry.first == key) return true;
        }
        m_recent.emplace_back(key, now);
        return false;
    }

    // At most maxProbesPerSecond Probes answered a second, refilled as time
    // goes.
    bool TakeToken() {
        const Clock::time_point now = Clock::now();
        const double seconds = std::chrono::duration<double>(now - m_lastRefill).count();
        m_lastRefill = now;
        const double most = m_settings.maxProbesPerSecond;
        m_tokens = std::min(most, m_tokens + seconds * most);
        if (m_tokens < 1) return false;
        m_tokens -= 1;
        return true;
    }

    void Read(UdpSocket& socket) {
        Datagram datagram;
        for (int i = 0; i < 64 && socket.Receive(datagram, 32768); ++i) Answer(socket, datagram);
    }

    void Answer(UdpSocket& socket, const Datagram& datagram) {
        ReceivedProbe probe;
        if (!ParseProbe(datagram.text, probe)) return;
        std::vector<const ServedTarget*> matching;
        for (const ServedTarget& served : m_settings.targets) {
            if (Matches(probe, served.target)) matching.push_back(&served);
        }
        if (matching.empty()) return;
        const std::string key = probe.messageId + " " + std::to_string(datagram.interfaceIndex) + " " +
                                datagram.from.Host() + " " + std::to_string(datagram.from.Port());
        if (Seen(key) || !TakeToken()) return;
        const std::string host = ServiceHost(datagram.interfaceIndex, datagram.destination);
        if (host.empty()) return;
        const bool multicast = IsGroup(datagram.destination);
        const int delay =
            multicast ? std::uniform_int_distribution<int>(0, std::max(0, m_settings.maxAnswerDelayMs))(m_random) : 0;
        for (const ServedTarget* served : matching) {
            const std::string text = ProbeMatchMessage(probe.version, RandomUrnUuid(), probe.messageId,
                                                       WithXAddr(*served, host), NextSequence());
            Queue(delay, kUnicastRepeat, text, datagram.from, socket, 0);
        }
    }

    ResponderSettings m_settings;
    std::mt19937 m_random;
    std::vector<NetInterface> m_interfaces;
    std::vector<std::unique_ptr<UdpSocket>> m_sockets;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    Sequence m_sequence;
    std::vector<Outgoing> m_pending;
    std::deque<std::pair<std::string, Clock::time_point>> m_recent;
    double m_tokens = 0;
    Clock::time_point m_lastRefill = Clock::now();
};

Responder::Responder(ResponderSettings settings) : m_loop(std::make_unique<Loop>(std::move(settings))) {}

Responder::~Responder() { Stop(); }

int Responder::Start() {
    const int port = m_loop->Open();
    m_thread = std::thread([this] { m_loop->Run(); });
    return port;
}

void Responder::Stop() {
    if (!m_thread.joinable()) return;
    m_loop->Wake();
    m_thread.join();
    m_loop->SayBye();
}

}  // namespace discovery
