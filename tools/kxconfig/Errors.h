// The two kinds of failure that end a kxconfig run, each with its exit
// status: 1 when the device or a commit failed, 2 for a usage or input error.
#ifndef KXCONFIG_ERRORS_H
#define KXCONFIG_ERRORS_H

#include <stdexcept>
#include <string>

namespace kxconfig {

enum ExitStatus { kExitOk = 0, kExitDevice = 1, kExitUsage = 2 };

class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

class DeviceError : public std::runtime_error {
public:
    explicit DeviceError(const std::string& message) : std::runtime_error(message) {}
};

// `text` with its line breaks and runs of blanks made single spaces: the
// reasons of the JSON reader span lines, and a message is one line.
std::string OneLine(const std::string& text);

// Runs `step`; a failure in it is thrown again, of the same kind, with
// `where` (a script line) before its message. An empty `where` (the command
// line) adds nothing.
template <typename Step>
void At(const std::string& where, Step step) {
    try {
        step();
    } catch (const UsageError& error) {
        if (where.empty()) throw;
        throw UsageError(where + ": " + error.what());
    } catch (const DeviceError& error) {
        if (where.empty()) throw;
        throw DeviceError(where + ": " + error.what());
    }
}

}  // namespace kxconfig

#endif
