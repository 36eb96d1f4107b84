// The lock of a state file, "PATH.lock" beside it (`path` with its links
// followed), from the moment a run reads the state to the moment it has
// written it, so that runs committing at once each see the others' commits.
// The lock file stays; removing it would let two runs lock different files.
#ifndef KXCONFIG_STATELOCK_H
#define KXCONFIG_STATELOCK_H

#include <cstdint>
#include <string>

namespace kxconfig {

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
