// The lines kxdevice prints as it starts, read the same way whether the
// test started it as its child (POSIX) or through the launcher (Windows).
#ifndef TESTS_SUPPORT_KXDEVICELINES_H
#define TESTS_SUPPORT_KXDEVICELINES_H

#include <string>
#include <vector>

namespace testsupport {

// The first line kxdevice prints for each device it serves, and the line
// with its control token that follows them.
extern const char* const kListeningPrefix;  // "listening on http://127.0.0.1:"
extern const char* const kControlPrefix;    // "control token "

struct StartLines {
    std::string first;  // "listening on http(s)://127.0.0.1:PORT"
    int port = 0;
    std::string token;  // the control token
};

// The first device's address line and the control token's line of a
// single-device kxdevice; false when `lines` are not those two.
bool ParseStartLines(const std::vector<std::string>& lines, StartLines& start);

}  // namespace testsupport

#endif
