// Time elapsed, for the bounded waits of tests that run servers and programs.
#ifndef TESTS_SUPPORT_ELAPSED_H
#define TESTS_SUPPORT_ELAPSED_H

#include <chrono>

namespace testsupport {

// Milliseconds since `start` on the steady clock.
inline long MsSince(std::chrono::steady_clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

}  // namespace testsupport

#endif
