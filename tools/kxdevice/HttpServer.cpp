#include "HttpServer.h"

#include <chrono>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <dirent.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include "RequestHandler.h"
#include "RequestLog.h"

namespace kxdevice {

namespace {

HttpRequest FromHttplib(const httplib::Request& in) {
    HttpRequest out;
    out.method = in.method;
    out.target = in.target;
    out.path = in.path;
    out.body = in.body;
    out.remoteAddr = in.remote_addr;
    for (const auto& header : in.headers) out.headers.emplace_back(header.first, header.second);
    return out;
}

bool SameEndpoint(const sockaddr_storage& address, const std::string& host, int port) {
    char text[NI_MAXHOST] = {0};
    char service[NI_MAXSERV] = {0};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), sizeof(address), text, sizeof(text), service,
                    sizeof(service), NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return false;
    return host == text && std::to_string(port) == service;
}

// httplib gives a handler no way to end a connection without an answer, so
// the connection's socket is found by its two ends and shut down; httplib
// then fails to write and closes it. The descriptor itself stays httplib's.
bool ShutDownConnection(const httplib::Request& request) {
    DIR* fds = opendir("/proc/self/fd");
    if (fds == nullptr) return false;
    bool found = false;
    while (dirent* entry = readdir(fds)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == dirfd(fds)) continue;
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localLength = sizeof(local);
        socklen_t peerLength = sizeof(peer);
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0)
            continue;
        if (SameEndpoint(peer, request.remote_addr, request.remote_port) &&
            SameEndpoint(local, request.local_addr, request.local_port)) {
            found = shutdown(fd, SHUT_RDWR) == 0;
            break;
        }
    }
    closedir(fds);
    return found;
}

void Deliver(const HttpResponse& out, const httplib::Request& request, httplib::Response& response) {
    response.status = out.status;
    for (const auto& header : out.headers) response.headers.emplace(header.first, header.second);
    if (out.delivery == Delivery::Drop && ShutDownConnection(request)) return;
    if (out.delivery == Delivery::Send) {
        response.set_content(out.body, out.contentType.c_str());
        return;
    }
    // Announces the whole body, sends its first half, then fails the
    // provider, which makes httplib close the connection.
    auto body = std::make_shared<std::string>(out.body);
    response.set_content_provider(
        body->size(), out.contentType.c_str(),
        [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            const std::size_t half = body->size() / 2;
            if (offset < half) sink.write(body->data() + offset, half - offset);
            return false;
        });
}

}  // namespace

HttpServer::HttpServer(const ServerSettings& settings, RequestHandler& handler, RequestLog& log)
    : m_settings(settings), m_handler(handler), m_log(log) {
    if (!settings.tlsCert.empty()) {
        auto secure = std::make_unique<httplib::SSLServer>(settings.tlsCert.c_str(), settings.tlsKey.c_str());
        if (!secure->is_valid()) throw std::runtime_error("cannot use the TLS certificate or key");
        m_server = std::move(secure);
    } else {
        m_server = std::make_unique<httplib::Server>();
    }
    const int threads = settings.threads;
    m_server->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    m_server->set_payload_max_length(settings.maxBody);
    const auto readTimeout = std::chrono::milliseconds(settings.readTimeoutMs);
    m_server->set_read_timeout(readTimeout);
    m_server->set_keep_alive_timeout(std::max<time_t>(1, settings.readTimeoutMs / 1000));
    const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response);
    };
    // A body over the limit is refused by httplib before any handler runs;
    // it gets its log line here.
    m_server->set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        if (response.status != 413) return;
        HttpResponse refused;
        refused.status = 413;
        m_log.Line(FromHttplib(request), refused, 0);
    });
    const std::string any = ".*";
    m_server->Get(any, serve);
    m_server->Post(any, serve);
    m_server->Put(any, serve);
    m_server->Patch(any, serve);
    m_server->Delete(any, serve);
    m_server->Options(any, serve);
}

HttpServer::~HttpServer() = default;

int HttpServer::Bind() {
    if (m_settings.port == 0) {
        const int port = m_server->bind_to_any_port(m_settings.address);
        if (port < 0) throw std::runtime_error("cannot listen on " + m_settings.address);
        return port;
    }
    if (!m_server->bind_to_port(m_settings.address, m_settings.port))
        throw std::runtime_error("cannot listen on " + m_settings.address + ":" + std::to_string(m_settings.port));
    return m_settings.port;
}

bool HttpServer::Run() { return m_server->listen_after_bind(); }

void HttpServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_server->stop();
}

void HttpServer::Hold(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

void HttpServer::Serve(const httplib::Request& request, httplib::Response& response) {
    const auto start = std::chrono::steady_clock::now();
    const HttpRequest in = FromHttplib(request);
    const HttpResponse out = m_handler.Handle(in);
    if (out.holdMs > 0) Hold(out.holdMs);
    Deliver(out, request, response);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    m_log.Line(in, out, static_cast<long>(elapsed.count()));
}

}  // namespace kxdevice
