// HttpServerShell over cpp-httplib.
#include "common/HttpServerShell.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>

#include <dirent.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

namespace kxcommon {

namespace {

// Set on a reply of an error status that Answer gave, so that the error
// handler, which httplib runs for every such reply, can tell it from one of
// httplib's own refusals; the handler takes it off before anything is sent.
const char* const kAnsweredMark = "X-Kxcommon-Answered";

bool SameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

ShellRequest FromLibrary(const httplib::Request& in) {
    ShellRequest out;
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

void Deliver(const ShellReply& reply, const httplib::Request& request, httplib::Response& response) {
    response.status = reply.status;
    for (const auto& header : reply.headers) response.headers.emplace(header.first, header.second);
    if (reply.status >= 400) response.set_header(kAnsweredMark, "1");
    if (reply.ending == ReplyEnding::NoAnswer && ShutDownConnection(request)) return;
    if (reply.ending == ReplyEnding::Whole) {
        response.set_content(reply.body, reply.contentType.c_str());
        return;
    }
    // Announces the whole body, sends its first half, then fails the
    // provider, which makes httplib close the connection; a connection that
    // could not be shut down ends so too.
    auto body = std::make_shared<std::string>(reply.body);
    response.set_content_provider(body->size(), reply.contentType.c_str(),
                                  [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      const std::size_t half = body->size() / 2;
                                      if (offset < half) sink.write(body->data() + offset, half - offset);
                                      return false;
                                  });
}

// What the tool adds to one of httplib's own refusals.
httplib::Server::HandlerResponse Explain(const HttpServerShell::Refused& refused, const httplib::Request& request,
                                         httplib::Response& response) {
    if (response.has_header(kAnsweredMark)) {
        response.headers.erase(kAnsweredMark);
        return httplib::Server::HandlerResponse::Unhandled;
    }
    ShellReply reply;
    reply.status = response.status;
    refused(FromLibrary(request), reply);
    if (reply.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    for (const auto& header : reply.headers) response.headers.emplace(header.first, header.second);
    response.set_content(reply.body, reply.contentType.c_str());
    return httplib::Server::HandlerResponse::Handled;
}

std::unique_ptr<httplib::Server> MakeServer(const ShellSettings& settings) {
    if (settings.tlsCert.empty()) return std::make_unique<httplib::Server>();
    auto secure = std::make_unique<httplib::SSLServer>(settings.tlsCert.c_str(), settings.tlsKey.c_str());
    if (!secure->is_valid()) throw std::runtime_error("cannot use the TLS certificate or key");
    return secure;
}

}  // namespace

std::string ShellRequest::Header(const std::string& name) const {
    for (const auto& header : headers) {
        if (SameName(header.first, name)) return header.second;
    }
    return "";
}

class HttpServerShell::Library {
public:
    explicit Library(const ShellSettings& settings) : server(MakeServer(settings)) {}
    std::unique_ptr<httplib::Server> server;
};

HttpServerShell::HttpServerShell(const ShellSettings& settings, Answer answer, Refused refused)
    : m_settings(settings), m_library(std::make_unique<Library>(settings)) {
    // A peer that goes away mid-answer fails the write (over TLS too)
    // instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    httplib::Server& server = *m_library->server;
    const int threads = settings.threads;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    server.set_payload_max_length(settings.maxBody);
    server.set_read_timeout(std::chrono::milliseconds(settings.readTimeoutMs));
    server.set_keep_alive_timeout(std::max<time_t>(1, settings.readTimeoutMs / 1000));
    const httplib::Server::HandlerWithResponse explain = [refused](const httplib::Request& request,
                                                                   httplib::Response& response) {
        return Explain(refused, request, response);
    };
    server.set_error_handler(explain);
    const auto serve = [answer](const httplib::Request& request, httplib::Response& response) {
        Deliver(answer(FromLibrary(request)), request, response);
    };
    const std::string any = ".*";
    server.Get(any, serve);
    server.Post(any, serve);
    server.Put(any, serve);
    server.Patch(any, serve);
    server.Delete(any, serve);
    server.Options(any, serve);
}

HttpServerShell::~HttpServerShell() = default;

int HttpServerShell::Bind() {
    httplib::Server& server = *m_library->server;
    const std::string& address = m_settings.address;
    if (m_settings.port == 0) {
        const int port = server.bind_to_any_port(address);
        if (port <= 0) throw std::runtime_error("cannot listen on " + address);
        return port;
    }
    if (!server.bind_to_port(address, m_settings.port))
        throw std::runtime_error("cannot listen on " + address + ":" + std::to_string(m_settings.port));
    return m_settings.port;
}

bool HttpServerShell::Run() { return m_library->server->listen_after_bind(); }

void HttpServerShell::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
    m_library->server->stop();
}

bool HttpServerShell::Running() const { return m_library->server->is_running(); }

void HttpServerShell::Pause(int ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_stopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

}  // namespace kxcommon
