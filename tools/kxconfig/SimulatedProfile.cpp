#include "SimulatedProfile.h"

#include <stdexcept>

#include "Errors.h"
#include "SimDevice.h"
#include "StateFile.h"

namespace kxconfig {

namespace {

Json::Value ProfileFromFile(const std::string& path, const std::string& what) {
    const std::string text = ReadTextFile(path, what);
    try {
        return simdevice::CSimDevice::ParseProfile(text);
    } catch (const std::invalid_argument& error) {
        throw UsageError(what + " " + path + " unreadable: " + OneLine(error.what()));
    }
}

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

// Removes `member` from every format entry, its "Video" and its "Audio".
// Parts of the wrong shape are passed over and left for the device to
// refuse.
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

Json::Value SimulatedProfile(const RunOptions& options, std::string& source) {
    Json::Value profile = StartingProfile(options, source);
    for (const std::string& member : options.ignore) RemoveMember(profile, member);
    return profile;
}

}  // namespace kxconfig
