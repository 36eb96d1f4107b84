// Reading the files kxconfig takes in (profiles, state files, scripts), and
// replacing a file so that a reader never sees it half written: the new
// text goes to a temporary file in the same directory, which is then renamed
// over the old one. A run that will write the state file holds its lock.
#ifndef KXCONFIG_STATEFILE_H
#define KXCONFIG_STATEFILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace kxconfig {

// The largest file kxconfig reads; profiles and states are far smaller.
constexpr std::size_t kMaxInputBytes = std::size_t(64) << 20;

bool FileExists(const std::string& path);

// The whole text of a regular file of at most kMaxInputBytes. Throws
// UsageError ("WHAT PATH unreadable: REASON") for anything else.
std::string ReadTextFile(const std::string& path, const std::string& what);

// The file that `path` names once symbolic links are followed: a write
// replaces the target and keeps the link.
std::string FollowLinks(const std::string& path);

// Throws UsageError naming the file as `what` when WriteFileAtomically
// could not replace it (see platform::CanReplace).
void CheckReplaceable(const std::string& path, const std::string& what);

// Replaces the file that `path` names (through links) with `text`. Throws
// DeviceError, naming the file as `what`, when it cannot be written; the
// old file stays.
void WriteFileAtomically(const std::string& path, const std::string& text, const std::string& what = "state file");

// The lock of a state file, "PATH.lock" beside it (`path` with its links
// followed), from the moment a run reads the state to the moment it has
// written it, so that runs committing at once each see the others' commits.
// The lock file stays; removing it would let two runs lock different files.
class StateLock {
public:
    // Waits for the lock while another run holds it, then removes the
    // temporary files that runs stopped outright left beside the state.
    // Throws UsageError when the lock cannot be had.
    explicit StateLock(const std::string& path);
    ~StateLock();
    StateLock(const StateLock&) = delete;
    StateLock& operator=(const StateLock&) = delete;

private:
    std::intptr_t m_lock = 0;
};

}  // namespace kxconfig

#endif
