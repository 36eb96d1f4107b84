// The HTTP (or HTTPS) side: cpp-httplib's server in front of the request
// handler, with its limits (body size, read time-out, worker threads), the
// held answers of slow devices and the dropped connections of faulty ones.
#ifndef KXDEVICE_HTTPSERVER_H
#define KXDEVICE_HTTPSERVER_H

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace kxdevice {

class RequestHandler;
class RequestLog;

struct ServerSettings {
    std::string address = "127.0.0.1";
    int port = 0;  // 0: a free port
    std::string tlsCert;  // both set: HTTPS
    std::string tlsKey;
    std::size_t maxBody = 1 << 20;
    int readTimeoutMs = 5000;
    int threads = 8;
};

class HttpServer {
public:
    // Throws std::runtime_error when the certificate or key cannot be used.
    HttpServer(const ServerSettings& settings, RequestHandler& handler, RequestLog& log);
    ~HttpServer();

    // Binds the listening socket and returns its port. Throws
    // std::runtime_error when the address cannot be bound.
    int Bind();
    // Serves until Stop; returns false when serving failed.
    bool Run();
    // Ends Run and every held answer; callable from any thread.
    void Stop();

private:
    void Serve(const httplib::Request& request, httplib::Response& response);
    // Waits `ms`, or less when the server stops.
    void Hold(int ms);

    ServerSettings m_settings;
    RequestHandler& m_handler;
    RequestLog& m_log;
    std::unique_ptr<httplib::Server> m_server;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
};

}  // namespace kxdevice

#endif
