#include "MediaClient.h"

#include "DeviceNetSdk.h"
#include "MediaApply.h"
#include "MediaReading.h"

namespace onvif {

namespace {

template <class Config, class Send>
int SendEach(const std::vector<Config>& configs, std::map<std::string, pugi::xml_document>& kept, Send send) {
    for (const Config& config : configs) {
        const auto found = kept.find(config.token);
        if (found == kept.end()) return SDK_ERR_INVALID_ARGUMENT;
        if (const int result = send(found->second, config)) return result;
    }
    return SDK_OK;
}

}  // namespace

CMediaClient::CMediaClient(ISoapChannel& channel, MediaVersion version) : m_channel(channel), m_version(version) {}

int CMediaClient::Read(MediaSnapshot& media, Clock::time_point deadline) {
    CMediaReading reading(m_channel, m_version, deadline, media, m_videoElements, m_audioElements, m_options);
    return reading.Read();
}

int CMediaClient::Apply(const MediaChanges& changes, Clock::time_point deadline) {
    m_options = KeptOptions();
    const MediaTarget target{m_channel, m_version, deadline};
    int result = SendEach(changes.video, m_videoElements, [&](pugi::xml_document& kept, const VideoEncoderConfig& c) {
        return SendVideoConfig(target, kept, c);
    });
    if (result == SDK_OK) {
        result = SendEach(changes.audio, m_audioElements, [&](pugi::xml_document& kept, const AudioEncoderConfig& c) {
            return SendAudioConfig(target, kept, c);
        });
    }
    for (const auto& [profile, configuration] : changes.addAudio) {
        if (result == SDK_OK) result = AddAudioToProfile(target, profile, configuration);
    }
    for (const std::string& profile : changes.removeAudio) {
        if (result == SDK_OK) result = RemoveAudioFromProfile(target, profile);
    }
    return result;
}

}  // namespace onvif
