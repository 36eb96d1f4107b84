#include "HttpServer.h"

#include <chrono>

#include "RequestHandler.h"
#include "RequestLog.h"

namespace kxdevice {

namespace {

HttpRequest FromShell(const kxcommon::ShellRequest& in) {
    HttpRequest out;
    out.method = in.method;
    out.target = in.target;
    out.path = in.path;
    out.body = in.body;
    out.remoteAddr = in.remoteAddr;
    out.headers = in.headers;
    return out;
}

kxcommon::ReplyEnding EndingOf(Delivery delivery) {
    switch (delivery) {
        case Delivery::Send: return kxcommon::ReplyEnding::Whole;
        case Delivery::CloseHalfway: return kxcommon::ReplyEnding::CutHalfway;
        case Delivery::Drop: return kxcommon::ReplyEnding::NoAnswer;
    }
    return kxcommon::ReplyEnding::Whole;
}

kxcommon::ShellReply ToShell(const HttpResponse& in) {
    kxcommon::ShellReply out;
    out.status = in.status;
    out.headers = in.headers;
    out.contentType = in.contentType;
    out.body = in.body;
    out.ending = EndingOf(in.delivery);
    out.holdMs = in.holdMs;
    return out;
}

}  // namespace

HttpServer::HttpServer(const ServerSettings& settings, RequestHandler& handler, RequestLog& log)
    : m_handler(handler),
      m_log(log),
      m_shell(
          settings, [this](const kxcommon::ShellRequest& request) { return Serve(request); },
          [this](const kxcommon::ShellRequest& request, kxcommon::ShellReply& reply) { LogRefusal(request, reply); }) {}

kxcommon::ShellReply HttpServer::Serve(const kxcommon::ShellRequest& request) {
    const auto start = std::chrono::steady_clock::now();
    const HttpRequest in = FromShell(request);
    const HttpResponse out = m_handler.Handle(in);
    // The shell holds the reply back, without a worker; the line counts the hold.
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    m_log.Line(in, out, static_cast<long>(elapsed.count()) + out.holdMs);
    return ToShell(out);
}

// A body over the limit, or a connection over the limits, is refused before
// the handler sees it; it gets its log line here.
void HttpServer::LogRefusal(const kxcommon::ShellRequest& request, const kxcommon::ShellReply& reply) {
    HttpResponse refused;
    refused.status = reply.status;
    refused.logDevice = reply.status == 503 ? "busy" : "too-large";
    m_log.Line(FromShell(request), refused, 0);
}

}  // namespace kxdevice
