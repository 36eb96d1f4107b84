// Whether the device holds what was sent to it.
#include "Translation.h"
#include "TranslationShared.h"

namespace onvif {
namespace {

template <typename Config, typename Same>
void Kept(const std::vector<Config>& sent, const std::map<std::string, Config>& after, Same same,
          std::vector<std::string>& kept) {
    for (const Config& config : sent) {
        auto now = after.find(config.token);
        if (now == after.end() || !same(config, now->second)) kept.push_back(config.token);
    }
}

const MediaProfile* ProfileOf(const MediaSnapshot& media, const std::string& token) {
    for (const MediaProfile& profile : media.profiles) {
        if (profile.token == token) return &profile;
    }
    return nullptr;
}

}  // namespace

std::string NotApplied(const MediaChanges& sent, const MediaSnapshot& after) {
    std::vector<std::string> kept;
    Kept(sent.video, after.videoConfigs, SameVideo, kept);
    Kept(sent.audio, after.audioConfigs, SameAudio, kept);
    for (const auto& added : sent.addAudio) {
        const MediaProfile* profile = ProfileOf(after, added.first);
        if (profile == nullptr || profile->audioEncoderToken != added.second) kept.push_back(added.first);
    }
    for (const std::string& removed : sent.removeAudio) {
        const MediaProfile* profile = ProfileOf(after, removed);
        if (profile != nullptr && !profile->audioEncoderToken.empty()) kept.push_back(removed);
    }
    if (kept.empty()) return "";
    std::string names;
    for (const std::string& token : kept) names += (names.empty() ? "" : ", ") + token;
    return "the device took the set but did not apply it: " + names + " kept " + (kept.size() > 1 ? "their" : "its") +
           " settings";
}

}  // namespace onvif
