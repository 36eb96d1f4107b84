#include "StateFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Errors.h"
#include "Platform.h"

namespace kxconfig {

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string ReadTextFile(const std::string& path, const std::string& what) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw UsageError(what + " " + path + " unreadable: " + std::strerror(errno));
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) throw UsageError(what + " " + path + " unreadable: read error");
    return text.str();
}

void WriteFileAtomically(const std::string& path, const std::string& text, const std::string& what) {
    std::string reason;
    if (!platform::ReplaceFileText(path, text, reason)) {
        throw DeviceError("cannot write " + what + " " + path + ": " + reason);
    }
}

}  // namespace kxconfig
