#include "TranslationAudio.h"

#include <algorithm>

#include "TranslationNames.h"
#include "TranslationShared.h"

namespace onvif {
namespace {

const int kHzPerKhz = 1000;

template <typename T>
bool Holds(const std::vector<T>& list, const T& v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// The audio configuration the stream holds, or the one switching audio on
// adds; null for none.
const AudioEncoderConfig* Addable(const Stream& stream, const MediaSnapshot& media) {
    auto addable = media.addableAudio.find(stream.profile->token);
    if (addable == media.addableAudio.end()) return nullptr;
    for (const std::string& token : addable->second) {
        auto config = media.audioConfigs.find(token);
        if (config != media.audioConfigs.end()) return &config->second;
    }
    return nullptr;
}

std::string NameOf(const std::string& encoding) {
    const std::string name = LibraryAudioName(encoding);
    return name.empty() ? encoding : name;
}

std::string Compression(const std::string& name, const std::vector<AudioEncodingOptions>& options,
                        AudioEncoderConfig& next) {
    const std::vector<std::string> encodings = OnvifAudioEncodings(name);
    if (encodings.empty()) return "ONVIF has no audio encoding " + name;
    if (Holds(encodings, next.encoding)) return "";
    for (const std::string& encoding : encodings) {
        if (OptionsOf(options, encoding) != nullptr) {
            next.encoding = encoding;
            return "";
        }
    }
    return "the device offers no " + name + " on " + next.token;
}

std::string Frequency(const Json::Value& hertz, const AudioEncodingOptions* options, AudioEncoderConfig& next) {
    if (!hertz.isIntegral()) return "Audio.Frequency must be a whole number of Hz";
    const Json::Int64 hz = hertz.asInt64();
    if (hz <= 0 || hz % kHzPerKhz != 0)
        return "ONVIF gives sample rates in whole kHz: " + std::to_string(hz) + " Hz cannot be set";
    const int khz = static_cast<int>(hz / kHzPerKhz);
    if (options != nullptr && !options->sampleRates.empty() && !Holds(options->sampleRates, khz))
        return "the device offers no sample rate " + std::to_string(hz) + " Hz for " + NameOf(next.encoding) + " on " +
               next.token;
    next.sampleRate = khz;
    return "";
}

// Under a new encoding, a bit rate or sample rate it does not list gives
// way to the first it lists.
void FitEncoding(const AudioEncodingOptions* options, AudioEncoderConfig& next) {
    if (options == nullptr) return;
    if (!options->bitrates.empty() && !Holds(options->bitrates, next.bitrate)) next.bitrate = options->bitrates.front();
    if (!options->sampleRates.empty() && !Holds(options->sampleRates, next.sampleRate))
        next.sampleRate = options->sampleRates.front();
}

std::string Members(const Json::Value& audio, const AudioEncoderConfig& config, const MediaSnapshot& media,
                    AudioEncoderConfig& next) {
    const std::vector<AudioEncodingOptions>& options = AudioOptionsOf(media, config.token);
    next = config;
    if (audio.isMember("Compression")) {
        if (!audio["Compression"].isString()) return "Audio.Compression must be a text";
        const std::string refusal = Compression(audio["Compression"].asString(), options, next);
        if (!refusal.empty()) return refusal;
    }
    const AudioEncodingOptions* chosen = OptionsOf(options, next.encoding);
    if (next.encoding != config.encoding && !audio.isMember("Frequency")) FitEncoding(chosen, next);
    if (audio.isMember("Frequency")) {
        const std::string refusal = Frequency(audio["Frequency"], chosen, next);
        if (!refusal.empty()) return refusal;
        if (next.encoding != config.encoding && chosen != nullptr && !chosen->bitrates.empty() &&
            !Holds(chosen->bitrates, next.bitrate))
            next.bitrate = chosen->bitrates.front();
    }
    return "";
}

}  // namespace

Json::Value AudioMembers(const AudioEncoderConfig& config) {
    Json::Value audio(Json::objectValue);
    audio["Compression"] = NameOf(config.encoding);
    audio["Frequency"] = config.sampleRate * kHzPerKhz;
    return audio;
}

Json::Value AudioCompressionTypes(const Stream& stream, const MediaSnapshot& media) {
    const AudioEncoderConfig* config = stream.audio != nullptr ? stream.audio : Addable(stream, media);
    Json::Value types(Json::arrayValue);
    if (config == nullptr) return types;
    std::vector<std::string> names;
    for (const AudioEncodingOptions& options : AudioOptionsOf(media, config->token)) {
        const std::string name = LibraryAudioName(options.encoding);
        if (!name.empty() && !Holds(names, name)) names.push_back(name);
    }
    for (const std::string& name : names) types.append(name);
    return types;
}

std::string PlanAudio(const Json::Value& changed, const Stream& stream, const MediaSnapshot& media,
                      MediaChanges& changes) {
    const MediaProfile& profile = *stream.profile;
    const AudioEncoderConfig* config = stream.audio;
    if (changed.isMember("AudioEnable")) {
        if (!changed["AudioEnable"].isConvertibleTo(Json::booleanValue)) return "AudioEnable must be true or false";
        const bool on = changed["AudioEnable"].asBool();
        if (on && config == nullptr) {
            config = Addable(stream, media);
            if (config == nullptr)
                return "the device offers no audio encoder configuration to add to the profile " +
                       Called(profile.name, profile.token);
            changes.addAudio.emplace_back(profile.token, config->token);
        } else if (!on && config != nullptr) {
            changes.removeAudio.push_back(profile.token);
            return "";
        }
    }
    // With audio off the "Audio" members have no configuration to go to;
    // the library's document keeps them from before.
    const Json::Value& audio = changed["Audio"];
    if (config == nullptr || audio.isNull() || audio.empty()) return "";
    AudioEncoderConfig next;
    const std::string refusal = Members(audio, *config, media, next);
    if (!refusal.empty()) return refusal;
    if (SameAudio(next, *config)) return "";
    return AddAudioChange(next, profile, media, changes);
}

}  // namespace onvif
