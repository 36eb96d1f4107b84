// The listening socket of a server: bound, listening with a deep backlog,
// non-blocking, on an IPv4 or IPv6 address.
#ifndef KXCOMMON_LISTENSOCKET_H
#define KXCOMMON_LISTENSOCKET_H

#include <stdexcept>
#include <string>

namespace kxcommon {

struct ListenSocket {
    int fd = -1;
    int port = 0;
    bool ipv6 = false;
};

// A port that another socket listens on already: a usage error, since the
// caller named it.
struct PortInUseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Throws PortInUseError ("port PORT is in use (--port 0 picks a free one)")
// when the port is taken, else std::runtime_error ("cannot listen on
// ADDRESS[:PORT]: reason"). SO_REUSEADDR lets a restart take its port back
// from connections still closing, but never from another listener.
ListenSocket OpenListenSocket(const std::string& address, int port);

}  // namespace kxcommon

#endif
