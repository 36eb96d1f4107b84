// The HTTP (or HTTPS) side of one device: the shared server shell
// (common/HttpServerShell.h) in front of the request handler, with the held
// answers of slow devices, the dropped connections of faulty ones and a log
// line for every request.
#ifndef KXDEVICE_HTTPSERVER_H
#define KXDEVICE_HTTPSERVER_H

#include "common/HttpServerShell.h"

namespace kxdevice {

class RequestHandler;
class RequestLog;

using ServerSettings = kxcommon::ShellSettings;

class HttpServer {
public:
    // Throws std::runtime_error when the certificate or key cannot be used.
    HttpServer(const ServerSettings& settings, RequestHandler& handler, RequestLog& log);

    // Binds the listening socket and returns its port. Throws
    // std::runtime_error when the address cannot be bound.
    int Bind() { return m_shell.Bind(); }
    // Serves until Stop; returns false when serving failed.
    bool Run() { return m_shell.Run(); }
    // Ends Run and every held answer; callable from any thread.
    void Stop() { m_shell.Stop(); }

private:
    kxcommon::ShellReply Serve(const kxcommon::ShellRequest& request);
    void LogRefusal(const kxcommon::ShellRequest& request, const kxcommon::ShellReply& reply);

    RequestHandler& m_handler;
    RequestLog& m_log;
    kxcommon::HttpServerShell m_shell;
};

}  // namespace kxdevice

#endif
