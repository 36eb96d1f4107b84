#include "device/SimulatedProfile.h"

#include <stdexcept>

#include "core/Errors.h"
#include "core/FileAccess.h"
#include "device/ProfileShape.h"
#include "SimDevice.h"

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

// The member `name` of `value` when `value` is an object that has it, else
// null; asking an object for a missing member would add it, and asking an
// array or a number throws.
Json::Value* Child(Json::Value& value, const char* name) {
    if (!value.isObject() || !value.isMember(name)) return nullptr;
    return &value[name];
}

const Json::Value* Child(const Json::Value& value, const char* name) {
    if (!value.isObject() || !value.isMember(name)) return nullptr;
    return &value[name];
}

// Calls visit(entry) for every format entry of every channel's table.
template <typename Profile, typename Visit>
void ForEachEntry(Profile& profile, Visit visit) {
    auto* channels = Child(profile, "channels");
    if (channels == nullptr || !channels->isArray()) return;
    for (auto& channel : *channels) {
        auto* table = Child(channel, "table");
        if (table == nullptr) continue;
        for (const char* stream : {"MainFormat", "ExtraFormat"}) {
            auto* entries = Child(*table, stream);
            if (entries == nullptr || !entries->isArray()) continue;
            for (Json::ArrayIndex i = 0; i < entries->size(); ++i) {
                if ((*entries)[i].isObject()) visit(channel, stream, i, (*entries)[i]);
            }
        }
    }
}

// The format entry of `starting` that matches entry `index` of `stream` on
// `channel` of the current profile, or null.
const Json::Value* EntryOf(const Json::Value& starting, const Json::Value& channel, const char* stream,
                           Json::ArrayIndex index) {
    const Json::Value* channels = Child(starting, "channels");
    if (channels == nullptr || !channels->isArray()) return nullptr;
    for (const Json::Value& candidate : *channels) {
        if (!candidate.isObject() || candidate["channel"] != channel["channel"]) continue;
        const Json::Value* table = Child(candidate, "table");
        const Json::Value* entries = table != nullptr ? Child(*table, stream) : nullptr;
        if (entries == nullptr || !entries->isArray() || index >= entries->size()) return nullptr;
        return (*entries)[index].isObject() ? &(*entries)[index] : nullptr;
    }
    return nullptr;
}

}  // namespace

Json::Value StartingProfile(const RunOptions& options, std::string& source, std::string& note) {
    Json::Value profile;
    note.clear();
    if (!options.state.empty() && FileExists(options.state)) {
        source = "state file " + options.state;
        profile = ProfileFromFile(options.state, "state file");
        if (!options.profile.empty()) {
            note = "note: the device starts from state file " + options.state + "; --profile " + options.profile +
                   " is not read (without the state file the device starts from the profile)";
        }
    } else if (!options.profile.empty()) {
        source = "profile " + options.profile;
        profile = ProfileFromFile(options.profile, "profile");
    } else {
        source = "the built-in profile";
        profile = simdevice::CSimDevice::BuiltInProfile();
    }
    try {
        CheckProfileShape(profile);
    } catch (const UsageError& error) {
        throw UsageError(source + " is not a usable device profile: " + error.what());
    }
    return profile;
}

Json::Value ProfileOfTheRun(Json::Value profile, const RunOptions& options) {
    ForEachEntry(profile, [&](Json::Value&, const char*, Json::ArrayIndex, Json::Value& entry) {
        for (const std::string& member : options.ignore) {
            entry.removeMember(member);
            for (const char* part : {"Video", "Audio"}) {
                if (Json::Value* inner = Child(entry, part)) {
                    if (inner->isObject()) inner->removeMember(member);
                }
            }
        }
    });
    return profile;
}

Json::Value ProfileToKeep(Json::Value current, const Json::Value& starting, const RunOptions& options) {
    if (const Json::Value* behaviour = Child(starting, "behaviour")) {
        current["behaviour"] = *behaviour;
    } else {
        current.removeMember("behaviour");
    }
    if (options.ignore.empty()) return current;
    // The device of the run did not know the members, so it never changed
    // them: they go back as they were.
    ForEachEntry(current, [&](Json::Value& channel, const char* stream, Json::ArrayIndex index, Json::Value& entry) {
        const Json::Value* before = EntryOf(starting, channel, stream, index);
        if (before == nullptr) return;
        for (const std::string& member : options.ignore) {
            if (before->isMember(member)) entry[member] = (*before)[member];
            for (const char* part : {"Video", "Audio"}) {
                const Json::Value* old = Child(*before, part);
                Json::Value* now = Child(entry, part);
                if (old != nullptr && now != nullptr && now->isObject() && old->isMember(member)) {
                    (*now)[member] = (*old)[member];
                }
            }
        }
    });
    return current;
}

}  // namespace kxconfig
