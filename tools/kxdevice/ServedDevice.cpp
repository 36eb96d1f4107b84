#include "ServedDevice.h"

#include <iostream>

namespace kxdevice {

ServedDevice::ServedDevice(DeviceSettings settings, RequestLog& log)
    : m_model(settings.model),
      m_profileAdapts(m_model->GetBehaviour().adaptOutOfRange),
      m_auth(settings.noAuth ? nullptr
                             : std::make_unique<DigestAuth>(settings.user, "kxdevice", settings.password,
                                                            std::chrono::seconds(settings.nonceLifetime))),
      m_state(settings.statePath.empty() ? nullptr : std::make_unique<StateFile>(settings.statePath, m_model)),
      m_adapter(m_model),
      m_handler(
          m_adapter, m_faults, m_auth.get(), settings.handler, [this] { SaveState(); },
          [this](bool adapt) {
              simdevice::Behaviour behaviour = m_model->GetBehaviour();
              behaviour.adaptOutOfRange = m_profileAdapts || adapt;
              m_model->SetBehaviour(behaviour);
          }),
      m_server(settings.server, m_handler, log) {
    for (const Fault& fault : settings.faults) m_faults.Add(fault);
    m_handler.FaultsChanged();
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
