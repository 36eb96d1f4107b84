#include <stdexcept>
#include <utility>

#include "RequestText.h"
#include "SimDevice.h"

namespace simdevice {

CFaultyDevice::CFaultyDevice(std::shared_ptr<IDevice> device) : m_device(std::move(device)) {
    if (!m_device) throw std::invalid_argument("CFaultyDevice needs a device to wrap");
}

Reply CFaultyDevice::Answer(const Request& request) {
    Json::Value parsed;
    if (!ParseRequest(request.text, parsed)) return m_device->Answer(request);
    Reply reply;
    int delayMs = 0;
    // The device behind is asked without this wrapper's lock held: it may be
    // slow, and calls for other methods need not wait for it.
    if (!TakeFault(parsed["method"].asString(), reply, delayMs)) reply = m_device->Answer(request);
    reply.delayMs += delayMs;
    return reply;
}

bool CFaultyDevice::TakeFault(const std::string& method, Reply& reply, int& delayMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_faults.find(method);
    if (it == m_faults.end()) return false;
    Fault& fault = it->second;
    delayMs = fault.delayMs;
    if (fault.failCount != 0) {
        if (fault.failCount > 0) --fault.failCount;
        reply.status = Status::Failed;
        reply.errorCode = fault.errorCode;
        return true;
    }
    if (fault.replaceCount != 0) {
        if (fault.replaceCount > 0) --fault.replaceCount;
        reply.status = Status::Ok;
        reply.text = fault.replyText;
        return true;
    }
    return false;
}

void CFaultyDevice::FailCalls(const std::string& method, int errorCode, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[method].errorCode = errorCode;
    m_faults[method].failCount = count;
}

void CFaultyDevice::ReplaceReplies(const std::string& method, const std::string& replyText, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[method].replyText = replyText;
    m_faults[method].replaceCount = count;
}

void CFaultyDevice::SetDelay(const std::string& method, int delayMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[method].delayMs = delayMs;
}

void CFaultyDevice::ClearFaults() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

}  // namespace simdevice
