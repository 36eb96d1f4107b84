#include "core/StateLock.h"

#include <filesystem>

#include "core/Errors.h"
#include "core/FileAccess.h"
#include "platform/Platform.h"
#include "common/Files.h"

namespace kxconfig {

namespace {

namespace fs = std::filesystem;

// Long enough for every run that may be queued on one state file.
const int kLockWaitMs = 60000;

// The temporary files of `path`'s writes that no run is writing any more:
// with the lock held, no other run writes this state.
void RemoveStaleTemporaries(const std::string& path) {
    const fs::path file(path);
    const std::string prefix = kxcommon::TemporaryNamePrefix(file.filename().string(), kTemporaryTag);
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

StateLock::StateLock(const std::string& path) {
    const std::string target = kxcommon::FollowLinks(path);
    std::string reason;
    m_lock = platform::LockFile(target + ".lock", kLockWaitMs, reason);
    if (m_lock == 0) throw UsageError("cannot lock state file " + path + " (" + target + ".lock): " + reason);
    RemoveStaleTemporaries(target);
}

StateLock::~StateLock() { platform::UnlockFile(m_lock); }

}  // namespace kxconfig
