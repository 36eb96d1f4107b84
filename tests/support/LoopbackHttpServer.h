// Starting a test's cpp-httplib server on 127.0.0.1 on a free port.
#ifndef TESTS_SUPPORT_LOOPBACKHTTPSERVER_H
#define TESTS_SUPPORT_LOOPBACKHTTPSERVER_H

#include <thread>

namespace httplib {
class Server;
}  // namespace httplib

namespace testsupport {

// Binds `server`, runs it on `thread` and waits until it runs (stop() ends
// nothing before). Returns the port, or 0 when it could not start.
int ListenOnLoopback(httplib::Server& server, std::thread& thread);

}  // namespace testsupport

#endif
