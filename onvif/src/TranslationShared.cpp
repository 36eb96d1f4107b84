#include "TranslationShared.h"

#include <cmath>
#include <vector>

#include "TranslationStreams.h"

namespace onvif {
namespace {

bool Near(double a, double b) { return std::fabs(a - b) < 1e-6; }

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return text;
}

std::string SharedWarning(const char* kind, const std::string& token, int useCount, const MediaProfile& profile,
                          const MediaSnapshot& media, bool audio) {
    const std::vector<std::string> others = OtherHolders(media, token, audio, profile.token);
    if (others.empty())
        return std::string("the ") + kind + " encoder configuration " + token + " is in use " +
               std::to_string(useCount) + " times: its other users change too";
    return std::string("the ") + kind + " encoder configuration " + token + " is shared with the profile" +
           (others.size() > 1 ? "s " : " ") + Joined(others) + ": " +
           (others.size() > 1 ? "they change" : "it changes") + " too";
}

template <typename Config, typename Same>
std::string AddChange(std::vector<Config>& list, const Config& next, Same same, bool audio, const MediaProfile& profile,
                      const MediaSnapshot& media, MediaChanges& changes) {
    const char* kind = audio ? "audio" : "video";
    for (const Config& queued : list) {
        if (queued.token != next.token) continue;
        if (same(queued, next)) return "";
        return std::string("the streams ask different things of the ") + kind + " encoder configuration " + next.token +
               " they share";
    }
    list.push_back(next);
    if (next.useCount > 1)
        changes.warnings.push_back(SharedWarning(kind, next.token, next.useCount, profile, media, audio));
    return "";
}

}  // namespace

bool SameVideo(const VideoEncoderConfig& a, const VideoEncoderConfig& b) {
    return a.token == b.token && a.encoding == b.encoding && a.profile == b.profile &&
           a.resolution.width == b.resolution.width && a.resolution.height == b.resolution.height &&
           Near(a.quality, b.quality) && a.hasRateControl == b.hasRateControl &&
           Near(a.frameRateLimit, b.frameRateLimit) && a.encodingInterval == b.encodingInterval &&
           a.bitrateLimit == b.bitrateLimit && a.constantBitRate == b.constantBitRate && a.govLength == b.govLength;
}

bool SameAudio(const AudioEncoderConfig& a, const AudioEncoderConfig& b) {
    return a.token == b.token && a.encoding == b.encoding && a.bitrate == b.bitrate && a.sampleRate == b.sampleRate;
}

std::string AddVideoChange(const VideoEncoderConfig& next, const MediaProfile& profile, const MediaSnapshot& media,
                           MediaChanges& changes) {
    return AddChange(changes.video, next, SameVideo, false, profile, media, changes);
}

std::string AddAudioChange(const AudioEncoderConfig& next, const MediaProfile& profile, const MediaSnapshot& media,
                           MediaChanges& changes) {
    return AddChange(changes.audio, next, SameAudio, true, profile, media, changes);
}

}  // namespace onvif
