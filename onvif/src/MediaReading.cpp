#include "MediaReading.h"

#include <algorithm>
#include <set>

#include "ConfigReader.h"
#include "DeviceNetSdk.h"
#include "DeviceNetSdkOnvif.h"
#include "MediaLimits.h"
#include "OptionsReader.h"
#include "XmlNames.h"

namespace onvif {

namespace {

template <class Config, class Read>
bool AddConfig(pugi::xml_node element, MediaVersion version, std::map<std::string, Config>& configs, KeptElements& kept,
               Read read) {
    Config config;
    if (!read(element, version, config)) return false;
    if (configs.count(config.token)) return true;
    if (configs.size() >= kMaxConfigurations) return false;
    CopyWithNamespaces(element, kept[config.token]);
    configs.emplace(config.token, std::move(config));
    return true;
}

bool Contains(const std::vector<std::string>& tokens, const std::string& token) {
    return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

}  // namespace

int Optional(int result) { return result == SDK_ERR_SOAP_FAULT ? SDK_OK : result; }

CMediaReading::CMediaReading(ISoapChannel& channel, MediaVersion version, ISoapChannel::Clock::time_point deadline,
                             MediaSnapshot& media, KeptElements& video, KeptElements& audio, KeptOptions& options)
    : m_channel(channel),
      m_version(version),
      m_deadline(deadline),
      m_media(media),
      m_video(video),
      m_audio(audio),
      m_options(options) {}

int CMediaReading::Read() {
    m_media = MediaSnapshot();
    m_media.version = m_version;
    m_video.clear();
    m_audio.clear();
    int result = m_version == MediaVersion::Ver10 ? ReadVer10Lists(*this) : ReadMedia2Lists(*this);
    if (result == SDK_OK) result = ReadAddableAudio();
    if (result == SDK_OK) result = ReadOptions();
    if (result == SDK_OK) result = CheckReferences();
    return result;
}

int CMediaReading::Call(CMediaRequest& request, MediaReply& reply) {
    return CallMedia(m_channel, request, m_deadline, reply);
}

int CMediaReading::CallFor(const char* operation, const char* member, const std::string& token, MediaReply& reply) {
    CMediaRequest request(m_version, operation);
    request.Add(member, token);
    return Call(request, reply);
}

bool CMediaReading::AddVideoConfig(pugi::xml_node element) {
    return AddConfig(element, m_version, m_media.videoConfigs, m_video, ReadVideoConfig);
}

bool CMediaReading::AddAudioConfig(pugi::xml_node element) {
    return AddConfig(element, m_version, m_media.audioConfigs, m_audio, ReadAudioConfig);
}

void CMediaReading::AddSource(const std::string& token) {
    if (!token.empty() && m_media.videoSources.size() < kMaxVideoSources && !Contains(m_media.videoSources, token)) {
        m_media.videoSources.push_back(token);
    }
}

bool CMediaReading::AddProfile(const MediaProfile& profile) {
    if (profile.token.empty()) return false;
    if (m_media.profiles.size() < kMaxProfiles) m_media.profiles.push_back(profile);
    return true;
}

// The audio encoder configurations that a profile with video and without
// audio may take: Media2 lists them for a profile token, ver10 asks for the
// compatible ones.
int CMediaReading::ReadAddableAudio() {
    const char* operation =
        m_version == MediaVersion::Ver10 ? "GetCompatibleAudioEncoderConfigurations" : "GetAudioEncoderConfigurations";
    for (const MediaProfile& profile : m_media.profiles) {
        if (profile.videoEncoderToken.empty() || !profile.audioEncoderToken.empty()) continue;
        MediaReply reply;
        const int result = CallFor(operation, "ProfileToken", profile.token, reply);
        if (result != SDK_OK) {
            if (Optional(result) == SDK_OK) continue;
            return result;
        }
        std::vector<std::string>& addable = m_media.addableAudio[profile.token];
        for (pugi::xml_node element :
             Children(reply.response, MediaNamespace(m_version), "Configurations", kMaxConfigurations)) {
            if (AddAudioConfig(element)) addable.push_back(Attribute(element, "token").value());
        }
    }
    return SDK_OK;
}

// The options of every configuration a profile holds or may take.
int CMediaReading::ReadOptions() {
    std::set<std::string> video;
    std::set<std::string> audio;
    for (const MediaProfile& profile : m_media.profiles) {
        if (!profile.videoEncoderToken.empty()) video.insert(profile.videoEncoderToken);
        if (!profile.audioEncoderToken.empty()) audio.insert(profile.audioEncoderToken);
    }
    for (const auto& [profile, tokens] : m_media.addableAudio) audio.insert(tokens.begin(), tokens.end());
    for (const std::string& token : video) {
        if (!m_media.videoConfigs.count(token)) continue;
        if (const auto kept = m_options.video.find(token); kept != m_options.video.end()) {
            m_media.videoOptions[token] = kept->second;
            continue;
        }
        MediaReply reply;
        const int result = CallFor("GetVideoEncoderConfigurationOptions", "ConfigurationToken", token, reply);
        if (result != SDK_OK) return result;
        m_media.videoOptions[token] = m_options.video[token] = ReadVideoOptions(reply.response, m_version);
    }
    for (const std::string& token : audio) {
        if (!m_media.audioConfigs.count(token)) continue;
        if (const auto kept = m_options.audio.find(token); kept != m_options.audio.end()) {
            m_media.audioOptions[token] = kept->second;
            continue;
        }
        MediaReply reply;
        const int result = CallFor("GetAudioEncoderConfigurationOptions", "ConfigurationToken", token, reply);
        if (result != SDK_OK) {
            if (Optional(result) == SDK_OK) continue;
            return result;
        }
        m_media.audioOptions[token] = m_options.audio[token] = ReadAudioOptions(reply.response, m_version);
    }
    return SDK_OK;
}

// A profile that names a configuration the device did not describe leaves
// the snapshot without what the translation needs.
int CMediaReading::CheckReferences() const {
    for (const MediaProfile& profile : m_media.profiles) {
        if (!profile.videoEncoderToken.empty() && !m_media.videoConfigs.count(profile.videoEncoderToken)) {
            return SDK_ERR_BAD_REPLY;
        }
        if (!profile.audioEncoderToken.empty() && !m_media.audioConfigs.count(profile.audioEncoderToken)) {
            return SDK_ERR_BAD_REPLY;
        }
    }
    return SDK_OK;
}

}  // namespace onvif
