#include "core/StateLock.h"

#include <filesystem>
#include <iostream>

#include "core/DisplayText.h"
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

// Who holds the lock, as its holder wrote it beside the lock: a lock file
// that is locked cannot be read on every system.
std::string HolderNote(const std::string& target) { return target + ".lock.holder"; }

std::string Holder(const std::string& target) {
    std::string text;
    std::string reason;
    if (!kxcommon::ReadRegularFile(HolderNote(target), 4096, text, reason)) return "another run";
    const std::size_t end = text.find('\n');
    if (end == std::string::npos) return "another run";
    std::string command = text.substr(end + 1);
    while (!command.empty() && (command.back() == '\n' || command.back() == '\r')) command.pop_back();
    return "process " + text.substr(0, end) + " (" + Printable(command) + ")";
}

StateLock::StateLock(const std::string& path) {
    const std::string target = kxcommon::FollowLinks(path);
    std::string reason;
    m_lock = platform::LockFile(target + ".lock", kLockWaitMs, reason, [&] {
        std::cerr << "kxconfig: waiting up to " << kLockWaitMs / 1000 << " s for state file " << path << ", held by "
                  << Holder(target) << "\n";
    });
    if (m_lock == 0) throw UsageError("cannot lock state file " + path + " (" + target + ".lock): " + reason);
    RemoveStaleTemporaries(target);
    // Only a name for the runs that wait: a note that cannot be written
    // leaves them saying "another run".
    std::string ignored;
    kxcommon::ReplaceFileText(HolderNote(target),
                              std::to_string(platform::ProcessId()) + "\n" + platform::CommandLine() + "\n",
                              kTemporaryTag, ignored);
}

StateLock::~StateLock() { platform::UnlockFile(m_lock); }

}  // namespace kxconfig
