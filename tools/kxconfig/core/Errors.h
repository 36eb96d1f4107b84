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
    // A failure of an SDK call with code `sdkError` while the tool was
    // `doing` something ("reading BitRate on channel 0"), so that the
    // connection can name the cause in its own words (see
    // DeviceConnection::Explain); `message` is the tool's own account.
    DeviceError(const std::string& message, int sdkError, const std::string& doing)
        : std::runtime_error(message), m_sdkError(sdkError), m_doing(doing) {}

    // The SDK's error code, or 0 when the failure is not an SDK call's.
    int SdkError() const { return m_sdkError; }
    const std::string& Doing() const { return m_doing; }

private:
    int m_sdkError = 0;
    std::string m_doing;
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
        throw DeviceError(where + ": " + error.what(), error.SdkError(), error.Doing());
    }
}

}  // namespace kxconfig

#endif
