// Splits the bytes a server sends on one connection into HTTP/1.1
// responses, however they are cut into reads: each response's status, its
// head and (when asked) its body. Bodies are framed by Content-Length,
// chunked transfer coding or the end of the connection.
#ifndef BENCH_NETWORK_HTTPRESPONSESTREAM_H
#define BENCH_NETWORK_HTTPRESPONSESTREAM_H

#include <cstddef>
#include <string>
#include <vector>

namespace netbench {

struct HttpResponse {
    int status = 0;
    std::string head;     // the status line and headers, up to the blank line
    std::string body;     // filled only when the stream keeps bodies
    bool closes = false;  // "Connection: close", or framed by the end of the connection
};

class HttpResponseStream {
public:
    explicit HttpResponseStream(bool keepBodies = false) : m_keepBodies(keepBodies) {}

    // Takes the next bytes of the connection; false when they are not HTTP.
    bool Feed(const char* data, std::size_t size);
    // The connection ended: a body that runs to the end is complete now.
    void End();

    // The responses completed since the last call, oldest first.
    std::vector<HttpResponse> Take();
    // Bytes of a response that has begun and not ended.
    bool InResponse() const { return m_state != State::Head || !m_buffer.empty(); }

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer, UntilClose };

    bool Step();  // one step of parsing; false when it needs more bytes
    bool StartResponse(std::size_t headEnd);
    void TakeBody(std::size_t count);
    void Complete();

    bool m_keepBodies;
    bool m_broken = false;
    State m_state = State::Head;
    std::string m_buffer;
    std::size_t m_left = 0;  // body or chunk bytes still to come
    HttpResponse m_current;
    std::vector<HttpResponse> m_done;
};

// The value of header `name` in `head` (case-insensitive name), "" when absent.
std::string HeaderValue(const std::string& head, const std::string& name);

}  // namespace netbench

#endif
