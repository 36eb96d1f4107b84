#include "SimLogin.h"

#include <stdexcept>

#include "DeviceNetSdkSim.h"
#include "SimDevice.h"

namespace kxtest {

namespace {
const char* const kCommit = "configManager.setConfig";
}

SimLogin::SimLogin()
    : m_device(std::make_shared<simdevice::CSimDevice>(simdevice::CSimDevice::BuiltInProfile())),
      m_handle(SdkLoginDevice(m_device)) {
    if (m_handle == 0) throw std::runtime_error("cannot log into the simulated device");
}

SimLogin::~SimLogin() { SdkLogout(m_handle); }

void SimLogin::FailCommits(int errorCode, int count) { m_device->FailCalls(kCommit, errorCode, count); }

std::size_t SimLogin::Commits() const { return m_device->CountOf(kCommit); }

}  // namespace kxtest
