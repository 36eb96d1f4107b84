#include "discovery/UdpSockets.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "discovery/Wsd.h"

namespace discovery {

namespace {

std::string SystemReason() { return std::strerror(errno); }

std::string AddressText(const sockaddr* address) {
    char text[INET6_ADDRSTRLEN] = "";
    if (address->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    }
    return text;
}

NetInterface& Entry(std::vector<NetInterface>& found, const ifaddrs* address) {
    for (NetInterface& known : found) {
        if (known.name == address->ifa_name) return known;
    }
    NetInterface added;
    added.name = address->ifa_name;
    added.index = if_nametoindex(address->ifa_name);
    added.loopback = (address->ifa_flags & IFF_LOOPBACK) != 0;
    found.push_back(added);
    return found.back();
}

bool LinkLocal(const std::string& address) { return address.compare(0, 4, "fe80") == 0; }

}  // namespace

std::vector<NetInterface> Interfaces() {
    std::vector<NetInterface> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (const ifaddrs* address = list; address != nullptr; address = address->ifa_next) {
        const unsigned flags = address->ifa_flags;
        if ((flags & IFF_UP) == 0 || address->ifa_addr == nullptr) continue;
        if ((flags & IFF_MULTICAST) == 0 && (flags & IFF_LOOPBACK) == 0) continue;
        const int family = address->ifa_addr->sa_family;
        if (family != AF_INET && family != AF_INET6) continue;
        NetInterface& entry = Entry(found, address);
        (family == AF_INET ? entry.ipv4 : entry.ipv6).push_back(AddressText(address->ifa_addr));
    }
    freeifaddrs(list);
    for (NetInterface& entry : found) {
        std::stable_partition(entry.ipv6.begin(), entry.ipv6.end(), [](const std::string& a) { return !LinkLocal(a); });
    }
    return found;
}

std::string Peer::Host() const { return AddressText(reinterpret_cast<const sockaddr*>(&address)); }

int Peer::Port() const {
    if (Family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (Family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

bool ResolvePeer(const std::string& host, int port, Peer& peer, std::string& reason) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const int code = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (code != 0 || found == nullptr) {
        reason = "cannot resolve " + host + ": " + gai_strerror(code);
        return false;
    }
    std::memcpy(&peer.address, found->ai_addr, found->ai_addrlen);
    peer.length = found->ai_addrlen;
    freeaddrinfo(found);
    return true;
}

Peer GroupPeer(int family, unsigned index) {
    Peer peer;
    if (family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&peer.address);
        in->sin_family = AF_INET;
        in->sin_port = htons(kPort);
        inet_pton(AF_INET, kGroup4, &in->sin_addr);
        peer.length = sizeof(sockaddr_in);
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&peer.address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(kPort);
        inet_pton(AF_INET6, kGroup6, &in6->sin6_addr);
        in6->sin6_scope_id = index;
        peer.length = sizeof(sockaddr_in6);
    }
    return peer;
}

UdpSocket::UdpSocket(int family) : m_family(family), m_buffer(65536) {
    m_fd = socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) throw std::runtime_error("cannot open a UDP socket: " + SystemReason());
    const int on = 1;
    if (family == AF_INET) {
        setsockopt(m_fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    } else {
        setsockopt(m_fd, IPPROTO_IPV6, IPV6_RECVPKTINFO, &on, sizeof on);
        setsockopt(m_fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    }
}

UdpSocket::~UdpSocket() {
    if (m_fd >= 0) close(m_fd);
}

int UdpSocket::Bind(const std::string& address, int port, std::string& reason) {
    const int on = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    Peer local;
    if (m_family == AF_INET) {
        auto* in = reinterpret_cast<sockaddr_in*>(&local.address);
        in->sin_family = AF_INET;
        in->sin_port = htons(static_cast<uint16_t>(port));
        in->sin_addr.s_addr = htonl(INADDR_ANY);
        if (!address.empty() && inet_pton(AF_INET, address.c_str(), &in->sin_addr) != 1) {
            reason = "not an IPv4 address: " + address;
            return -1;
        }
        local.length = sizeof(sockaddr_in);
    } else {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&local.address);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(static_cast<uint16_t>(port));
        in6->sin6_addr = in6addr_any;
        if (!address.empty() && inet_pton(AF_INET6, address.c_str(), &in6->sin6_addr) != 1) {
            reason = "not an IPv6 address: " + address;
            return -1;
        }
        local.length = sizeof(sockaddr_in6);
    }
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&local.address), local.length) != 0) {
        reason = "cannot bind UDP port " + std::to_string(port) + ": " + SystemReason();
        return -1;
    }
    Peer bound;
    bound.length = sizeof bound.address;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&bound.address), &bound.length);
    return bound.Port();
}

