#include "ServedDevice.h"

#include <iostream>

namespace kxdevice {

ServedDevice::ServedDevice(DeviceSettings settings, RequestLog& log)
    : m_model(settings.model),
      m_faults(std::make_shared<simdevice::CFaultyDevice>(m_model)),
      m_auth(settings.noAuth ? nullptr
                             : std::make_unique<DigestAuth>(settings.user, "kxdevice", settings.password,
                                                            std::chrono::seconds(settings.nonceLifetime))),
      m_state(settings.statePath.empty() ? nullptr : std::make_unique<StateFile>(settings.statePath, m_model)),
      m_handler(
          *m_faults, *m_faults, m_auth.get(), settings.handler, [this] { SaveState(); }, &m_throttle),
      m_server(settings.server, m_handler, log) {
    for (const simdevice::Fault& fault : settings.faults) m_faults->AddFault(fault);
}

void ServedDevice::SaveState() {
    if (!m_state) return;
    try {
        m_state->Save();
    } catch (const std::exception& error) {
        std::cerr << "kxdevice: " << error.what() << std::endl;
    }
}

}  // namespace kxdevice
