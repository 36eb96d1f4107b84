// The listening socket of a server: bound, listening with a deep backlog,
// non-blocking, on an IPv4 or IPv6 address.
#ifndef KXCOMMON_LISTENSOCKET_H
#define KXCOMMON_LISTENSOCKET_H

#include <string>

namespace kxcommon {

struct ListenSocket {
    int fd = -1;
    int port = 0;
    bool ipv6 = false;
};

// Throws std::runtime_error ("cannot listen on ADDRESS[:PORT]: reason").
ListenSocket OpenListenSocket(const std::string& address, int port);

}  // namespace kxcommon

#endif
