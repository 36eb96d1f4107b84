#include <algorithm>
#include <stdexcept>
#include <utility>

#include "RequestText.h"
#include "SimDevice.h"

namespace simdevice {

CLoggedDevice::CLoggedDevice(std::shared_ptr<IDevice> device) : m_device(std::move(device)) {
    if (!m_device) throw std::invalid_argument("CLoggedDevice needs a device to wrap");
}

Reply CLoggedDevice::Answer(const Request& request) {
    LoggedRequest logged;
    if (ParseRequest(request.text, logged.request)) logged.method = logged.request["method"].asString();
    logged.timeoutMs = request.timeoutMs;
    logged.replySize = request.replySize;
    logged.loginHandle = request.loginHandle;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_log.push_back(std::move(logged));
    }
    return m_device->Answer(request);
}

std::vector<LoggedRequest> CLoggedDevice::Log() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_log;
}

std::size_t CLoggedDevice::CountOf(const std::string& method) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_log.begin(), m_log.end(), [&](const LoggedRequest& r) { return r.method == method; }));
}

void CLoggedDevice::ClearLog() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_log.clear();
}

}  // namespace simdevice
