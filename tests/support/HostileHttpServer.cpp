#include "HostileHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

const std::chrono::seconds kMaxFlood(20);
const char* const kSupportReply = R"({"id":1,"params":{"supported":true},"result":true})";

// Waits up to `ms` for `fd` to be ready for `events`.
bool Ready(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    return poll(&p, 1, ms) > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

// Writes all of `text`, waiting a bounded time for room; false when the peer
// went away or did not read for a second.
bool WriteAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        if (!Ready(fd, POLLOUT, 1000)) return false;
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads one request (headers and a Content-Length body); "" when the
// connection ended or stayed silent for 5 s.
std::string ReadRequest(int fd, const std::atomic<bool>& stopping) {
    std::string in;
    char buffer[4096];
    const Clock::time_point end = Clock::now() + std::chrono::seconds(5);
    while (!stopping && Clock::now() < end) {
        const std::size_t headersEnd = in.find("\r\n\r\n");
        if (headersEnd != std::string::npos) {
            const std::size_t at = in.find("Content-Length: ");
            const std::size_t length = at == std::string::npos || at > headersEnd
                                           ? 0
                                           : static_cast<std::size_t>(std::atol(in.c_str() + at + 16));
            if (in.size() >= headersEnd + 4 + length) return in;
        }
        if (!Ready(fd, POLLIN, 100)) continue;
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return "";
        in.append(buffer, static_cast<std::size_t>(n));
    }
    return "";
}

}  // namespace

HostileHttpServer::HostileHttpServer(Flood flood, bool floodSupport) : m_flood(flood), m_floodSupport(floodSupport) {}

HostileHttpServer::~HostileHttpServer() { Stop(); }

bool HostileHttpServer::Start() {
    m_listenFd = socket(AF_INET, SOCK_STREAM, 0);
    if (m_listenFd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(m_listenFd, 8) != 0 ||
        getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Serve(); });
    return true;
}

void HostileHttpServer::Stop() {
    m_stopping = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_listenFd >= 0) close(m_listenFd);
    m_listenFd = -1;
}

// One connection at a time: the client under test keeps one.
void HostileHttpServer::Serve() {
    while (!m_stopping) {
        if (!Ready(m_listenFd, POLLIN, 100)) continue;
        const int fd = accept(m_listenFd, nullptr, nullptr);
        if (fd < 0) continue;
        ServeConnection(fd);
        close(fd);
    }
}

void HostileHttpServer::ServeConnection(int fd) {
    for (;;) {
        const std::string request = ReadRequest(fd, m_stopping);
        if (request.empty()) return;
        // A request without a JSON call (an HTTP client's probe for
        // credentials) gets a plain answer.
        const bool call = request.find("\"method\"") != std::string::npos;
        if (call && (m_floodSupport || request.find("system.listMethod") == std::string::npos)) {
            FloodOut(fd);
            return;
        }
        const std::string body = kSupportReply;
        if (!WriteAll(fd, "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n\r\n" + body)) {
            return;
        }
    }
}

void HostileHttpServer::FloodOut(int fd) {
    ++m_floods;
    std::string start = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
    if (m_flood == Flood::HeaderLine) start += "X-Filler: ";
    if (m_flood == Flood::Body) start += "Transfer-Encoding: chunked\r\n\r\n";
    if (m_flood == Flood::LongBody) start += "Content-Length: " + std::to_string(kMaxBytes) + "\r\n\r\n";
    if (!WriteAll(fd, start)) return;
    const std::string filler(4000, 'f');
    std::string piece;
    switch (m_flood) {
        case Flood::HeaderLines: piece = "X-Filler: " + filler + "\r\n"; break;
        case Flood::HeaderLine: piece = filler; break;
        case Flood::Body: piece = "fa0\r\n" + filler + "\r\n"; break;
        case Flood::LongBody: piece = filler; break;
    }
    const Clock::time_point end = Clock::now() + kMaxFlood;
    while (!m_stopping && m_floodBytes < kMaxBytes && Clock::now() < end) {
        if (!WriteAll(fd, piece)) return;
        m_floodBytes += piece.size();
    }
}

}  // namespace testsupport
