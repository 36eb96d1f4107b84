#include "ConfigFields.h"

#include "MediaNames.h"
#include "MediaValues.h"

namespace onvif {

namespace {

using Video = VideoEncoderConfig;
using Audio = AudioEncoderConfig;

std::optional<std::string> Number(double value) { return FormatNumber(value); }

void ReadInt(int& into, const std::string& text) { into = ParseInt(text).value_or(into); }
void ReadDouble(double& into, const std::string& text) { into = ParseNumber(text).value_or(into); }

// The members both versions share.
ConfigField<Video> VideoName() {
    return {"",
            "Name",
            false,
            nullptr,
            [](Video& c, const std::string& t) { c.name = t; },
            [](const Video& c) -> std::optional<std::string> { return c.name; }};
}
ConfigField<Video> VideoUseCount() {
    return {"", "UseCount", false, nullptr, [](Video& c, const std::string& t) { ReadInt(c.useCount, t); }, nullptr};
}
ConfigField<Video> VideoEncoding() {
    return {"",
            "Encoding",
            false,
            nullptr,
            [](Video& c, const std::string& t) { c.encoding = t; },
            [](const Video& c) -> std::optional<std::string> { return c.encoding; }};
}
ConfigField<Video> Width() {
    return {"Resolution",
            "Width",
            false,
            nullptr,
            [](Video& c, const std::string& t) { ReadInt(c.resolution.width, t); },
            [](const Video& c) -> std::optional<std::string> { return std::to_string(c.resolution.width); }};
}
ConfigField<Video> Height() {
    return {"Resolution",
            "Height",
            false,
            nullptr,
            [](Video& c, const std::string& t) { ReadInt(c.resolution.height, t); },
            [](const Video& c) -> std::optional<std::string> { return std::to_string(c.resolution.height); }};
}
ConfigField<Video> Quality() {
    return {"",
            "Quality",
            false,
            nullptr,
            [](Video& c, const std::string& t) { ReadDouble(c.quality, t); },
            [](const Video& c) { return Number(c.quality); }};
}
ConfigField<Video> FrameRateLimit() {
    return {"RateControl",
            "FrameRateLimit",
            false,
            nullptr,
            [](Video& c, const std::string& t) { ReadDouble(c.frameRateLimit, t); },
            [](const Video& c) { return c.hasRateControl ? Number(c.frameRateLimit) : std::nullopt; }};
}
ConfigField<Video> BitrateLimit() {
    return {"RateControl",
            "BitrateLimit",
            false,
            nullptr,
            [](Video& c, const std::string& t) { c.bitrateLimit = ParseInteger(t).value_or(c.bitrateLimit); },
            [](const Video& c) -> std::optional<std::string> {
                if (!c.hasRateControl) return std::nullopt;
                return std::to_string(c.bitrateLimit);
            }};
}

// Media2 makes GOP length and profile attributes of the configuration;
// ver10 keeps them in the section of the encoding.
ConfigField<Video> GovLength(const char* part, bool attribute, const char* encoding) {
    return {part,
            "GovLength",
            attribute,
            encoding,
            [](Video& c, const std::string& t) {
                if (auto value = ParseInt(t)) c.govLength = value;
            },
            [](const Video& c) -> std::optional<std::string> {
                if (!c.govLength) return std::nullopt;
                return std::to_string(*c.govLength);
            }};
}
ConfigField<Video> Profile(const char* part, const char* local, bool attribute, const char* encoding) {
    return {part,
            local,
            attribute,
            encoding,
            [](Video& c, const std::string& t) { c.profile = t; },
            [](const Video& c) -> std::optional<std::string> {
                if (c.profile.empty()) return std::nullopt;
                return c.profile;
            }};
}

ConfigSchema<Video> Media2Video() {
    ConfigSchema<Video> schema;
    schema.fields = {
        VideoName(),
        VideoUseCount(),
        VideoEncoding(),
        Width(),
        Height(),
        Quality(),
        FrameRateLimit(),
        BitrateLimit(),
        {"RateControl", "ConstantBitRate", true, nullptr,
         [](Video& c, const std::string& t) {
             if (auto value = ParseBoolean(t)) c.constantBitRate = value;
         },
         [](const Video& c) -> std::optional<std::string> {
             if (!c.hasRateControl || !c.constantBitRate) return std::nullopt;
             return *c.constantBitRate ? "true" : "false";
         }},
        GovLength("", true, nullptr),
        Profile("", "Profile", true, nullptr),
    };
    schema.order = {
        {"", {"Name", "UseCount", "Encoding", "Resolution", "RateControl", "Multicast", "Quality"}},
        {"Resolution", {"Width", "Height"}},
        {"RateControl", {"FrameRateLimit", "BitrateLimit"}},
    };
    return schema;
}

ConfigSchema<Video> Ver10Video() {
    ConfigSchema<Video> schema;
    schema.fields = {
        VideoName(),
        VideoUseCount(),
        VideoEncoding(),
        Width(),
        Height(),
        Quality(),
        FrameRateLimit(),
        {"RateControl", "EncodingInterval", false, nullptr,
         [](Video& c, const std::string& t) { ReadInt(c.encodingInterval, t); },
         [](const Video& c) -> std::optional<std::string> {
             if (!c.hasRateControl) return std::nullopt;
             return std::to_string(c.encodingInterval);
         }},
        BitrateLimit(),
        GovLength("H264", false, "H264"),
        Profile("H264", "H264Profile", false, "H264"),
        GovLength("MPEG4", false, "MPEG4"),
        {"MPEG4", "Mpeg4Profile", false, "MPEG4",
         [](Video& c, const std::string& t) { c.profile = Mpeg4ProfileFromVer10(t); },
         [](const Video& c) -> std::optional<std::string> {
             if (c.profile.empty()) return std::nullopt;
             return Mpeg4ProfileToVer10(c.profile);
         }},
    };
    schema.order = {
        {"",
         {"Name", "UseCount", "Encoding", "Resolution", "Quality", "RateControl", "MPEG4", "H264", "Multicast",
          "SessionTimeout"}},
        {"Resolution", {"Width", "Height"}},
        {"RateControl", {"FrameRateLimit", "EncodingInterval", "BitrateLimit"}},
        {"H264", {"GovLength", "H264Profile"}},
        {"MPEG4", {"GovLength", "Mpeg4Profile"}},
    };
    return schema;
}

ConfigSchema<Audio> AudioFor(MediaVersion version) {
    const bool ver10 = version == MediaVersion::Ver10;
    ConfigSchema<Audio> schema;
    schema.fields = {
        {"", "Name", false, nullptr, [](Audio& c, const std::string& t) { c.name = t; },
         [](const Audio& c) -> std::optional<std::string> { return c.name; }},
        {"", "UseCount", false, nullptr, [](Audio& c, const std::string& t) { ReadInt(c.useCount, t); }, nullptr},
        ver10
            ? ConfigField<Audio>{"", "Encoding", false, nullptr,
                                 [](Audio& c, const std::string& t) { c.encoding = AudioEncodingFromVer10(t); },
                                 [](const Audio& c) { return AudioEncodingToVer10(c.encoding); }}
            : ConfigField<Audio>{"", "Encoding", false, nullptr, [](Audio& c, const std::string& t) { c.encoding = t; },
                                 [](const Audio& c) -> std::optional<std::string> { return c.encoding; }},
        {"", "Bitrate", false, nullptr, [](Audio& c, const std::string& t) { ReadInt(c.bitrate, t); },
         [](const Audio& c) -> std::optional<std::string> { return std::to_string(c.bitrate); }},
        {"", "SampleRate", false, nullptr, [](Audio& c, const std::string& t) { ReadInt(c.sampleRate, t); },
         [](const Audio& c) -> std::optional<std::string> { return std::to_string(c.sampleRate); }},
    };
    if (ver10) {
        schema.order = {{"", {"Name", "UseCount", "Encoding", "Bitrate", "SampleRate", "Multicast", "SessionTimeout"}}};
    } else {
        schema.order = {{"", {"Name", "UseCount", "Encoding", "Multicast", "Bitrate", "SampleRate"}}};
    }
    return schema;
}

}  // namespace

const ConfigSchema<VideoEncoderConfig>& VideoSchema(MediaVersion version) {
    static const ConfigSchema<Video> media2 = Media2Video();
    static const ConfigSchema<Video> ver10 = Ver10Video();
    return version == MediaVersion::Ver10 ? ver10 : media2;
}

const ConfigSchema<AudioEncoderConfig>& AudioSchema(MediaVersion version) {
    static const ConfigSchema<Audio> media2 = AudioFor(MediaVersion::Media2);
    static const ConfigSchema<Audio> ver10 = AudioFor(MediaVersion::Ver10);
    return version == MediaVersion::Ver10 ? ver10 : media2;
}

}  // namespace onvif
