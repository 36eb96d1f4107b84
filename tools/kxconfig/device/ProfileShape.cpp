#include "device/ProfileShape.h"

#include <set>
#include <string>

#include "core/Errors.h"
#include "common/JsonText.h"

namespace kxconfig {

namespace {

enum class Kind { Count, Flag, Text, Texts, Pair, Object };

struct Member {
    const char* name;
    Kind kind;
    bool required;
};

// What the library reads of a format entry of the configuration table.
const Member kEntry[] = {
    {"VideoEnable", Kind::Flag, false},
    {"AudioEnable", Kind::Flag, false},
    {"Video", Kind::Object, true},
    {"Audio", Kind::Object, false},  // needed with AudioEnable true (see CheckTable)
};
// clang-format off
const Member kVideo[] = {
    {"Compression", Kind::Text, true},  {"Width", Kind::Count, true},
    {"Height", Kind::Count, true},      {"FPS", Kind::Count, true},
    {"GOP", Kind::Count, true},         {"BitRate", Kind::Count, true},
    {"BitRateControl", Kind::Text, true}, {"Quality", Kind::Count, true},
    {"QualityRange", Kind::Count, false}, {"Profile", Kind::Text, false},
    {"SVCTLayer", Kind::Count, false},  {"CustomResolutionName", Kind::Text, false},
};
// clang-format on
const Member kAudio[] = {
    {"Compression", Kind::Text, true},
    {"Frequency", Kind::Count, true},
    {"Depth", Kind::Count, false},
    {"Bitrate", Kind::Count, false},
};
// And of a format entry of the capabilities, all of it optional.
const Member kCapsEntry[] = {{"Video", Kind::Object, false}, {"Audio", Kind::Object, false}};
// clang-format off
const Member kCapsVideo[] = {
    {"FPSMax", Kind::Count, false},          {"BitRateOptions", Kind::Pair, false},
    {"ResolutionTypes", Kind::Texts, false}, {"IndividualResolution", Kind::Object, false},
    {"CompressionTypes", Kind::Texts, false}, {"H264Profile", Kind::Texts, false},
};
// clang-format on
const Member kCapsAudio[] = {{"CompressionTypes", Kind::Texts, false}};
const Member kProfile[] = {
    {"model", Kind::Text, false}, {"methods", Kind::Texts, false}, {"behaviour", Kind::Object, false}};
const Member kBehaviour[] = {{"adaptOutOfRange", Kind::Flag, false}, {"ignoreUnknownMembers", Kind::Flag, false}};
const Member kChannel[] = {
    {"channel", Kind::Count, true}, {"table", Kind::Object, true}, {"caps", Kind::Object, false}};

const char* Expected(Kind kind) {
    switch (kind) {
        case Kind::Count: return "a whole number from 0 to 2147483647";
        case Kind::Flag: return "true or false";
        case Kind::Text: return "a string";
        case Kind::Texts: return "an array of strings";
        case Kind::Pair: return "an array of two whole numbers";
        case Kind::Object: return "an object";
    }
    return "";
}

bool IsCount(const Json::Value& value) { return value.isInt() && value.asInt() >= 0; }

bool IsTexts(const Json::Value& value) {
    if (!value.isArray()) return false;
    for (const Json::Value& text : value) {
        if (!text.isString()) return false;
    }
    return true;
}

bool Fits(Kind kind, const Json::Value& value) {
    switch (kind) {
        case Kind::Count: return IsCount(value);
        case Kind::Flag: return value.isBool();
        case Kind::Text: return value.isString();
        case Kind::Texts: return IsTexts(value);
        case Kind::Pair: return value.isArray() && value.size() == 2 && IsCount(value[0]) && IsCount(value[1]);
        case Kind::Object: return value.isObject();
    }
    return false;
}

// The value as the message quotes it: compact, and short.
std::string Quoted(const Json::Value& value) {
    std::string text = kxcommon::CompactJson(value);
    if (text.size() > 40) text = text.substr(0, 37) + "...";
    return text;
}

[[noreturn]] void Wrong(const std::string& where, const Json::Value& value, const std::string& expected) {
    throw UsageError(where + " is " + Quoted(value) + ", not " + expected);
}

[[noreturn]] void Missing(const std::string& where, const std::string& expected) {
    throw UsageError(where + " is missing (" + expected + ")");
}

template <std::size_t N>
void CheckMembers(const Json::Value& object, const std::string& where, const Member (&members)[N]) {
    for (const Member& member : members) {
        const std::string path = where + (where.empty() ? "" : ".") + member.name;
        if (!object.isMember(member.name)) {
            if (member.required) Missing(path, Expected(member.kind));
            continue;
        }
        if (!Fits(member.kind, object[member.name])) Wrong(path, object[member.name], Expected(member.kind));
    }
}

// `stream` of a table or of capabilities: an array of format entries,
// which a table must have at least one of.
const Json::Value& Entries(const Json::Value& parent, const std::string& where, const char* stream, bool required) {
    const std::string path = where + "." + stream;
    const char* expected = "a non-empty array of format entries";
    if (!parent.isMember(stream)) {
        if (required) Missing(path, expected);
        return Json::Value::nullSingleton();
    }
    const Json::Value& entries = parent[stream];
    if (!entries.isArray() || (required && entries.empty())) Wrong(path, entries, expected);
    for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
        if (!entries[i].isObject()) Wrong(path + "[" + std::to_string(i) + "]", entries[i], "an object");
    }
    return entries;
}

void CheckTable(const Json::Value& table, const std::string& where) {
    // A camera may have no extra stream, and a stream without audio no
    // audio settings (as ONVIF cameras are captured).
    for (const char* stream : {"MainFormat", "ExtraFormat"}) {
        const bool main = std::string(stream) == "MainFormat";
        if (!main && !table.isMember(stream)) continue;
        const Json::Value& entries = Entries(table, where, stream, main);
        for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
            const std::string entry = where + "." + stream + "[" + std::to_string(i) + "]";
            CheckMembers(entries[i], entry, kEntry);
            CheckMembers(entries[i]["Video"], entry + ".Video", kVideo);
            const bool audio = entries[i]["AudioEnable"].isBool() && entries[i]["AudioEnable"].asBool();
            if (audio || entries[i].isMember("Audio")) CheckMembers(entries[i]["Audio"], entry + ".Audio", kAudio);
        }
    }
}