bool UdpSocket::Join(const NetInterface& interface, std::string& reason) {
    int result = 0;
    if (m_family == AF_INET) {
        ip_mreqn request{};
        inet_pton(AF_INET, kGroup4, &request.imr_multiaddr);
        request.imr_ifindex = static_cast<int>(interface.index);
        result = setsockopt(m_fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof request);
    } else {
        ipv6_mreq request{};
        inet_pton(AF_INET6, kGroup6, &request.ipv6mr_multiaddr);
        request.ipv6mr_interface = interface.index;
        result = setsockopt(m_fd, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request);
    }
    if (result != 0 && errno != EADDRINUSE) {
        reason = "cannot join the discovery group on " + interface.name + ": " + SystemReason();
        return false;
    }
    return true;
}

bool UdpSocket::Send(const std::string& text, const Peer& to, unsigned index, std::string& reason) {
    if (index != 0 && m_family == AF_INET) {
        ip_mreqn request{};
        request.imr_ifindex = static_cast<int>(index);
        setsockopt(m_fd, IPPROTO_IP, IP_MULTICAST_IF, &request, sizeof request);
    } else if (index != 0) {
        setsockopt(m_fd, IPPROTO_IPV6, IPV6_MULTICAST_IF, &index, sizeof index);
    }
    const ssize_t sent =
        sendto(m_fd, text.data(), text.size(), 0, reinterpret_cast<const sockaddr*>(&to.address), to.length);
    if (sent == static_cast<ssize_t>(text.size())) return true;
    reason = "cannot send to " + to.Host() + ": " + SystemReason();
    return false;
}

bool UdpSocket::Receive(Datagram& datagram, std::size_t maxBytes) {
    while (true) {
        iovec part{m_buffer.data(), m_buffer.size()};
        alignas(cmsghdr) char control[256];
        msghdr message{};
        datagram.from = Peer();
        message.msg_name = &datagram.from.address;
        message.msg_namelen = sizeof datagram.from.address;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t size = recvmsg(m_fd, &message, 0);
        if (size < 0) return false;
        datagram.from.length = message.msg_namelen;
        if ((message.msg_flags & MSG_TRUNC) != 0 || static_cast<std::size_t>(size) > maxBytes) continue;
        datagram.text.assign(m_buffer.data(), static_cast<std::size_t>(size));
        datagram.interfaceIndex = 0;
        datagram.destination.clear();
        for (cmsghdr* item = CMSG_FIRSTHDR(&message); item != nullptr; item = CMSG_NXTHDR(&message, item)) {
            char text[INET6_ADDRSTRLEN] = "";
            if (item->cmsg_level == IPPROTO_IP && item->cmsg_type == IP_PKTINFO) {
                in_pktinfo info;
                std::memcpy(&info, CMSG_DATA(item), sizeof info);
                datagram.interfaceIndex = static_cast<unsigned>(info.ipi_ifindex);
                inet_ntop(AF_INET, &info.ipi_addr, text, sizeof text);
            } else if (item->cmsg_level == IPPROTO_IPV6 && item->cmsg_type == IPV6_PKTINFO) {
                in6_pktinfo info;
                std::memcpy(&info, CMSG_DATA(item), sizeof info);
                datagram.interfaceIndex = info.ipi6_ifindex;
                inet_ntop(AF_INET6, &info.ipi6_addr, text, sizeof text);
            }
            if (text[0] != '\0') datagram.destination = text;
        }
        return true;
    }
}

bool WaitReadable(const std::vector<int>& fds, int timeoutMs) {
    std::vector<pollfd> polled;
    for (int fd : fds) polled.push_back(pollfd{fd, POLLIN, 0});
    return poll(polled.data(), polled.size(), std::max(0, timeoutMs)) > 0;
}

}  // namespace discovery
