// Raw loopback clients for the tests of the servers: a connection from a
// chosen loopback address (127.0.0.x, or ::1), one reply read off it, and a
// crowd of peers that never finish a request, sending its headers a byte at
// a time or nothing at all.
#ifndef TESTS_SUPPORT_LOOPBACKPEERS_H
#define TESTS_SUPPORT_LOOPBACKPEERS_H

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

// A connected socket to `address`:`port` from `source` (port chosen by the
// system; "" for any), or -1.
int ConnectFrom(const std::string& source, const std::string& address, int port);

struct PeerReply {
    int status = 0;  // 0 when no status line came
    std::string head;
    std::string body;
    bool closed = false;  // the server closed the connection
};

// Reads one reply (its headers and Content-Length bytes of body) within
// `timeoutMs`; the socket stays open.
PeerReply ReadReply(int fd, int timeoutMs);
// Sends `request` whole and reads its reply; false when the send failed.
bool Exchange(int fd, const std::string& request, PeerReply& reply, int timeoutMs = 5000);

class SlowPeers {
public:
    // `count` connections from `source` to 127.0.0.1:`port`; with `trickle`
    // each sends a request's start and then one byte of an endless header
    // every 100 ms (for a minute at most), else nothing.
    SlowPeers(const std::string& source, int port, int count, bool trickle);
    ~SlowPeers();  // stops sending and closes what is open
    SlowPeers(const SlowPeers&) = delete;
    SlowPeers& operator=(const SlowPeers&) = delete;

    int Connected() const;
    // How many the server has closed by now.
    int ClosedByServer() const;

private:
    void Trickle();

    std::vector<int> m_fds;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The resident memory of this process in bytes, from /proc/self/status.
long ResidentBytes();

}  // namespace testsupport

#endif
