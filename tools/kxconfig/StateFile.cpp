#include "StateFile.h"

#include <filesystem>

#include "Errors.h"
#include "Platform.h"

namespace kxconfig {

namespace {

namespace fs = std::filesystem;

// Long enough for every run that may be queued on one state file.
const int kLockWaitMs = 60000;

// The temporary files of `path`'s writes that no run is writing any more:
// with the lock held, no other run writes this state.
void RemoveStaleTemporaries(const std::string& path) {
    const fs::path file(path);
    const std::string prefix = platform::TemporaryNamePrefix(file.filename().string());
    const fs::path directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
    std::error_code error;
    for (fs::directory_iterator entry(directory, error), end; !error && entry != end; entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        std::error_code ignored;
        if (name.compare(0, prefix.size(), prefix) == 0 && entry->is_regular_file(ignored)) {
            fs::remove(entry->path(), ignored);
        }
    }
}

}  // namespace

bool FileExists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

std::string ReadTextFile(const std::string& path, const std::string& what) {
    std::string text;
    std::string reason;
    if (!platform::ReadRegularFile(path, kMaxInputBytes, text, reason)) {
        throw UsageError(what + " " + path + " unreadable: " + reason);
    }
    return text;
}

std::string FollowLinks(const std::string& path) {
    fs::path file(path);
    // Bounded, as the system bounds it: a loop of links ends here too.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(file, error)) break;
        const fs::path target = fs::read_symlink(file, error);
        if (error) break;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file.string();
}

void CheckReplaceable(const std::string& path, const std::string& what) {
    std::string reason;
    if (!platform::CanReplace(FollowLinks(path), reason)) {
        throw UsageError("cannot write " + what + " " + path + ": " + reason);
    }
}

void WriteFileAtomically(const std::string& path, const std::string& text, const std::string& what) {
    const std::string target = FollowLinks(path);
    std::string reason;
    if (!platform::CanReplace(target, reason) || !platform::ReplaceFileText(target, text, reason)) {
        throw DeviceError("cannot write " + what + " " + path + ": " + reason);
    }
}

StateLock::StateLock(const std::string& path) {
    const std::string target = FollowLinks(path);
    std::string reason;
    m_lock = platform::LockFile(target + ".lock", kLockWaitMs, reason);
    if (m_lock == 0) throw UsageError("cannot lock state file " + path + " (" + target + ".lock): " + reason);
    RemoveStaleTemporaries(target);
}

StateLock::~StateLock() { platform::UnlockFile(m_lock); }

}  // namespace kxconfig
