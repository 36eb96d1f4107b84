// The ONVIF media client's reading of replies: the input is one SOAP
// envelope that answers every operation of a Read (its Body may hold the
// responses of several operations, so that one input reaches every step),
// read as Media2 or ver10 by the last byte. After a Read that succeeds,
// every configuration read is changed and sent back, and what is sent must
// parse on its own and read back as the change.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ConfigReader.h"
#include "DeviceNetSdk.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "MediaClient.h"
#include "MediaLimits.h"
#include "ScriptedSoapChannel.h"
#include "XmlNames.h"

using namespace onvif;

namespace {

const auto kDeadline = std::chrono::steady_clock::time_point::max();

void CheckBounds(const MediaSnapshot& media) {
    FUZZ_CHECK(media.videoSources.size() <= kMaxVideoSources, "sources");
    FUZZ_CHECK(media.profiles.size() <= kMaxProfiles, "profiles");
    FUZZ_CHECK(media.videoConfigs.size() <= kMaxConfigurations, "video configurations");
    FUZZ_CHECK(media.audioConfigs.size() <= kMaxConfigurations, "audio configurations");
    for (const auto& [token, options] : media.videoOptions) {
        FUZZ_CHECK(options.size() <= kMaxEncodings, token);
        for (const VideoEncodingOptions& o : options) {
            FUZZ_CHECK(o.resolutions.size() <= kMaxResolutions, token);
            FUZZ_CHECK(o.frameRates.size() <= kMaxListItems && o.profiles.size() <= kMaxListItems, token);
        }
    }
    for (const MediaProfile& profile : media.profiles) {
        FUZZ_CHECK(profile.videoEncoderToken.empty() || media.videoConfigs.count(profile.videoEncoderToken),
                   profile.token);
        FUZZ_CHECK(profile.audioEncoderToken.empty() || media.audioConfigs.count(profile.audioEncoderToken),
                   profile.token);
    }
}

VideoEncoderConfig Changed(VideoEncoderConfig config) {
    config.resolution.width = config.resolution.width < 65536 ? config.resolution.width + 16 : 16;
    config.quality += 0.5;
    config.hasRateControl = true;
    config.frameRateLimit = 12.5;
    config.bitrateLimit = kNoBitrateLimit;
    config.govLength = 37;
    config.profile = "High";
    if (config.constantBitRate) config.constantBitRate = !*config.constantBitRate;
    return config;
}

bool SameVideo(const VideoEncoderConfig& a, const VideoEncoderConfig& b) {
    return a.token == b.token && a.encoding == b.encoding && a.resolution.width == b.resolution.width &&
           a.resolution.height == b.resolution.height && a.quality == b.quality &&
           a.hasRateControl == b.hasRateControl && a.frameRateLimit == b.frameRateLimit &&
           a.bitrateLimit == b.bitrateLimit && a.constantBitRate == b.constantBitRate;
}

// The Configuration of one Set request, parsed as the device parses it.
pugi::xml_node SentConfiguration(const std::string& body, MediaVersion version, pugi::xml_document& request) {
    FUZZ_CHECK(request.load_string(body.c_str()), body);
    const char* service = version == MediaVersion::Ver10 ? ns::kMedia : ns::kMedia2;
    const pugi::xml_node configuration = Child(request.document_element(), service, "Configuration");
    FUZZ_CHECK(configuration, body);
    return configuration;
}

void ApplyChanges(onvif_test::CScriptedSoapChannel& channel, CMediaClient& client, const MediaSnapshot& media) {
    MediaChanges changes;
    for (const auto& [token, config] : media.videoConfigs) changes.video.push_back(Changed(config));
    channel.ClearRequests();
    FUZZ_CHECK(client.Apply(changes, kDeadline) == SDK_OK, "video configurations not sent");
    const auto sent = channel.RequestsOf("SetVideoEncoderConfiguration");
    FUZZ_CHECK(sent.size() == changes.video.size(), "one request a configuration");
    for (std::size_t i = 0; i < sent.size(); ++i) {
        pugi::xml_document request;
        VideoEncoderConfig reread;
        FUZZ_CHECK(ReadVideoConfig(SentConfiguration(sent[i].body, media.version, request), media.version, reread),
                   sent[i].body);
        FUZZ_CHECK(SameVideo(reread, changes.video[i]), sent[i].body);
        // ver10 keeps them in the section of an encoding that has one.
        FUZZ_CHECK(media.version == MediaVersion::Ver10 ||
                       (reread.govLength == changes.video[i].govLength && reread.profile == changes.video[i].profile),
                   sent[i].body);
    }

    MediaChanges audio;
    for (const auto& [token, config] : media.audioConfigs) {
        audio.audio.push_back(config);
        audio.audio.back().bitrate += 8;
    }
    const int result = client.Apply(audio, kDeadline);
    // ver10 cannot name an encoding it does not know.
    FUZZ_CHECK(result == SDK_OK || (result == SDK_ERR_INVALID_ARGUMENT && media.version == MediaVersion::Ver10),
               "audio configurations not sent");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::CFuzzInput input(data, size);
    const MediaVersion version = input.Byte() & 1 ? MediaVersion::Ver10 : MediaVersion::Media2;
    onvif_test::CScriptedSoapChannel channel;
    channel.ReplyToAll(input.Rest());
    CMediaClient client(channel, version);
    MediaSnapshot media;
    const int result = client.Read(media, kDeadline);
    FUZZ_CHECK(result == SDK_OK || result == SDK_ERR_BAD_REPLY, std::to_string(result));
    // The lists, then at most one request a profile and one a configuration.
    FUZZ_CHECK(channel.Requests().size() <= 4 + kMaxProfiles + 2 * kMaxConfigurations, "requests");
    if (result != SDK_OK) return 0;
    CheckBounds(media);
    ApplyChanges(channel, client, media);
    return 0;
}
