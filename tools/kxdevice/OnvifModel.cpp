#include "OnvifModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "vocabulary/ResolutionNames.h"

namespace kxdevice {

const char* const kProfilePrefix = "Profile_";
const char* const kVideoEncoderPrefix = "VideoEncoder_";
const char* const kAudioEncoderPrefix = "AudioEncoder_";
const char* const kVideoSourcePrefix = "VideoSource_";
const char* const kVideoSourceConfigPrefix = "VideoSourceConfig_";

namespace {

struct VideoName {
    const char* device;  // "Compression" in the table
    const char* onvif;
};
const VideoName kVideoNames[] = {{"H.264", "H264"}, {"H.265", "H265"}, {"MJPG", "JPEG"}};

// The audio compressions: their Media2 and ver10 names, and the bit rates
// (kbit/s) and sampling frequencies (kHz) the device offers for them, which
// its capabilities do not list.
struct AudioName {
    const char* device;
    const char* onvif;
    const char* ver10;  // "" where ver10's three encodings have none
    std::vector<int> bitrates;
    std::vector<int> sampleRates;
};
const AudioName kAudioNames[] = {
    {"G.711A", "PCMA", "G711", {64}, {8}},
    {"G.711Mu", "PCMU", "G711", {64}, {8}},
    {"AAC", "MP4A-LATM", "AAC", {32, 64, 128}, {8, 16, 32, 48}},
    {"PCM", "L16", "", {128, 256}, {8, 16}},
};

// The H.264 profiles that the device's "Profile" names.
const char* const kH264Profiles[] = {"Baseline", "Main", "High"};

// Without a GOP range in the capabilities, ten seconds of frames at most.
const int kGovSecondsMax = 10;

const VideoName* VideoByDevice(const std::string& name) {
    for (const VideoName& v : kVideoNames) {
        if (name == v.device) return &v;
    }
    return nullptr;
}

const VideoName* VideoByOnvif(const std::string& name) {
    for (const VideoName& v : kVideoNames) {
        if (name == v.onvif) return &v;
    }
    return nullptr;
}

const AudioName* AudioByDevice(const std::string& name) {
    for (const AudioName& a : kAudioNames) {
        if (name == a.device) return &a;
    }
    return nullptr;
}

const AudioName* AudioByOnvif(const std::string& name) {
    for (const AudioName& a : kAudioNames) {
        if (name == a.onvif) return &a;
    }
    return nullptr;
}

// "1080P" through the device's resolution table (PAL), or "WxH" itself.
bool SizeOfName(const std::string& name, Size& size) {
    const char* const* table = ResolutionTable(0);
    for (int row = 0; row < kResolutionSizedRowCount; ++row) {
        if (name != table[row]) continue;
        return std::sscanf(table[kResolutionRowCount + row], "%dx%d", &size.width, &size.height) == 2;
    }
    char tail = 0;
    return std::sscanf(name.c_str(), "%dx%d%c", &size.width, &size.height, &tail) == 2 && size.width > 0 &&
           size.height > 0;
}

const Json::Value& CapsEntry(const Json::Value& caps, int stream) {
    const Json::Value& entries = caps.isObject() ? caps[StreamMember(stream)] : Json::Value::nullSingleton();
    return entries.isArray() && !entries.empty() && entries[0].isObject() ? entries[0] : Json::Value::nullSingleton();
}

std::vector<std::string> Texts(const Json::Value& list) {
    std::vector<std::string> texts;
    if (!list.isArray()) return texts;
    for (const Json::Value& v : list) {
        if (v.isString()) texts.push_back(v.asString());
    }
    return texts;
}

int IntOf(const Json::Value& value, int fallback) { return value.isInt() ? value.asInt() : fallback; }

void AddSize(std::vector<Size>& sizes, Size size) {
    for (const Size& s : sizes) {
        if (s.width == size.width && s.height == size.height) return;
    }
    sizes.push_back(size);
}

template <typename T>
bool Contains(const std::vector<T>& list, const T& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

VideoOptions OptionsOfEncoding(const Json::Value& limits, const VideoName& name, const VideoEncoder* current,
                               int qualityMax) {
    VideoOptions options;
    options.encoding = name.onvif;
    const Json::Value& perEncoding = limits["IndividualResolution"][name.device];
    for (const std::string& text : Texts(perEncoding.isArray() ? perEncoding : limits["ResolutionTypes"])) {
        Size size{};
        if (SizeOfName(text, size)) AddSize(options.resolutions, size);
    }
    options.frameRateMax = std::max(1, IntOf(limits["FPSMax"], 1));
    const Json::Value& bitrates = limits["BitRateOptions"];
    if (bitrates.isArray() && bitrates.size() == 2) {
        options.bitrateMin = IntOf(bitrates[0], 0);
        options.bitrateMax = IntOf(bitrates[1], 0);
    }
    const Json::Value& gov = limits["GOPRange"];
    options.govMin = gov.isArray() && gov.size() == 2 ? IntOf(gov[0], 1) : 1;
    options.govMax = gov.isArray() && gov.size() == 2 ? IntOf(gov[1], 1) : kGovSecondsMax * options.frameRateMax;
    options.qualityMax = qualityMax;
    if (name.onvif == std::string("H264")) {
        for (const std::string& p : Texts(limits["H264Profile"])) {
            if (std::find(std::begin(kH264Profiles), std::end(kH264Profiles), p) != std::end(kH264Profiles))
                options.profiles.push_back(p);
        }
    } else if (name.onvif == std::string("H265")) {
        options.profiles.push_back("Main");
    }
    // What the stream runs now is always among its choices.
    if (current != nullptr) {
        AddSize(options.resolutions, Size{current->width, current->height});
        options.frameRateMax = std::max(options.frameRateMax, current->frameRate);
        options.bitrateMin = std::min(options.bitrateMin, current->bitrate);
        options.bitrateMax = std::max(options.bitrateMax, current->bitrate);
        options.govMax = std::max(options.govMax, current->govLength);
        if (!current->profile.empty() && !Contains(options.profiles, current->profile))
            options.profiles.push_back(current->profile);
    }
    return options;
}

std::string Dimensions(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

bool Refuse(std::string& reason, const std::string& text) {
    reason = text;
    return false;
}

}  // namespace

std::string ProfileToken(const StreamRef& ref) {
    return kProfilePrefix + std::to_string(ref.channel + 1) + "_" + std::to_string(ref.stream + 1);
}
std::string VideoEncoderToken(const StreamRef& ref) {
    return kVideoEncoderPrefix + std::to_string(ref.channel + 1) + "_" + std::to_string(ref.stream + 1);
}
std::string AudioEncoderToken(const StreamRef& ref) {
    return kAudioEncoderPrefix + std::to_string(ref.channel + 1) + "_" + std::to_string(ref.stream + 1);
}
std::string VideoSourceToken(int channel) { return kVideoSourcePrefix + std::to_string(channel + 1); }
std::string VideoSourceConfigToken(int channel) { return kVideoSourceConfigPrefix + std::to_string(channel + 1); }

namespace {

// A number of at most four digits from 1, the whole text.
bool SmallNumber(const std::string& text, int& number) {
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    number = std::atoi(text.c_str());
    return number >= 1;
}

}  // namespace

bool ParseStreamToken(const std::string& token, const char* prefix, StreamRef& ref) {
    const std::string start(prefix);
    if (token.compare(0, start.size(), start) != 0) return false;
    const std::string rest = token.substr(start.size());
    const std::size_t underscore = rest.find('_');
    int channel = 0;
    int stream = 0;
    if (underscore == std::string::npos || !SmallNumber(rest.substr(0, underscore), channel) ||
        !SmallNumber(rest.substr(underscore + 1), stream) || stream > 2)
        return false;
    ref.channel = channel - 1;
    ref.stream = stream - 1;
    return true;
}

bool ParseChannelToken(const std::string& token, const char* prefix, int& channel) {
    const std::string start(prefix);
    int number = 0;
    if (token.compare(0, start.size(), start) != 0 || !SmallNumber(token.substr(start.size()), number)) return false;
    channel = number - 1;
    return true;
}

const char* StreamMember(int stream) { return stream == 0 ? "MainFormat" : "ExtraFormat"; }

bool HasStream(const Json::Value& table, int stream) {
    const Json::Value& entries = table.isObject() ? table[StreamMember(stream)] : Json::Value::nullSingleton();
    return entries.isArray() && !entries.empty() && entries[0].isObject();
}

bool ReadVideo(const Json::Value& entry, VideoEncoder& video) {
    const Json::Value& v = entry["Video"];
    if (!v.isObject()) return false;
    const VideoName* name = VideoByDevice(v["Compression"].asString());
    if (name == nullptr) return false;
    video.encoding = name->onvif;
    video.profile = video.encoding == "H264" ? v["Profile"].asString() : video.encoding == "H265" ? "Main" : "";
    video.width = IntOf(v["Width"], 0);
    video.height = IntOf(v["Height"], 0);
    video.frameRate = IntOf(v["FPS"], 0);
    video.bitrate = IntOf(v["BitRate"], 0);
    video.govLength = IntOf(v["GOP"], 0);
    video.quality = IntOf(v["Quality"], 0);
    video.constantBitRate = v["BitRateControl"].asString() == "CBR";
    return true;
}

bool ReadAudio(const Json::Value& entry, AudioEncoder& audio) {
    const Json::Value& a = entry["Audio"];
    if (!a.isObject()) return false;
    const AudioName* name = AudioByDevice(a["Compression"].asString());
    if (name == nullptr) return false;
    audio.encoding = name->onvif;
    audio.bitrate = IntOf(a["Bitrate"], 0);
    audio.sampleRate = (IntOf(a["Frequency"], 0) + 500) / 1000;
    return true;
}

bool AudioEnabled(const Json::Value& entry) { return entry["AudioEnable"].isBool() && entry["AudioEnable"].asBool(); }

std::vector<VideoOptions> VideoOptionsOf(const Json::Value& caps, const Json::Value& entry, int stream) {
    std::vector<VideoOptions> all;
    const Json::Value& limits = CapsEntry(caps, stream)["Video"];
    VideoEncoder current;
    const bool hasCurrent = ReadVideo(entry, current);
    const int qualityMax = std::max(1, IntOf(entry["Video"]["QualityRange"], 1));
    for (const std::string& compression : Texts(limits["CompressionTypes"])) {
        const VideoName* name = VideoByDevice(compression);
        if (name == nullptr) continue;
        const bool same = hasCurrent && current.encoding == name->onvif;
        all.push_back(OptionsOfEncoding(limits, *name, same ? &current : nullptr, qualityMax));
    }
    return all;
}

std::vector<AudioOptions> AudioOptionsOf(const Json::Value& caps, const Json::Value& entry, int stream) {
    std::vector<AudioOptions> all;
    AudioEncoder current;
    const bool hasCurrent = ReadAudio(entry, current);
    for (const std::string& compression : Texts(CapsEntry(caps, stream)["Audio"]["CompressionTypes"])) {
        const AudioName* name = AudioByDevice(compression);
        if (name == nullptr) continue;
        AudioOptions options{name->onvif, name->bitrates, name->sampleRates};
        if (hasCurrent && current.encoding == name->onvif) {
            if (!Contains(options.bitrates, current.bitrate)) options.bitrates.push_back(current.bitrate);
            if (!Contains(options.sampleRates, current.sampleRate)) options.sampleRates.push_back(current.sampleRate);
        }
        all.push_back(options);
    }
    return all;
}

std::string Ver10AudioName(const std::string& encoding) {
    const AudioName* name = AudioByOnvif(encoding);
    return name == nullptr ? "" : name->ver10;
}

std::string AudioFromVer10(const std::string& ver10, const std::string& current) {
    if (Ver10AudioName(current) == ver10) return current;
    for (const AudioName& a : kAudioNames) {
        if (ver10 == a.ver10) return a.onvif;
    }
    return "";
}

bool ApplyVideo(const std::vector<VideoOptions>& options, const VideoEncoder& video, Json::Value& entry,
                std::string& reason) {
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const VideoOptions& o) { return o.encoding == video.encoding; });
    if (found == options.end()) return Refuse(reason, "the stream offers no encoding " + video.encoding);
    const VideoOptions& o = *found;
    const bool sized = std::any_of(o.resolutions.begin(), o.resolutions.end(),
                                   [&](const Size& s) { return s.width == video.width && s.height == video.height; });
    if (!sized) return Refuse(reason, Dimensions(video.width, video.height) + " is not a resolution of " + o.encoding);
    if (video.frameRate < 1 || video.frameRate > o.frameRateMax)
        return Refuse(reason, "frame rate " + std::to_string(video.frameRate) + " is outside 1 to " +
                                  std::to_string(o.frameRateMax));
    if (video.bitrate < o.bitrateMin || video.bitrate > o.bitrateMax)
        return Refuse(reason, "bit rate " + std::to_string(video.bitrate) + " is outside " +
                                  std::to_string(o.bitrateMin) + " to " + std::to_string(o.bitrateMax));
    if (o.encoding != "JPEG" && (video.govLength < o.govMin || video.govLength > o.govMax))
        return Refuse(reason, "GOV length " + std::to_string(video.govLength) + " is outside " +
                                  std::to_string(o.govMin) + " to " + std::to_string(o.govMax));
    if (video.quality < 1 || video.quality > o.qualityMax)
        return Refuse(reason,
                      "quality " + std::to_string(video.quality) + " is outside 1 to " + std::to_string(o.qualityMax));
    if (!o.profiles.empty() && !Contains(o.profiles, video.profile))
        return Refuse(reason, "profile " + video.profile + " is not one of " + o.encoding);
    Json::Value& v = entry["Video"];
    const bool resized = IntOf(v["Width"], 0) != video.width || IntOf(v["Height"], 0) != video.height;
    v["Compression"] = VideoByOnvif(video.encoding)->device;
    if (video.encoding == "H264") v["Profile"] = video.profile;
    v["Width"] = video.width;
    v["Height"] = video.height;
    v["FPS"] = video.frameRate;
    v["BitRate"] = video.bitrate;
    if (o.encoding != "JPEG") v["GOP"] = video.govLength;
    v["Quality"] = video.quality;
    if (v.isMember("BitRateControl") || video.constantBitRate)
        v["BitRateControl"] = video.constantBitRate ? "CBR" : "VBR";
    // The device's own name of the former size no longer fits.
    if (resized) v.removeMember("CustomResolutionName");
    return true;
}

bool ApplyAudio(const std::vector<AudioOptions>& options, const AudioEncoder& audio, Json::Value& entry,
                std::string& reason) {
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const AudioOptions& o) { return o.encoding == audio.encoding; });
    if (found == options.end()) return Refuse(reason, "the stream offers no audio encoding " + audio.encoding);
    if (!Contains(found->bitrates, audio.bitrate))
        return Refuse(reason, "audio bit rate " + std::to_string(audio.bitrate) + " is not offered");
    if (!Contains(found->sampleRates, audio.sampleRate))
        return Refuse(reason, "sample rate " + std::to_string(audio.sampleRate) + " kHz is not offered");
    Json::Value& a = entry["Audio"];
    a["Compression"] = AudioByOnvif(audio.encoding)->device;
    a["Bitrate"] = audio.bitrate;
    a["Frequency"] = audio.sampleRate * 1000;
    return true;
}

}  // namespace kxdevice
