#include "SimulatedDevice.h"

#include <stdexcept>

#include "DeviceNetSdkSim.h"
#include "Errors.h"
#include "SimDevice.h"
#include "StateFile.h"

namespace kxconfig {

namespace {

// The reasons of the JSON reader span lines; a message is one line.
std::string OneLine(const std::string& text) {
    std::string line;
    for (char c : text) {
        const bool blank = c == '\n' || c == ' ' || c == '\t';
        if (blank && (line.empty() || line.back() == ' ')) continue;
        line += blank ? ' ' : c;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

Json::Value ProfileFromFile(const std::string& path, const std::string& what) {
    const std::string text = ReadTextFile(path, what);
    try {
        return simdevice::CSimDevice::ParseProfile(text);
    } catch (const std::invalid_argument& error) {
        throw UsageError(what + " " + path + " unreadable: " + OneLine(error.what()));
    }
}

// The profile the device starts from: the state of an earlier run, else the
// profile file, else the built-in device.
Json::Value StartingProfile(const RunOptions& options, std::string& source) {
    if (!options.state.empty() && FileExists(options.state)) {
        source = "state file " + options.state;
        return ProfileFromFile(options.state, "state file");
    }
    if (!options.profile.empty()) {
        source = "profile " + options.profile;
        return ProfileFromFile(options.profile, "profile");
    }
    source = "the built-in profile";
    return simdevice::CSimDevice::BuiltInProfile();
}

// Removes `member` from every format entry, its "Video" and its "Audio", so
// that the device no longer knows it.
void RemoveMember(Json::Value& profile, const std::string& member) {
    for (Json::Value& channel : profile["channels"]) {
        for (const char* stream : {"MainFormat", "ExtraFormat"}) {
            Json::Value& entries = channel["table"][stream];
            if (!entries.isArray()) continue;
            for (Json::Value& entry : entries) {
                if (!entry.isObject()) continue;
                entry.removeMember(member);
                for (const char* part : {"Video", "Audio"}) {
                    if (entry[part].isObject()) entry[part].removeMember(member);
                }
            }
        }
    }
}

}  // namespace

SimulatedDevice::SimulatedDevice(const RunOptions& options) : m_statePath(options.state) {
    std::string source;
    Json::Value profile = StartingProfile(options, source);
    for (const std::string& member : options.ignore) RemoveMember(profile, member);
    try {
        m_device = std::make_shared<simdevice::CSimDevice>(profile);
    } catch (const std::invalid_argument& error) {
        throw UsageError(source + " is not a usable device profile: " + OneLine(error.what()));
    }
    simdevice::Behaviour behaviour = m_device->GetBehaviour();
    if (options.adapt) behaviour.adaptOutOfRange = true;
    if (!options.ignore.empty()) behaviour.ignoreUnknownMembers = true;
    m_device->SetBehaviour(behaviour);
    m_login = SdkLoginDevice(m_device);
    if (m_login == 0) throw DeviceError("cannot log into the simulated device (error " +
                                        std::to_string(SdkGetLastError()) + ")");
}

SimulatedDevice::~SimulatedDevice() {
    if (m_login != 0) SdkLogout(m_login);
}

void SimulatedDevice::SaveState() const {
    if (m_statePath.empty()) return;
    WriteFileAtomically(m_statePath, m_device->ToProfile().toStyledString());
}

}  // namespace kxconfig
