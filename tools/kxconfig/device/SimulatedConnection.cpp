#include "device/SimulatedConnection.h"

#include <iostream>
#include <stdexcept>

#include "DeviceNetSdkSim.h"
#include "core/Errors.h"
#include "core/FileAccess.h"
#include "SimDevice.h"
#include "device/SimulatedProfile.h"
#include "common/JsonText.h"

namespace kxconfig {

SimulatedConnection::SimulatedConnection(const RunOptions& options, bool commits)
    : m_statePath(options.state), m_options(options) {
    if (commits && !m_statePath.empty()) CheckReplaceable(m_statePath, "state file");
    std::string source;
    std::string note;
    m_starting = StartingProfile(options, source, note);
    if (!note.empty()) std::cerr << "kxconfig: " << note << "\n";
    try {
        m_device = std::make_shared<simdevice::CSimDevice>(ProfileOfTheRun(m_starting, options));
    } catch (const std::invalid_argument& error) {
        throw UsageError(source + " is not a usable device profile: " + OneLine(error.what()));
    }
    simdevice::Behaviour behaviour = m_device->GetBehaviour();
    if (options.adapt) behaviour.adaptOutOfRange = true;
    if (!options.ignore.empty()) behaviour.ignoreUnknownMembers = true;
    m_device->SetBehaviour(behaviour);
}

SimulatedConnection::~SimulatedConnection() { Logout(); }

long SimulatedConnection::Login() {
    if (m_login != 0) return m_login;
    m_login = SdkLoginDevice(m_device);
    if (m_login == 0)
        throw DeviceError("cannot log into the simulated device (error " + std::to_string(SdkGetLastError()) + ")");
    return m_login;
}

void SimulatedConnection::Logout() {
    if (m_login != 0) SdkLogout(m_login);
    m_login = 0;
}

void SimulatedConnection::BeginCommit() {
    if (m_statePath.empty()) return;
    m_lock = std::make_unique<StateLock>(m_statePath);
    if (!FileExists(m_statePath)) return;
    // Another run may have committed since this one read the state.
    std::string source;
    std::string note;
    const Json::Value now = ProfileOfTheRun(StartingProfile(m_options, source, note), m_options);
    for (const Json::Value& channel : now["channels"]) {
        m_device->SetTable(channel["channel"].asInt(), channel["table"]);
    }
}

void SimulatedConnection::EndCommit() { m_lock.reset(); }

void SimulatedConnection::SaveState() {
    if (m_statePath.empty()) return;
    try {
        WriteFileAtomically(m_statePath,
                            kxcommon::StyledJson(ProfileToKeep(m_device->ToProfile(), m_starting, m_options)));
    } catch (const DeviceError& error) {
        // The simulated device lives as long as the run: what the state
        // file does not keep is lost.
        throw DeviceError(std::string(error.what()) + "; the commit is lost, the state file is as it was");
    }
}

std::string SimulatedConnection::Name() const { return m_device->ToProfile()["model"].asString(); }

std::string SimulatedConnection::Explain(int /*sdkError*/) const { return ""; }

}  // namespace kxconfig
