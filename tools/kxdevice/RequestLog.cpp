#include "RequestLog.h"

#include <cctype>
#include <iostream>

namespace kxdevice {

namespace {

// The path is the client's text: only printable characters reach the log.
std::string Printable(const std::string& text) {
    std::string out;
    for (char c : text.substr(0, 200)) out += std::isprint(static_cast<unsigned char>(c)) && c != ' ' ? c : '?';
    return out;
}

}  // namespace

void RequestLog::Line(const HttpRequest& request, const HttpResponse& response, long durationMs) {
    const char* delivery = response.delivery == Delivery::Drop           ? " (no answer)"
                           : response.delivery == Delivery::CloseHalfway ? " (closed halfway)"
                                                                         : "";
    std::lock_guard<std::mutex> lock(m_mutex);
    std::cerr << Printable(request.method) << " " << Printable(request.path)
              << " method=" << Printable(response.logMethod) << " channel=" << response.logChannel
              << " http=" << response.status << " device=" << response.logDevice << delivery << " " << durationMs
              << "ms peer=" << Printable(request.remoteAddr) << std::endl;
}

}  // namespace kxdevice
