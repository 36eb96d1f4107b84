#include "serve/WebServer.h"

#include <httplib.h>

#include "DisplayText.h"
#include "Errors.h"
#include "serve/PageAssets.h"
#include "serve/WebApi.h"
#include "serve/WebSecurity.h"

namespace kxconfig {

namespace {

// Only this server's own script and style run in the page; it may only
// talk back to this server and be shown in no frame.
const char* const kContentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

void SetJson(httplib::Response& response, int status, const Json::Value& body) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    response.status = status;
    response.set_content(Json::writeString(builder, ReadableJson(body)), "application/json; charset=utf-8");
}

void SetRefusal(httplib::Response& response, int status, const std::string& message) {
    Json::Value body;
    body["error"] = message;
    SetJson(response, status, body);
}

std::string WithToken(std::string html, const std::string& token) {
    const std::string mark = "{{TOKEN}}";
    const std::size_t at = html.find(mark);
    if (at != std::string::npos) html.replace(at, mark.size(), token);
    return html;
}

}  // namespace

WebServer::WebServer(WebApi& api) : m_api(api), m_server(std::make_unique<httplib::Server>()) {
    m_server->set_payload_max_length(64 * 1024);
    // What httplib refuses before any handler runs (a body too large, a POST
    // without a length) gets a reason in words too.
    const httplib::Server::HandlerWithResponse explain = [](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        SetRefusal(response, response.status,
                   "the server could not take the request (HTTP " + std::to_string(response.status) + ")");
        return httplib::Server::HandlerResponse::Handled;
    };
    m_server->set_error_handler(explain);
    const auto serve = [this](const httplib::Request& request, httplib::Response& response) {
        Serve(request, response);
    };
    const std::string any = ".*";
    m_server->Get(any, serve);
    m_server->Post(any, serve);
    m_server->Put(any, serve);
    m_server->Patch(any, serve);
    m_server->Delete(any, serve);
    m_server->Options(any, serve);
}

WebServer::~WebServer() = default;

int WebServer::Bind(const std::string& address, int port) {
    const int bound = port == 0 ? m_server->bind_to_any_port(address) : (m_server->bind_to_port(address, port) ? port : -1);
    if (bound <= 0) {
        throw UsageError("cannot listen on " + address + (port == 0 ? "" : ":" + std::to_string(port)));
    }
    m_security = std::make_unique<WebSecurity>(address, bound, NewToken());
    return bound;
}

bool WebServer::Run() { return m_server->listen_after_bind(); }

void WebServer::Stop() { m_server->stop(); }

bool WebServer::Running() const { return m_server->is_running(); }

std::string WebServer::Token() const { return m_security ? m_security->Token() : ""; }

void WebServer::Serve(const httplib::Request& request, httplib::Response& response) {
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Content-Type-Options", "nosniff");
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("Content-Security-Policy", kContentPolicy);
    const RequestOrigin origin{request.method, request.get_header_value("Host"), request.get_header_value("Origin"),
                               request.get_header_value(kTokenHeader)};
    const std::string refusal = m_security->Refusal(origin);
    if (!refusal.empty()) return SetRefusal(response, 403, refusal);
    const std::string api = "/api/";
    if (request.path.compare(0, api.size(), api) == 0) {
        const ApiReply reply = m_api.Handle(request.method, request.path.substr(api.size()), request.body);
        return SetJson(response, reply.status, reply.body);
    }
    ServePage(request, response);
}

void WebServer::ServePage(const httplib::Request& request, httplib::Response& response) {
    if (!IsReadOnlyMethod(request.method)) {
        return SetRefusal(response, 405, request.method + " is not accepted on " + request.path);
    }
    if (request.path == "/" || request.path == "/index.html") {
        return response.set_content(WithToken(PageHtml(), m_security->Token()), "text/html; charset=utf-8");
    }
    if (request.path == "/page.css") return response.set_content(PageCss(), "text/css; charset=utf-8");
    if (request.path == "/page.js") return response.set_content(PageScript(), "text/javascript; charset=utf-8");
    SetRefusal(response, 404, "no such page: " + request.path);
}

}  // namespace kxconfig
