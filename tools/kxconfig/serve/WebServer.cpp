/*
 * Puts the page and its API behind one HTTP server. Bind creates the shell, then the checks that
 * depend on the bound port; Run, Stop and Running pass through to the shell. Each request handed
 * to Serve goes through WebSecurity, then PageAccess, and only then to the API or to the embedded
 * page. Serve uses both checks without testing for null, so Bind must have succeeded before Run.
 */
#include "serve/WebServer.h"

#include <stdexcept>

#include "core/DisplayText.h"
#include "core/Errors.h"
#include "serve/PageAccess.h"
#include "serve/PageAssets.h"
#include "serve/WebApi.h"
#include "serve/WebSecurity.h"

namespace kxconfig {

namespace {

using kxcommon::ShellReply;
using kxcommon::ShellRequest;

// Only this server's own script and style run in the page; it may only
// talk back to this server and be shown in no frame.
const char* const kContentPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self'; connect-src 'self'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

// "no-store" matters for the page itself: it contains the run's token, and a copy cached from an
// earlier run would have its POSTs refused.
const kxcommon::HttpHeaders kSecurityHeaders = {
    {"Cache-Control", "no-store"}, {"X-Content-Type-Options", "nosniff"},       {"Referrer-Policy", "no-referrer"},
    {"X-Frame-Options", "DENY"},   {"Content-Security-Policy", kContentPolicy},
};

// A page and its requests are small; the limits of the shell are the page's.
kxcommon::ShellSettings PageSettings(const std::string& address, int port) {
    kxcommon::ShellSettings settings;
    settings.address = address;
    settings.port = port;
    // 65536 bytes, ample for a set request, which names one item and its value.
    settings.maxBody = 64 * 1024;
    return settings;
}

ShellReply Content(int status, const std::string& body, const std::string& contentType) {
    ShellReply reply;
    reply.status = status;
    reply.body = body;
    reply.contentType = contentType;
    return reply;
}

ShellReply JsonReply(int status, const Json::Value& body) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Content(status, Json::writeString(builder, ReadableJson(body)), "application/json; charset=utf-8");
}

ShellReply Refusal(int status, const std::string& message) {
    Json::Value body;
    body["error"] = message;
    return JsonReply(status, body);
}

// Replaces the first mark only, so the page must hold the token in a single place. The token is
// hex digits and needs no escaping in HTML.
std::string WithToken(std::string html, const std::string& token) {
    const std::string mark = "{{TOKEN}}";
    const std::size_t at = html.find(mark);
    if (at != std::string::npos) html.replace(at, mark.size(), token);
    return html;
}

// What the shell refuses before any answer (a body too large, a connection
// over the limits) gets a reason in words too.
void Explain(const ShellRequest&, ShellReply& reply) {
    // The status is read from the reply before the assignment overwrites it, so the shell's own
    // code is kept.
    reply = Refusal(reply.status, "the server could not take the request (HTTP " + std::to_string(reply.status) + ")");
}

}  // namespace

WebServer::WebServer(WebApi& api) : m_api(api) {}

WebServer::~WebServer() = default;

int WebServer::Bind(const std::string& address, int port) {
    // The handler captures this object, so the server must stay at its address for as long as the
    // shell can call it.
    m_shell = std::make_unique<kxcommon::HttpServerShell>(
        PageSettings(address, port), [this](const ShellRequest& request) { return Serve(request); }, Explain);
    int bound = 0;
    try {
        bound = m_shell->Bind();
    } catch (const std::runtime_error& error) {
        // An address or port that cannot be bound is reported as a mistake in the command's
        // options.
        throw UsageError(error.what());
    }
    // Uses the port actually bound, not the one asked for, because that is the port browsers put
    // into Host and Origin.
    m_security = std::make_unique<WebSecurity>(address, bound, NewToken());
    m_access = std::make_unique<PageAccess>(bound);
    return bound;
}

bool WebServer::Run() { return m_shell && m_shell->Run(); }

void WebServer::Stop() {
    if (m_shell) m_shell->Stop();
}

bool WebServer::Running() const { return m_shell && m_shell->Running(); }

std::string WebServer::Token() const { return m_security ? m_security->Token() : ""; }

// Empty until Bind has succeeded, so the address can be printed only after it.
std::string WebServer::Key() const { return m_access ? m_access->Key() : ""; }

ShellReply WebServer::Serve(const ShellRequest& request) {
    // The values are positional and must follow the field order of RequestOrigin: method, host,
    // origin, token.
    const RequestOrigin origin{request.method, request.Header("Host"), request.Header("Origin"),
                               request.Header(kTokenHeader)};
    ShellReply reply;
    const std::string refusal = m_security->Refusal(origin);
    const std::string api = "/api/";
    if (!refusal.empty()) {
        reply = Refusal(403, refusal);
    } else if (!m_access->Admit(request, reply)) {
        // reply is the key's exchange or the refusal of a request without the cookie
    } else if (request.path.compare(0, api.size(), api) == 0) {
        // "/api/items/BitRate" is passed on as "items/BitRate".
        const ApiReply answer = m_api.Handle(request.method, request.path.substr(api.size()), request.body);
        reply = JsonReply(answer.status, answer.body);
    } else {
        reply = ServePage(request);
    }
    // Added after all branches, so refusals and API answers carry the same headers as the page.
    reply.headers.insert(reply.headers.end(), kSecurityHeaders.begin(), kSecurityHeaders.end());
    return reply;
}

ShellReply WebServer::ServePage(const ShellRequest& request) {
    if (!IsReadOnlyMethod(request.method)) {
        return Refusal(405, request.method + " is not accepted on " + request.path);
    }
    if (request.path == "/" || request.path == "/index.html") {
        // Reached only after Admit let the request through, so the token goes to no browser that
        // was turned away.
        return Content(200, WithToken(PageHtml(), m_security->Token()), "text/html; charset=utf-8");
    }
    if (request.path == "/page.css") return Content(200, PageCss(), "text/css; charset=utf-8");
    if (request.path == "/page.js") return Content(200, PageScript(), "text/javascript; charset=utf-8");
    return Refusal(404, "no such page: " + request.path);
}

}  // namespace kxconfig
