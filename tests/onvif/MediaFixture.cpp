#include "MediaFixture.h"

#include "DeviceNetSdk.h"
#include "Translation.h"

namespace onviftest {

using namespace onvif;

namespace {

VideoEncodingOptions Options(const char* encoding, std::vector<VideoSize> sizes, std::vector<double> rates,
                             std::optional<IntRange> gov, IntRange bitrate, FloatRange quality,
                             std::vector<std::string> profiles, bool cbr) {
    VideoEncodingOptions o;
    o.encoding = encoding;
    o.resolutions = std::move(sizes);
    o.frameRates = std::move(rates);
    o.govLength = gov;
    o.bitrate = bitrate;
    o.quality = quality;
    o.profiles = std::move(profiles);
    o.constantBitRate = cbr;
    return o;
}

std::vector<VideoEncodingOptions> VideoOptions(MediaVersion version) {
    std::vector<VideoEncodingOptions> options{
        Options("H264", {{1920, 1080}, {1280, 720}, {704, 576}, {640, 360}}, {5, 10, 15, 20, 25}, IntRange{1, 100},
                {256, 8192}, {0, 100}, {"Baseline", "Main", "High"}, version == MediaVersion::Media2),
        Options("JPEG", {{1280, 720}, {704, 576}}, {1, 5, 15}, std::nullopt, {512, 16384}, {0, 100}, {}, false)};
    if (version == MediaVersion::Media2)
        options.insert(options.begin() + 1, Options("H265", {{1920, 1080}, {1280, 720}}, {10, 20, 25}, IntRange{1, 60},
                                                    {128, 6144}, {1, 5}, {"Main"}, true));
    return options;
}

VideoEncoderConfig Video(const char* token, const char* name, const char* profile, VideoSize size, double fps,
                         long long bitrate, bool cbr, int gov, double quality, MediaVersion version) {
    VideoEncoderConfig c;
    c.token = token;
    c.name = name;
    c.useCount = 1;
    c.encoding = "H264";
    c.profile = profile;
    c.resolution = size;
    c.quality = quality;
    c.hasRateControl = true;
    c.frameRateLimit = fps;
    c.encodingInterval = 1;
    c.bitrateLimit = bitrate;
    if (version == MediaVersion::Media2) c.constantBitRate = cbr;
    c.govLength = gov;
    return c;
}

AudioEncoderConfig Audio(const char* token, const char* encoding) {
    AudioEncoderConfig a;
    a.token = token;
    a.name = token;
    a.useCount = 1;
    a.encoding = encoding;
    a.bitrate = 64;
    a.sampleRate = 8;
    return a;
}

std::vector<AudioEncodingOptions> AudioOptions() {
    return {{"PCMA", {64}, {8, 16}}, {"PCMU", {64}, {8}}, {"MP4A-LATM", {32, 48}, {16, 32}}, {"L16", {128}, {8, 16}}};
}

MediaProfile Profile(const char* token, const char* name, const char* video, const char* audio) {
    MediaProfile p;
    p.token = token;
    p.name = name;
    p.videoSourceToken = "VS_1";
    p.videoEncoderToken = video;
    p.audioSourceToken = "AS_1";
    p.audioEncoderToken = audio;
    return p;
}

}  // namespace

MediaSnapshot Camera(MediaVersion version) {
    MediaSnapshot m;
    m.version = version;
    m.videoSources = {"VS_1"};
    m.profiles = {Profile("Profile_1", "Main", "VEC_1", "AEC_1"), Profile("Profile_2", "Sub", "VEC_2", "")};
    m.videoConfigs["VEC_1"] = Video("VEC_1", "Main video", "High", {1920, 1080}, 25, 4096, true, 50, 60, version);
    m.videoConfigs["VEC_2"] = Video("VEC_2", "Sub video", "Main", {704, 576}, 15, 1024, false, 30, 40, version);
    m.videoOptions["VEC_1"] = VideoOptions(version);
    m.videoOptions["VEC_2"] = VideoOptions(version);
    m.audioConfigs["AEC_1"] = Audio("AEC_1", "PCMA");
    m.audioConfigs["AEC_2"] = Audio("AEC_2", "PCMU");
    m.audioOptions["AEC_1"] = AudioOptions();
    m.audioOptions["AEC_2"] = AudioOptions();
    m.addableAudio["Profile_2"] = {"AEC_2"};
    return m;
}

VideoEncodingOptions& OptionsFor(MediaSnapshot& media, const std::string& token, const std::string& encoding) {
    for (VideoEncodingOptions& o : media.videoOptions[token]) {
        if (o.encoding == encoding) return o;
    }
    media.videoOptions[token].push_back(VideoEncodingOptions());
    media.videoOptions[token].back().encoding = encoding;
    return media.videoOptions[token].back();
}

void Apply(const MediaChanges& changes, MediaSnapshot& media) {
    for (const VideoEncoderConfig& c : changes.video) media.videoConfigs[c.token] = c;
    for (const AudioEncoderConfig& c : changes.audio) media.audioConfigs[c.token] = c;
    for (MediaProfile& p : media.profiles) {
        for (const auto& added : changes.addAudio) {
            if (added.first == p.token) p.audioEncoderToken = added.second;
        }
        for (const std::string& removed : changes.removeAudio) {
            if (removed == p.token) p.audioEncoderToken.clear();
        }
    }
}

int TranslatingEndpoint::Transmit(const devicenetsdk::SdkCall&, const std::string& text, std::string& reply) {
    LibraryRequest request;
    if (!ReadLibraryRequest(text, request)) return SDK_ERR_BAD_REQUEST;
    Answer answer;
    switch (request.kind) {
        case RequestKind::GetConfig: answer = ConfigReply(request, media); break;
        case RequestKind::GetCaps: answer = CapsReply(request, media); break;
        case RequestKind::SetConfig: {
            MediaChanges changes;
            answer = PlanSet(request, media, changes);
            if (answer.error != SDK_OK) break;
            warnings.insert(warnings.end(), changes.warnings.begin(), changes.warnings.end());
            if (!changes.Empty()) ++sets;
            if (applies) Apply(changes, media);
            const std::string kept = NotApplied(changes, media);
            if (!kept.empty()) warnings.push_back(kept);
            answer = SetReply(request, media);
            break;
        }
        case RequestKind::Other: answer.error = SDK_ERR_UNKNOWN_METHOD; break;
    }
    if (answer.error != SDK_OK) {
        devicenetsdk::RecordErrorDetail(answer.detail);
        return answer.error;
    }
    reply = answer.reply;
    return SDK_OK;
}

int TranslatingEndpoint::IsMethodSupported(const devicenetsdk::SdkCall&, const std::string& method, bool& supported) {
    supported = Translates(method, media);
    return SDK_OK;
}

}  // namespace onviftest
