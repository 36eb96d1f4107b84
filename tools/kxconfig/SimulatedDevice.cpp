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

// The member `name` of `value` when `value` is an object that has it, else
// null; asking an object for a missing member would add it, and asking an
// array or a number throws.
Json::Value* Child(Json::Value& value, const char* name) {
    if (!value.isObject() || !value.isMember(name)) return nullptr;
    return &value[name];
}

// Removes `member` from every format entry, its "Video" and its "Audio", so
// that the device no longer knows it. Parts of the wrong shape are passed
// over and left for the device to refuse.
void RemoveMember(Json::Value& profile, const std::string& member) {
    Json::Value* channels = Child(profile, "channels");
    if (channels == nullptr || !channels->isArray()) return;
    for (Json::Value& channel : *channels) {
        Json::Value* table = Child(channel, "table");
        if (table == nullptr) continue;
        for (const char* stream : {"MainFormat", "ExtraFormat"}) {
            Json::Value* entries = Child(*table, stream);
            if (entries == nullptr || !entries->isArray()) continue;
            for (Json::Value& entry : *entries) {
                if (!entry.isObject()) continue;
                entry.removeMember(member);
                for (const char* part : {"Video", "Audio"}) {
                    if (Json::Value* inner = Child(entry, part)) {
                        if (inner->isObject()) inner->removeMember(member);
                    }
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
