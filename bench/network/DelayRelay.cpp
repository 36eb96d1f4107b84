/*
 * Passes TCP connections on to local ports with a delay and counts what goes through. AddRoute
 * opens the listeners before Start; from then on one thread in Run owns every connection, polls
 * all sockets, counts the device's replies and delivers the bytes that are due. Other threads
 * share only the atomic counters, the stop flag and a pipe that wakes the loop. Stop joins the
 * thread before the destructor closes the descriptors it polls.
 */
#include "DelayRelay.h"

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace netbench {

// The relay thread adds to these counters while Counts reads them from another thread, hence the
// atomics. Atomics cannot be moved, so the routes are held by pointer in a growing vector.
struct DelayRelay::Route {
    int listenFd = -1;
    int targetPort = 0;
    std::atomic<long> connections{0};
    std::atomic<long> replies{0};
    std::atomic<long> challenges{0};
    std::atomic<long> ok{0};
    std::atomic<long> unparsed{0};
};

namespace {

// The loop wakes at least this often to look at the stop flag.
const auto kLongestWait = std::chrono::milliseconds(100);

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Small writes go out at once: the relay's own timing is the delay.
void NoDelay(int fd) {
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
}

// Binds to port 0, so the kernel picks a free port; AddRoute asks for its number. The socket must
// be non-blocking, because Accept calls accept4 until nothing is left.
int Listen() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof(address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 512) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0) close(fd);
        throw std::runtime_error("the relay cannot listen on 127.0.0.1");
    }
    return fd;
}