void CheckCaps(const Json::Value& caps, const std::string& where) {
    for (const char* stream : {"MainFormat", "ExtraFormat"}) {
        const Json::Value& entries = Entries(caps, where, stream, false);
        for (Json::ArrayIndex i = 0; i < entries.size(); ++i) {
            const std::string entry = where + "." + stream + "[" + std::to_string(i) + "]";
            CheckMembers(entries[i], entry, kCapsEntry);
            const Json::Value& video = entries[i].get("Video", Json::Value(Json::objectValue));
            CheckMembers(video, entry + ".Video", kCapsVideo);
            const Json::Value& modes = video.get("IndividualResolution", Json::Value(Json::objectValue));
            for (const std::string& mode : modes.getMemberNames()) {
                if (!IsTexts(modes[mode])) {
                    Wrong(entry + ".Video.IndividualResolution." + mode, modes[mode], Expected(Kind::Texts));
                }
            }
            CheckMembers(entries[i].get("Audio", Json::Value(Json::objectValue)), entry + ".Audio", kCapsAudio);
        }
    }
}

}  // namespace

void CheckProfileShape(const Json::Value& profile) {
    if (!profile.isObject()) Wrong("the profile", profile, "an object");
    CheckMembers(profile, "", kProfile);
    if (profile.isMember("behaviour")) CheckMembers(profile["behaviour"], "behaviour", kBehaviour);
    const Json::Value& channels = profile["channels"];
    if (!profile.isMember("channels")) Missing("channels", "a non-empty array of channels");
    if (!channels.isArray() || channels.empty()) Wrong("channels", channels, "a non-empty array of channels");
    std::set<int> numbers;
    for (Json::ArrayIndex i = 0; i < channels.size(); ++i) {
        const std::string where = "channels[" + std::to_string(i) + "]";
        const Json::Value& channel = channels[i];
        if (!channel.isObject()) Wrong(where, channel, "an object");
        CheckMembers(channel, where, kChannel);
        if (!numbers.insert(channel["channel"].asInt()).second) {
            throw UsageError(where + ".channel " + std::to_string(channel["channel"].asInt()) + " is given twice");
        }
        CheckTable(channel["table"], where + ".table");
        if (channel.isMember("caps")) CheckCaps(channel["caps"], where + ".caps");
    }
}

}  // namespace kxconfig
