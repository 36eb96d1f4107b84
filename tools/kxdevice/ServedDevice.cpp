#include "ServedDevice.h"

#include <iostream>

namespace kxdevice {

namespace {

std::unique_ptr<OnvifService> MakeOnvif(const DeviceSettings& settings, simdevice::CFaultyDevice& faults) {
    if (!settings.onvif) return nullptr;
    OnvifSettings onvif = settings.onvifSettings;
    onvif.channels = settings.model->Channels();
    onvif.model = settings.model->ToProfile()["model"].asString();
    std::unique_ptr<UsernameTokenCheck> tokens =
        settings.noAuth ? nullptr : std::make_unique<UsernameTokenCheck>(settings.user, settings.password);
    return std::make_unique<OnvifService>(faults, faults, std::move(tokens), onvif);
}

}  // namespace

ServedDevice::ServedDevice(DeviceSettings settings, RequestLog& log)
    : m_model(settings.model),
      m_faults(std::make_shared<simdevice::CFaultyDevice>(m_model)),
      m_onvif(MakeOnvif(settings, *m_faults)),
      m_auth(settings.noAuth ? nullptr
                             : std::make_unique<DigestAuth>(settings.user, "kxdevice", settings.password,
                                                            std::chrono::seconds(settings.nonceLifetime))),
      m_state(settings.statePath.empty() ? nullptr : std::make_unique<StateFile>(settings.statePath, m_model)),
      m_handler(
          *m_faults, *m_faults, m_auth.get(), settings.handler, [this] { SaveState(); }, &m_throttle),
      m_server(settings.server, m_handler, log) {
    for (const simdevice::Fault& fault : settings.faults) m_faults->AddFault(fault);
    m_handler.ServeOnvif(m_onvif.get());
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