// A connection to the device, made while the client waits: on loopback it
// is there at once. -1 when the device refuses.
int ConnectDevice(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    if (fd < 0 || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    // Non-blocking only after the connect, so that connect itself waits for its outcome.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    NoDelay(fd);
    return fd;
}

// poll skips an entry whose descriptor is -1. Without that, a socket with no wanted events could
// still report a hang-up and keep the loop spinning. The entry stays in the list, since Run finds
// connections by position.
pollfd Entry(int fd, short events) { return pollfd{events != 0 ? fd : -1, events, 0}; }

// Limits the wait to between zero and kLongestWait: a time already past gives zero, one 2.5 ms
// ahead gives 0 s and 2500000 ns, and one 3 s ahead gives 100 ms.
timespec WaitUntil(Clock::time_point next, Clock::time_point now) {
    const auto wait = std::max(Clock::duration::zero(), std::min<Clock::duration>(next - now, kLongestWait));
    const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

// The braces fill RouteCounts by position, so the order here must follow its declaration.
RouteCounts operator-(const RouteCounts& a, const RouteCounts& b) {
    return {a.connections - b.connections, a.replies - b.replies, a.challenges - b.challenges, a.ok - b.ok,
            a.unparsed - b.unparsed};
}

RouteCounts operator+(const RouteCounts& a, const RouteCounts& b) {
    return {a.connections + b.connections, a.replies + b.replies, a.challenges + b.challenges, a.ok + b.ok,
            a.unparsed + b.unparsed};
}

DelayRelay::DelayRelay(const LinkSettings& link) : m_link(link) {
    if (pipe2(m_wake, O_NONBLOCK | O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the relay");
}

DelayRelay::~DelayRelay() {
    Stop();
    for (const auto& route : m_routes) close(route->listenFd);
    close(m_wake[0]);
    close(m_wake[1]);
}

int DelayRelay::AddRoute(int targetPort) {
    // Run walks m_routes without a lock, so the list must not change while the thread exists.
    if (m_thread.joinable()) throw std::logic_error("routes are added before the relay starts");
    auto route = std::make_unique<Route>();
    route->listenFd = Listen();
    route->targetPort = targetPort;
    sockaddr_in address{};
    socklen_t size = sizeof(address);
    getsockname(route->listenFd, reinterpret_cast<sockaddr*>(&address), &size);
    m_routes.push_back(std::move(route));
    return ntohs(address.sin_port);
}

void DelayRelay::Start() {
    m_stopping = false;
    m_thread = std::thread([this] { Run(); });
}

void DelayRelay::Stop() {
    if (!m_thread.joinable()) return;
    // The flag is set before the byte is written, so a loop woken by the byte finds it set.
    m_stopping = true;
    const char byte = 0;
    if (write(m_wake[1], &byte, 1) < 0) {
        // The pipe is full: the loop is already awake.
    }
    m_thread.join();
}

// Each counter is loaded on its own, so while the relay runs the five values need not be from one
// instant.
RouteCounts DelayRelay::Counts(std::size_t route) const {
    const Route& r = *m_routes.at(route);
    return {r.connections.load(), r.replies.load(), r.challenges.load(), r.ok.load(), r.unparsed.load()};
}

RouteCounts DelayRelay::Total() const {
    RouteCounts total;
    for (std::size_t i = 0; i < m_routes.size(); ++i) total = total + Counts(i);
    return total;
}

// The poll list holds the wake pipe, then the listeners, then a client and device pair for each
// connection. With two routes the pairs begin at index 3, so connection 1 has entries 5 and 6.
void DelayRelay::Run() {
    std::vector<std::unique_ptr<RelayConnection>> connections;
    std::vector<std::size_t> routeOf;  // each connection's route
    std::vector<pollfd> fds;
    while (!m_stopping) {
        fds.clear();
        fds.push_back(pollfd{m_wake[0], POLLIN, 0});
        for (const auto& route : m_routes) fds.push_back(pollfd{route->listenFd, POLLIN, 0});
        Clock::time_point next = Clock::now() + kLongestWait;
        for (const auto& c : connections) {
            fds.push_back(Entry(c->ClientFd(), c->ClientEvents()));
            fds.push_back(Entry(c->DeviceFd(), c->DeviceEvents()));
            next = std::min(next, c->NextDue());
        }
        const timespec wait = WaitUntil(next, Clock::now());
        // A signal only cuts the wait short: revents are still the zeros they were built with, so
        // the round goes on without events.
        if (ppoll(fds.data(), fds.size(), &wait, nullptr) < 0 && errno != EINTR) break;
        const Clock::time_point now = Clock::now();
        const std::size_t first = 1 + m_routes.size();
        for (std::size_t i = 0; i < connections.size(); ++i) {
            connections[i]->OnClient(fds[first + 2 * i].revents, now);
            connections[i]->OnDevice(fds[first + 2 * i + 1].revents, now);
            Count(routeOf[i], *connections[i]);
        }
        // New connections come after the loop above because they have no entries in this round's
        // poll list.
        for (std::size_t r = 0; r < m_routes.size(); ++r) {
            if (fds[1 + r].revents & POLLIN) {
                Accept(r, connections);
                // Gives route r to the connections Accept has just appended, keeping routeOf in
                // step with connections.
                routeOf.resize(connections.size(), r);
            }
        }
        for (std::size_t i = 0; i < connections.size();) {
            // The clock is read again, so bytes that fell due during the work above go out in this
            // round.
            connections[i]->Deliver(Clock::now());
            if (connections[i]->Finished()) {
                if (connections[i]->RepliesBroken()) ++m_routes[routeOf[i]]->unparsed;
                connections.erase(connections.begin() + static_cast<long>(i));
                routeOf.erase(routeOf.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
}

void DelayRelay::Accept(std::size_t route, std::vector<std::unique_ptr<RelayConnection>>& connections) {
    Route& r = *m_routes[route];
    while (true) {
        const int client = accept4(r.listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) return;
        const Clock::time_point opened = Clock::now();
        // Counted before the device is tried, so a client whose device refuses still counts as a
        // connection.
        ++r.connections;
        const int device = ConnectDevice(r.targetPort);
        if (device < 0) {
            close(client);
            continue;
        }
        NoDelay(client);
        connections.push_back(std::make_unique<RelayConnection>(client, device, opened, m_link));
    }
}

// Statuses outside 401 and 2xx count as replies only. A 401 followed by a 200 adds two replies,
// one challenge and one ok.
void DelayRelay::Count(std::size_t route, RelayConnection& connection) {
    Route& r = *m_routes[route];
    for (const HttpResponse& reply : connection.TakeReplies()) {
        ++r.replies;
        if (reply.status == 401) ++r.challenges;
        if (reply.status >= 200 && reply.status < 300) ++r.ok;
    }
}

}  // namespace netbench
