#include "CallLimits.h"

#include "DeviceNetSdk.h"

namespace devicenetsdk {

CCallLimits::CCallLimits(int capTimeoutMs, int deadlineMs, Clock::time_point start)
    : m_capMs(capTimeoutMs), m_deadlineMs(deadlineMs), m_deadline(start + std::chrono::milliseconds(deadlineMs)) {}

CallBudget CCallLimits::For(int timeoutMs, int callLimit) const {
    CallBudget budget;
    budget.timeoutMs = timeoutMs;
    budget.limit = callLimit;
    budget.limitMs = timeoutMs;
    if (m_capMs > 0 && m_capMs < budget.timeoutMs) {
        budget.timeoutMs = m_capMs;
        budget.limit = SDK_LIMIT_CAP;
        budget.limitMs = m_capMs;
    }
    if (m_deadlineMs > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        if (left < budget.timeoutMs) {
            budget.timeoutMs = left > 0 ? static_cast<int>(left) : 0;
            budget.limit = SDK_LIMIT_DEADLINE;
            budget.limitMs = m_deadlineMs;
        }
    }
    return budget;
}

}  // namespace devicenetsdk
