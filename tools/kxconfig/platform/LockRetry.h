// Waiting for a file lock, the same on every platform.
#ifndef KXCONFIG_LOCK_RETRY_H
#define KXCONFIG_LOCK_RETRY_H

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace kxconfig {
namespace platform {

// Waits for a lock with growing pauses: short while another run is about
// to finish, no busier than 50 polls a second after that. `waiting` is
// called once, when the first attempt finds the lock held.
template <typename Attempt>
bool Retry(Attempt attempt, int waitMs, const std::function<void()>& waiting) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    int pauseMs = 1;
    bool first = true;
    while (!attempt()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (first && waiting) waiting();
        first = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        pauseMs = std::min(pauseMs * 2, 20);
    }
    return true;
}

inline std::string LockBusy(int waitMs) {
    return "held by another run for more than " + std::to_string(waitMs / 1000) + " s";
}

}  // namespace platform
}  // namespace kxconfig

#endif
