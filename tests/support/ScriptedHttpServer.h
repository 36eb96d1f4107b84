// A device on 127.0.0.1 for tests of network logins: answers POST /jsonrpc
// the way a test scripts it, per method of the request, with delays, cut
// connections, short bodies, bytes trickled out, error replies and
// statuses, and optionally asks for HTTP Digest credentials.
#ifndef TESTS_SUPPORT_SCRIPTEDHTTPSERVER_H
#define TESTS_SUPPORT_SCRIPTEDHTTPSERVER_H

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace testsupport {

// How the server answers one request.
struct ScriptedReply {
    enum class Shape {
        Whole,          // the body with its Content-Length
        Trickle,        // the body one byte every trickleMs
        ShortOfLength,  // a Content-Length 100 bytes past the body, then the connection closes
        CutMidChunks,   // chunked, half the body, then the connection closes
    };
    int status = 200;
    std::string body;
    bool echo = false;  // the body is the request's body
    int delayMs = 0;    // waited before the headers go out
    Shape shape = Shape::Whole;
    int trickleMs = 50;
    // Held until this many requests are in the server at once (for at most
    // 5 s): shows that calls overlap.
    int waitForPeers = 0;
    bool closeConnection = false;  // "Connection: close": the server closes the connection after it
};

// One request as the server received it.
struct ReceivedRequest {
    std::string path;
    std::string method;  // "method" of the JSON body, "" when there is none
    std::string body;
    std::string contentType;
    std::string requestTimeout;  // X-Request-Timeout
    std::string authorization;
    std::string connection;  // the client's address and port: one text per connection
};

class ScriptedHttpServer {
public:
    // Every wait in the server ends when it stops.
    ScriptedHttpServer();
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    // Listens on 127.0.0.1 on a free port. Returns false when it cannot.
    // A connection stays open between requests for up to a second, for any
    // number of requests.
    bool Start();
    // Stops listening, wakes every waiting reply and joins the server's
    // threads. Safe to call twice.
    void Stop();
    int Port() const { return m_port; }

    // The next `count` requests of `method` get `reply` (count < 0: every
    // request until the script is replaced). Unscripted requests get a
    // support reply saying "supported": true for system.listMethod and
    // their own body otherwise.
    void Script(const std::string& method, const ScriptedReply& reply, int count = 1);
    // Requests without a valid digest answer for user/password get a 401
    // challenge (realm "kxdevice", qop auth, SHA-256 offered before MD5).
    void RequireDigest(const std::string& user, const std::string& password);

    std::vector<ReceivedRequest> Requests() const;
    // Most requests the server held at once.
    int MaxInFlight() const;

private:
    struct Scripted {
        ScriptedReply reply;
        int count = 0;
    };
    void Handle(const httplib::Request& request, httplib::Response& response);
    bool Authorized(const httplib::Request& request);
    void Challenge(httplib::Response& response);
    ScriptedReply ReplyFor(const ReceivedRequest& received);
    void Shape(const ScriptedReply& reply, const std::string& body, httplib::Response& response);
    // Sleeps up to `ms`; false when the server stopped meanwhile.
    bool Wait(int ms);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_stopping = false;
    std::map<std::string, Scripted> m_scripts;
    std::vector<ReceivedRequest> m_requests;
    std::string m_user;
    std::string m_password;
    std::set<std::string> m_nonces;
    int m_nextNonce = 0;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
    int m_peersArrived = 0;  // requests that came to wait for their peers
};

}  // namespace testsupport

#endif
