#include "KxdeviceLines.h"

#include <cstdlib>

namespace testsupport {

const char* const kListeningPrefix = "listening on http://127.0.0.1:";
const char* const kControlPrefix = "control token ";

bool ParseStartLines(const std::vector<std::string>& lines, StartLines& start) {
    // With a certificate the device names its https address.
    std::string listening = kListeningPrefix;
    if (!lines.empty() && lines[0].compare(0, listening.size(), listening) != 0)
        listening.replace(listening.find("http"), 4, "https");
    const std::string control = kControlPrefix;
    if (lines.size() != 2 || lines[0].compare(0, listening.size(), listening) != 0 ||
        lines[1].compare(0, control.size(), control) != 0)
        return false;
    start.first = lines[0];
    start.port = std::atoi(lines[0].c_str() + listening.size());
    start.token = lines[1].substr(control.size());
    return start.port > 0;
}

}  // namespace testsupport
