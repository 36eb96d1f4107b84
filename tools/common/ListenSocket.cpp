/*
 * Resolves an address and port to candidates and makes a listening socket of the first that can be
 * bound. Bound tries one candidate and records why it failed, so that the exception can carry the
 * last reason. PortOf then asks the kernel for the real port, which a request for port 0 leaves
 * open.
 */
#include "common/ListenSocket.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kxcommon {

namespace {

// Connections that arrive faster than they are accepted wait here instead
// of being refused; the kernel caps it at net.core.somaxconn.
const int kBacklog = 4096;

std::string Named(const std::string& address, int port) {
    return port == 0 ? address : address + ":" + std::to_string(port);
}

int Bound(const addrinfo& info, std::string& reason, bool& inUse) {
    const int fd = socket(info.ai_family, info.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, info.ai_protocol);
    if (fd < 0) {
        reason = std::strerror(errno);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    // An IPv6 socket takes no IPv4 connections, whatever the system's default.
    if (info.ai_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
    if (bind(fd, info.ai_addr, info.ai_addrlen) != 0 || listen(fd, kBacklog) != 0) {
        // errno is read before close, which may change it. `inUse` is never cleared, so a port
        // taken on one candidate is remembered when a later one fails otherwise.
        inUse = inUse || errno == EADDRINUSE;
        reason = std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

int PortOf(int fd) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

}  // namespace

ListenSocket OpenListenSocket(const std::string& address, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const int looked = getaddrinfo(address.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (looked != 0) throw std::runtime_error("cannot listen on " + Named(address, port) + ": " + gai_strerror(looked));
    std::string reason = "no address";
    bool inUse = false;
    ListenSocket listening;
    // Stops at the first success, so `ipv6` tells the family of the socket that was bound.
    for (const addrinfo* info = found; info != nullptr && listening.fd < 0; info = info->ai_next) {
        listening.fd = Bound(*info, reason, inUse);
        listening.ipv6 = info->ai_family == AF_INET6;
    }
    freeaddrinfo(found);
    if (listening.fd < 0 && inUse)
        throw PortInUseError("port " + std::to_string(port) + " is in use (--port 0 picks a free one)");
    if (listening.fd < 0) throw std::runtime_error("cannot listen on " + Named(address, port) + ": " + reason);
    listening.port = PortOf(listening.fd);
    return listening;
}

}  // namespace kxcommon
