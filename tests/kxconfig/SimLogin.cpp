/*
 * Stacks a request log on a fault-injecting layer on a simulated device, and keeps that stack
 * logged into the SDK from construction to destruction.
 */
#include "SimLogin.h"

#include <stdexcept>

#include "DeviceNetSdkSim.h"
#include "SimDevice.h"

namespace kxtest {

namespace {
const char* const kCommit = "configManager.setConfig";
}

SimLogin::SimLogin()
    : m_faults(std::make_shared<simdevice::CFaultyDevice>(
          std::make_shared<simdevice::CSimDevice>(simdevice::CSimDevice::BuiltInProfile()))),
      m_log(std::make_shared<simdevice::CLoggedDevice>(m_faults)),
      m_handle(SdkLoginDevice(m_log)) {
    // A throw here skips the destructor, so SdkLogout is never called with handle 0.
    if (m_handle == 0) throw std::runtime_error("cannot log into the simulated device");
}

SimLogin::~SimLogin() { SdkLogout(m_handle); }

void SimLogin::FailCommits(int errorCode, int count) { m_faults->FailCalls(kCommit, errorCode, count); }

std::size_t SimLogin::Commits() const { return m_log->CountOf(kCommit); }

}  // namespace kxtest
