#include "LoopbackHttpServer.h"

#include <httplib.h>

#include <chrono>

namespace testsupport {

int ListenOnLoopback(httplib::Server& server, std::thread& thread) {
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return 0;
    thread = std::thread([&server] { server.listen_after_bind(); });
    for (int i = 0; i < 5000 && !server.is_running(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return server.is_running() ? port : 0;
}

}  // namespace testsupport
