// The time and chance of scripted faults as a test sets them: the clock
// moves only when the test advances it, and every draw is the percent the
// test chose.
#ifndef TESTS_SUPPORT_MANUALFAULTENV_H
#define TESTS_SUPPORT_MANUALFAULTENV_H

#include <chrono>
#include <mutex>

#include "SimFaults.h"

namespace testsupport {

class ManualFaultEnv : public simdevice::IFaultEnv {
public:
    std::chrono::steady_clock::time_point Now() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_now;
    }
    int Percent() override {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_percent;
    }

    void Advance(std::chrono::milliseconds by) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now += by;
    }
    void DrawPercent(int percent) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_percent = percent;
    }

private:
    std::mutex m_mutex;
    std::chrono::steady_clock::time_point m_now{std::chrono::hours(1)};
    int m_percent = 0;
};

}  // namespace testsupport

#endif
