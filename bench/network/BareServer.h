// The floor of an HTTP server on this machine: libmicrohttpd on
// 127.0.0.1 (a free port) answering every request with one fixed body, no
// authentication and no other work. Its epoll loop runs on a pool of
// `threads`, as many as kxdevice's workers, for a like-for-like figure.
#ifndef BENCH_NETWORK_BARESERVER_H
#define BENCH_NETWORK_BARESERVER_H

#include <string>

struct MHD_Daemon;
struct MHD_Response;

namespace netbench {

class BareServer {
public:
    BareServer(const std::string& body, int threads);
    ~BareServer();
    BareServer(const BareServer&) = delete;
    BareServer& operator=(const BareServer&) = delete;

    int Port() const { return m_port; }

private:
    std::string m_body;
    MHD_Response* m_response = nullptr;
    MHD_Daemon* m_daemon = nullptr;
    int m_port = 0;
};

}  // namespace netbench

#endif
