#include "TranslationStreams.h"

namespace onvif {
namespace {

const std::vector<VideoEncodingOptions>& VideoOptionsOf(const MediaSnapshot& media, const std::string& token) {
    static const std::vector<VideoEncodingOptions> kNone;
    auto it = media.videoOptions.find(token);
    return it == media.videoOptions.end() ? kNone : it->second;
}

Stream StreamOf(const MediaSnapshot& media, const MediaProfile& profile, const VideoEncoderConfig& video) {
    Stream stream;
    stream.profile = &profile;
    stream.video = &video;
    stream.videoOptions = &VideoOptionsOf(media, video.token);
    auto audio = media.audioConfigs.find(profile.audioEncoderToken);
    if (!profile.audioEncoderToken.empty() && audio != media.audioConfigs.end()) {
        stream.audio = &audio->second;
        stream.audioOptions = &AudioOptionsOf(media, audio->first);
    }
    return stream;
}

}  // namespace

bool FindChannel(const MediaSnapshot& media, int channel, ChannelStreams& streams) {
    if (channel < 0 || static_cast<std::size_t>(channel) >= media.videoSources.size()) return false;
    const std::string& source = media.videoSources[static_cast<std::size_t>(channel)];
    int found = 0;
    for (const MediaProfile& profile : media.profiles) {
        if (profile.videoSourceToken != source || profile.videoEncoderToken.empty()) continue;
        auto video = media.videoConfigs.find(profile.videoEncoderToken);
        if (video == media.videoConfigs.end()) continue;
        if (found == 0) {
            streams.main = StreamOf(media, profile, video->second);
        } else {
            streams.extra = StreamOf(media, profile, video->second);
            streams.hasExtra = true;
            return true;
        }
        ++found;
    }
    return found > 0;
}

const VideoEncodingOptions* OptionsOf(const std::vector<VideoEncodingOptions>& options, const std::string& encoding) {
    for (const VideoEncodingOptions& o : options) {
        if (o.encoding == encoding) return &o;
    }
    return nullptr;
}

const AudioEncodingOptions* OptionsOf(const std::vector<AudioEncodingOptions>& options, const std::string& encoding) {
    for (const AudioEncodingOptions& o : options) {
        if (o.encoding == encoding) return &o;
    }
    return nullptr;
}

const std::vector<AudioEncodingOptions>& AudioOptionsOf(const MediaSnapshot& media, const std::string& token) {
    static const std::vector<AudioEncodingOptions> kNone;
    auto it = media.audioOptions.find(token);
    return it == media.audioOptions.end() ? kNone : it->second;
}

std::string Called(const std::string& name, const std::string& token) { return name.empty() ? token : name; }

std::vector<std::string> OtherHolders(const MediaSnapshot& media, const std::string& token, bool audio,
                                      const std::string& self) {
    std::vector<std::string> holders;
    for (const MediaProfile& profile : media.profiles) {
        const std::string& held = audio ? profile.audioEncoderToken : profile.videoEncoderToken;
        if (held == token && profile.token != self) holders.push_back(Called(profile.name, profile.token));
    }
    return holders;
}

}  // namespace onvif
