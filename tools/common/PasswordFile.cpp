#include "common/PasswordFile.h"

#include <algorithm>
#include <cstdlib>

#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "common/Files.h"

namespace kxcommon {

namespace {

// Far more than any password; a larger file is not a password file.
const std::size_t kMaxPasswordFileBytes = 64 * 1024;

// The first line of `text` without its line end.
std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

void ForgetVariable(const char* variable) {
#ifdef _WIN32
    _putenv_s(variable, "");
#else
    unsetenv(variable);
#endif
}

void KeepMemoryPrivate() {
#ifdef __linux__
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
#endif
}

}  // namespace

bool ReadPasswordFile(const std::string& path, std::string& password, std::string& reason) {
    const std::string named = "password file " + path;
    bool open = false;
    std::string why;
    if (!OpenToOthers(path, open, why)) {
        reason = named + " unreadable: " + why;
        return false;
    }
    if (open) {
        reason = named + " is open to other users; chmod 600 " + path;
        return false;
    }
    std::string text;
    if (!ReadRegularFile(path, kMaxPasswordFileBytes, text, why)) {
        reason = named + " unreadable: " + why;
        return false;
    }
    password = FirstLine(text);
    // The rest of the file stays out of the process's memory.
    std::fill(text.begin(), text.end(), '\0');
    if (password.empty()) {
        reason = named + " holds no password on its first line";
        return false;
    }
    return true;
}

bool TakePassword(const std::string& path, const char* variable, std::string& password, std::string& reason) {
    KeepMemoryPrivate();
    if (!path.empty()) return ReadPasswordFile(path, password, reason);
    if (const char* value = std::getenv(variable)) password = value;
    ForgetVariable(variable);
    return true;
}

}  // namespace kxcommon
