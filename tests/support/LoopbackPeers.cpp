#include "LoopbackPeers.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Elapsed.h"

namespace testsupport {

namespace {

bool Fill(const std::string& text, int port, sockaddr_storage& address, socklen_t& length) {
    address = sockaddr_storage{};
    if (text.find(':') != std::string::npos) {
        auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(static_cast<uint16_t>(port));
        length = sizeof(v6);
        return inet_pton(AF_INET6, text.c_str(), &v6.sin6_addr) == 1;
    }
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<uint16_t>(port));
    length = sizeof(v4);
    return inet_pton(AF_INET, text.c_str(), &v4.sin_addr) == 1;
}

// The server ended the connection: an end of file or a reset is waiting.
bool EndedByPeer(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    char byte = 0;
    return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
}

long HeaderLength(const std::string& head) {
    const std::size_t at = head.find("\r\nContent-Length: ");
    return at == std::string::npos ? 0 : std::atol(head.c_str() + at + 18);
}

}  // namespace

int ConnectFrom(const std::string& source, const std::string& address, int port) {
    sockaddr_storage to{};
    socklen_t toLength = 0;
    if (!Fill(address, port, to, toLength)) return -1;
    const int fd = socket(to.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_storage from{};
    socklen_t fromLength = 0;
    if (!source.empty() &&
        (!Fill(source, 0, from, fromLength) || bind(fd, reinterpret_cast<sockaddr*>(&from), fromLength) != 0)) {
        close(fd);
        return -1;
    }
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), toLength) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

PeerReply ReadReply(int fd, int timeoutMs) {
    PeerReply reply;
    std::string bytes;
    const auto start = std::chrono::steady_clock::now();
    while (true) {
        const std::size_t end = bytes.find("\r\n\r\n");
        if (end != std::string::npos && bytes.size() >= end + 4 + HeaderLength(bytes.substr(0, end + 2))) break;
        const long left = timeoutMs - MsSince(start);
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) break;
        char buffer[65536];
        const ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n <= 0) {
            reply.closed = true;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (bytes.compare(0, 5, "HTTP/") == 0 && bytes.size() > 12) reply.status = std::atoi(bytes.c_str() + 9);
    const std::size_t end = bytes.find("\r\n\r\n");
    reply.head = bytes.substr(0, end == std::string::npos ? bytes.size() : end + 2);
    if (end != std::string::npos) reply.body = bytes.substr(end + 4);
    return reply;
}

bool Exchange(int fd, const std::string& request, PeerReply& reply, int timeoutMs) {
    if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) return false;
    reply = ReadReply(fd, timeoutMs);
    return true;
}

SlowPeers::SlowPeers(const std::string& source, int port, int count, bool trickle) {
    for (int i = 0; i < count; ++i) {
        const int fd = ConnectFrom(source, "127.0.0.1", port);
        if (fd >= 0) m_fds.push_back(fd);
    }
    if (trickle) m_thread = std::thread([this] { Trickle(); });
}

SlowPeers::~SlowPeers() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    for (int fd : m_fds) close(fd);
}

int SlowPeers::Connected() const { return static_cast<int>(m_fds.size()); }

int SlowPeers::ClosedByServer() const {
    int closed = 0;
    for (int fd : m_fds) closed += EndedByPeer(fd) ? 1 : 0;
    return closed;
}

void SlowPeers::Trickle() {
    const std::string start = "GET / HTTP/1.1\r\nHost: slow\r\nX-Slow: ";
    for (int fd : m_fds) send(fd, start.data(), start.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    for (int round = 0; round < 600 && !m_stop; ++round) {
        for (int fd : m_fds) send(fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

long ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6) * 1024;
    }
    return 0;
}

}  // namespace testsupport
