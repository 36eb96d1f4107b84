// The network side of both tools' HTTP servers: the listening socket, the
// worker threads, the limits on what a request and a peer may take, TLS,
// and stopping. A tool gives it one function that answers every request,
// and keeps its routes and policies to itself. No type of the HTTP library
// underneath shows here, so that the library can change without the tools
// noticing.
#ifndef KXCOMMON_HTTPSERVERSHELL_H
#define KXCOMMON_HTTPSERVERSHELL_H

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kxcommon {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct ShellRequest {
    std::string method;  // "POST", "GET", ...
    std::string target;  // as sent, query included
    std::string path;    // the target without its query
    HttpHeaders headers;
    std::string body;
    std::string remoteAddr;  // the peer's numeric address

    // The first value of a header, names compared without case; "" when absent.
    std::string Header(const std::string& name) const;
};

// How a reply leaves; all but Whole serve to act out a faulty peer.
enum class ReplyEnding {
    Whole,       // status, headers and body
    CutHalfway,  // the whole body announced, half of it sent, then the connection closed
    NoAnswer,    // the connection closed without an answer
};

struct ShellReply {
    int status = 200;
    HttpHeaders headers;
    std::string contentType = "text/plain";
    std::string body;
    ReplyEnding ending = ReplyEnding::Whole;
    // Delivered this long after the answer, or sooner when the server stops;
    // the wait holds no worker thread.
    int holdMs = 0;
};

struct ShellSettings {
    std::string address = "127.0.0.1";  // IPv4 or IPv6
    int port = 0;                       // 0: a free port
    std::string tlsCert;                // PEM files; both set: HTTPS
    std::string tlsKey;
    std::size_t maxBody = 1 << 20;          // a larger body is refused with 413 as soon as it shows
    std::size_t maxHeaderBytes = 16 << 10;  // request line and headers; more is refused with 431
    // From a connection's start, or the end of its last reply, until the
    // whole next request has come; a connection that takes longer is closed.
    int readTimeoutMs = 5000;
    int threads = 8;  // requests answered at once
    // The Answer function never waits (a reply to be held back says so with
    // holdMs): requests are answered on the `threads` threads that read
    // them, without a hand-off to a worker and back, which halves the work
    // of a short request. Off, a worker answers while its connection waits.
    bool answersAtOnce = false;
    // Connections over either limit are answered 503 with Retry-After; past
    // twice the limit they are closed on arrival.
    int maxConnections = 512;
    int maxConnectionsPerPeer = 128;  // from one peer address
};

class HttpServerShell {
public:
    using Answer = std::function<ShellReply(const ShellRequest&)>;
    // Sees a request that the shell refused before asking Answer (413 for a
    // body over the limit, 503 for a connection over the limits) with the
    // reply that will go, which it may give a body. Requests that cannot be
    // read at all (400, 431) are refused without it.
    using Refused = std::function<void(const ShellRequest&, ShellReply&)>;

    // Throws std::runtime_error when the certificate or key cannot be used.
    HttpServerShell(const ShellSettings& settings, Answer answer, Refused refused);
    ~HttpServerShell();
    HttpServerShell(const HttpServerShell&) = delete;
    HttpServerShell& operator=(const HttpServerShell&) = delete;

    // Binds the listening socket and returns its port; connections wait in
    // its backlog until Run. Throws std::runtime_error ("cannot listen on
    // ADDRESS[:PORT]") when the address cannot be bound.
    int Bind();
    // Serves until Stop; returns false when serving failed.
    bool Run();
    // Ends Run and every Pause; callable from any thread.
    void Stop();
    // True while Run serves.
    bool Running() const;

    // Waits `ms`, or less when the server stops: an answer held back on
    // purpose does not hold up the end. It keeps its worker thread busy;
    // ShellReply::holdMs does not.
    void Pause(int ms);

private:
    class Library;

    ShellSettings m_settings;
    Answer m_answer;
    Refused m_refused;
    std::unique_ptr<Library> m_library;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
};

}  // namespace kxcommon

#endif
