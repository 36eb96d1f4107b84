// The HTTP side of `kxconfig serve`: the page, its style and script, and
// the JSON API under /api/, behind the checks of WebSecurity, on the shared
// server shell (common/HttpServerShell.h). Every answer forbids caching,
// framing and any script or style from elsewhere.
#ifndef KXCONFIG_SERVE_WEBSERVER_H
#define KXCONFIG_SERVE_WEBSERVER_H

#include <memory>
#include <string>

#include "common/HttpServerShell.h"

namespace kxconfig {

class PageAccess;
class WebApi;
class WebSecurity;

class WebServer {
public:
    // Serves `api`, which outlives the server.
    explicit WebServer(WebApi& api);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds the listening socket (port 0: a free one), makes the run's
    // token and returns the port. Throws UsageError when the address cannot
    // be bound. Called once.
    int Bind(const std::string& address, int port);
    // Serves until Stop; returns false when serving failed.
    bool Run();
    // Ends Run; callable from any thread, once Running.
    void Stop();
    // True while Run serves.
    bool Running() const;

    // The token the page carries; "" before Bind.
    std::string Token() const;
    // The one-time key of the address serve prints; "" before Bind.
    std::string Key() const;

private:
    kxcommon::ShellReply Serve(const kxcommon::ShellRequest& request);
    kxcommon::ShellReply ServePage(const kxcommon::ShellRequest& request);

    WebApi& m_api;
    std::unique_ptr<kxcommon::HttpServerShell> m_shell;
    std::unique_ptr<WebSecurity> m_security;
    std::unique_ptr<PageAccess> m_access;
};

}  // namespace kxconfig

#endif
