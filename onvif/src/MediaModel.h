// What the endpoint knows of an ONVIF device's media, as read from it: the
// video sources, the media profiles and the encoder configurations they
// hold, and the options the device lists for each configuration. The SOAP
// side (MediaClient) fills it from the Media service ver10 or Media2 ver20;
// the translation side turns it into the documents a configuration library
// reads, and the library's changes back into configurations to send.
#ifndef ONVIF_MEDIAMODEL_H
#define ONVIF_MEDIAMODEL_H

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace onvif {

enum class MediaVersion { Ver10, Media2 };

struct IntRange {
    int min = 0;
    int max = 0;
};

struct FloatRange {
    double min = 0;
    double max = 0;
};

struct VideoSize {
    int width = 0;
    int height = 0;
};

// "no limit" in BitrateLimit, as some devices write it.
constexpr long long kNoBitrateLimit = 2147483647;

// One video encoder configuration. Encoding names are Media2's ("H264",
// "H265", "JPEG", "MPEG4"); the ver10 reader maps its own onto them.
struct VideoEncoderConfig {
    std::string token;
    std::string name;
    int useCount = 0;
    std::string encoding;
    std::string profile;  // "Baseline", "Main", "High", "Main10", ...; "" when the device gives none
    VideoSize resolution;
    double quality = 0;
    bool hasRateControl = false;
    double frameRateLimit = 0;
    int encodingInterval = 0;
    long long bitrateLimit = 0;           // kbit/s; kNoBitrateLimit for none
    std::optional<bool> constantBitRate;  // Media2 only
    std::optional<int> govLength;         // absent when the device gives none
};

// What the device allows one configuration for one encoding.
struct VideoEncodingOptions {
    std::string encoding;
    std::vector<VideoSize> resolutions;
    std::vector<double> frameRates;  // Media2's FrameRatesSupported; ver10's FrameRateRange as its integers
    std::optional<IntRange> govLength;
    std::optional<IntRange> bitrate;  // kbit/s
    std::optional<FloatRange> quality;
    std::vector<std::string> profiles;
    bool constantBitRate = false;  // Media2: the device can switch ConstantBitRate
};

// One audio encoder configuration. Encoding names are Media2's ("PCMU",
// "PCMA", "G726", "MP4A-LATM", "mpeg4-generic", "L16"); the ver10 reader
// maps G711 to "PCMU" and AAC to "MP4A-LATM".
struct AudioEncoderConfig {
    std::string token;
    std::string name;
    int useCount = 0;
    std::string encoding;
    int bitrate = 0;     // kbit/s
    int sampleRate = 0;  // kHz
};

struct AudioEncodingOptions {
    std::string encoding;
    std::vector<int> bitrates;     // kbit/s
    std::vector<int> sampleRates;  // kHz
};

struct MediaProfile {
    std::string token;
    std::string name;
    std::string videoSourceToken;   // "" when the profile has no video source
    std::string videoEncoderToken;  // "" when the profile has no video encoder configuration
    std::string audioSourceToken;
    std::string audioEncoderToken;  // "" when the profile has no audio encoder configuration
};

struct MediaSnapshot {
    MediaVersion version = MediaVersion::Media2;
    std::vector<std::string> videoSources;                   // tokens, in the device's order: channel N is the Nth
    std::vector<MediaProfile> profiles;                      // in the device's order
    std::map<std::string, VideoEncoderConfig> videoConfigs;  // by token
    std::map<std::string, std::vector<VideoEncodingOptions>> videoOptions;  // by configuration token
    std::map<std::string, AudioEncoderConfig> audioConfigs;                 // by token
    std::map<std::string, std::vector<AudioEncodingOptions>> audioOptions;  // by configuration token
    // Audio encoder configurations that may be added to a profile that has
    // none (for AudioEnable), by profile token.
    std::map<std::string, std::vector<std::string>> addableAudio;
};

// The options of configurations by token, as a login keeps them between
// reads: a device lists the same options until something is set on it.
struct KeptOptions {
    std::map<std::string, std::vector<VideoEncodingOptions>> video;
    std::map<std::string, std::vector<AudioEncodingOptions>> audio;
};

// What one commit sends: each configuration whole, as it is to become, and
// the audio encoder configurations to add to or remove from profiles.
struct MediaChanges {
    std::vector<VideoEncoderConfig> video;
    std::vector<AudioEncoderConfig> audio;
    std::vector<std::pair<std::string, std::string>> addAudio;  // profile token, audio configuration token
    std::vector<std::string> removeAudio;                       // profile tokens
    std::vector<std::string> warnings;                          // sentences, for SdkOnvifTakeWarnings
    bool Empty() const { return video.empty() && audio.empty() && addAudio.empty() && removeAudio.empty(); }
};

}  // namespace onvif

#endif
