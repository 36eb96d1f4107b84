// A device on 127.0.0.1 that answers support queries as a device does and
// every other JSON call without end: header lines that never stop, one header
// line that never ends, or a body that never stops. It counts what it sent,
// so a test can show that the client gave up long before the end. Bounded:
// it stops sending after kMaxBytes or 20 s, and when it stops.
#ifndef TESTS_SUPPORT_HOSTILEHTTPSERVER_H
#define TESTS_SUPPORT_HOSTILEHTTPSERVER_H

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace testsupport {

class HostileHttpServer {
public:
    enum class Flood {
        HeaderLines,  // "X-Filler-N: ..." lines, never the blank line
        HeaderLine,   // one header line that never ends
        Body,         // a chunked body that never ends
        LongBody,     // a body with a Content-Length of kMaxBytes
    };
    static const std::size_t kMaxBytes = 256u << 20;

    // floodSupport: support queries get the flood too (a login's own check).
    explicit HostileHttpServer(Flood flood, bool floodSupport = false);
    ~HostileHttpServer();  // Stop
    HostileHttpServer(const HostileHttpServer&) = delete;
    HostileHttpServer& operator=(const HostileHttpServer&) = delete;

    // Listens on a free port; false when it cannot.
    bool Start();
    // Closes every connection and joins the server's thread.
    void Stop();
    int Port() const { return m_port; }
    // Bytes of flood written to the client so far, over every request.
    std::size_t FloodBytes() const { return m_floodBytes; }
    // Requests that got the flood.
    int Floods() const { return m_floods; }

private:
    void Serve();
    void ServeConnection(int fd);
    void FloodOut(int fd);

    const Flood m_flood;
    const bool m_floodSupport;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::size_t> m_floodBytes{0};
    std::atomic<int> m_floods{0};
    std::thread m_thread;
};

}  // namespace testsupport

#endif
