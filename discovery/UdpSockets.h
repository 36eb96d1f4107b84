// The UDP side of discovery: this machine's interfaces that take
// multicast, and a datagram socket that sends to a group or a peer on a
// chosen interface and tells, for each datagram it reads, where it came
// from and on which interface. POSIX only.
#ifndef DISCOVERY_UDPSOCKETS_H
#define DISCOVERY_UDPSOCKETS_H

#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

namespace discovery {

struct NetInterface {
    std::string name;
    unsigned index = 0;
    bool loopback = false;
    std::vector<std::string> ipv4;  // its addresses, as text
    std::vector<std::string> ipv6;  // link-local ones last
};

// The interfaces that are up and take multicast, and the loopback one.
std::vector<NetInterface> Interfaces();

// A socket address and its length.
struct Peer {
    sockaddr_storage address{};
    socklen_t length = 0;

    int Family() const { return address.ss_family; }
    // "198.18.0.11" or "fe80::1", without the port.
    std::string Host() const;
    int Port() const;
};

// HOST (a name or an address) at `port`. False with the reason when it
// does not resolve.
bool ResolvePeer(const std::string& host, int port, Peer& peer, std::string& reason);
// The discovery group of `family` on the interface `index` (IPv6's is
// link-local and needs it).
Peer GroupPeer(int family, unsigned index);

struct Datagram {
    std::string text;
    Peer from;
    unsigned interfaceIndex = 0;  // where it came in
    std::string destination;      // the address it was sent to: ours, or a group
};

class UdpSocket {
public:
    // Throws std::runtime_error when the socket cannot be made.
    explicit UdpSocket(int family);
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    int Fd() const { return m_fd; }
    int Family() const { return m_family; }
    // Binds to `address` ("" for any) and `port` (0 for a free one), shared
    // with other programs' discovery sockets. Returns the port, or -1 with
    // the reason.
    int Bind(const std::string& address, int port, std::string& reason);
    // Joins the discovery group on the interface. False with the reason.
    bool Join(const NetInterface& interface, std::string& reason);
    // Sends `text` to `to`, a group through the interface `index` (0: the
    // system's choice). False with the reason.
    bool Send(const std::string& text, const Peer& to, unsigned index, std::string& reason);
    // Reads one waiting datagram of at most `maxBytes` (a longer one is read
    // and dropped). False when none is waiting.
    bool Receive(Datagram& datagram, std::size_t maxBytes);

private:
    int m_fd = -1;
    int m_family;
    std::vector<char> m_buffer;
};

// Waits up to `timeoutMs` for one of `fds` to be readable; false when the
// time ran out (or the wait failed).
bool WaitReadable(const std::vector<int>& fds, int timeoutMs);

}  // namespace discovery

#endif
