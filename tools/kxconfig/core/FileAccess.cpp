#include "core/FileAccess.h"

#include <filesystem>

#include "core/Errors.h"
#include "common/Files.h"

namespace kxconfig {

const char* const kTemporaryTag = "kxconfig";

bool FileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::string ReadTextFile(const std::string& path, const std::string& what) {
    std::string text;
    std::string reason;
    if (!kxcommon::ReadRegularFile(path, kxcommon::kMaxInputBytes, text, reason)) {
        throw UsageError(what + " " + path + " unreadable: " + reason);
    }
    return text;
}

void CheckReplaceable(const std::string& path, const std::string& what) {
    std::string reason;
    if (!kxcommon::CanReplace(kxcommon::FollowLinks(path), reason)) {
        throw UsageError("cannot write " + what + " " + path + ": " + reason);
    }
}

void WriteFileAtomically(const std::string& path, const std::string& text, const std::string& what) {
    const std::string target = kxcommon::FollowLinks(path);
    std::string reason;
    if (!kxcommon::CanReplace(target, reason) || !kxcommon::ReplaceFileText(target, text, kTemporaryTag, reason)) {
        throw DeviceError("cannot write " + what + " " + path + ": " + reason);
    }
}

}  // namespace kxconfig
