#include "RequestLog.h"

#include <cctype>
#include <cerrno>
#include <string>

#include <unistd.h>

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
    const std::string line = Printable(request.method) + " " + Printable(request.path) +
                             " method=" + Printable(response.logMethod) + " channel=" + response.logChannel +
                             " http=" + std::to_string(response.status) + " device=" + response.logDevice + delivery +
                             " " + std::to_string(durationMs) + "ms peer=" + Printable(request.remoteAddr) + "\n";
    // One write of the whole line: lines of requests answered at once on
    // several threads do not mix, and none waits for another's.
    for (std::size_t written = 0; written < line.size();) {
        const ssize_t n = write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        written += static_cast<std::size_t>(n);
    }
}

}  // namespace kxdevice
