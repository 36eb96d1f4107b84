// The simulated device's tables and capabilities as ONVIF media sees them:
// channel N is video source N, its profile 1 the main stream
// (MainFormat[0]) and its profile 2 the extra stream (ExtraFormat[0]) where
// the table has one. Values map both ways (H.264 + Profile <-> H264 +
// Baseline/Main/High, FPS <-> FrameRateLimit, Frequency Hz <-> SampleRate
// kHz, ...); options come from the capabilities; a change is checked
// against them before it is written into the table.
#ifndef KXDEVICE_ONVIFMODEL_H
#define KXDEVICE_ONVIFMODEL_H

#include <string>
#include <vector>

#include <json/json.h>

namespace kxdevice {

// Which stream of which channel: channel is the position in the device's
// channel list (from 0), stream 0 main, 1 extra.
struct StreamRef {
    int channel = 0;
    int stream = 0;
};

// The tokens of a stream's profile and configurations, and their reverse.
std::string ProfileToken(const StreamRef& ref);
std::string VideoEncoderToken(const StreamRef& ref);
std::string AudioEncoderToken(const StreamRef& ref);
std::string VideoSourceToken(int channel);
std::string VideoSourceConfigToken(int channel);
// Parses a token of the kind whose text starts with `prefix` ("Profile");
// false for any other text.
bool ParseStreamToken(const std::string& token, const char* prefix, StreamRef& ref);
bool ParseChannelToken(const std::string& token, const char* prefix, int& channel);
extern const char* const kProfilePrefix;
extern const char* const kVideoEncoderPrefix;
extern const char* const kAudioEncoderPrefix;
extern const char* const kVideoSourcePrefix;
extern const char* const kVideoSourceConfigPrefix;

// The table member of a stream ("MainFormat", "ExtraFormat").
const char* StreamMember(int stream);
// Whether the table has the stream.
bool HasStream(const Json::Value& table, int stream);

struct VideoEncoder {
    std::string encoding;  // "H264", "H265", "JPEG" (Media2 names; ver10 the same but no H265)
    std::string profile;   // "Baseline", "Main", "High" for H264, "Main" for H265, "" otherwise
    int width = 0;
    int height = 0;
    int frameRate = 0;
    int bitrate = 0;  // kbit/s
    int govLength = 0;
    int quality = 0;
    bool constantBitRate = false;
};

struct AudioEncoder {
    std::string encoding;  // Media2 names: "PCMA", "PCMU", "MP4A-LATM", "L16"
    int bitrate = 0;       // kbit/s
    int sampleRate = 0;    // kHz
};

struct Size {
    int width;
    int height;
};

struct VideoOptions {
    std::string encoding;
    std::vector<Size> resolutions;
    int frameRateMax = 1;
    int bitrateMin = 0;
    int bitrateMax = 0;
    int govMin = 1;
    int govMax = 1;
    int qualityMax = 1;
    std::vector<std::string> profiles;  // H264: the H.264 profiles; H265: "Main"
};

struct AudioOptions {
    std::string encoding;
    std::vector<int> bitrates;
    std::vector<int> sampleRates;
};

// The stream's current configurations from its table entry; false when the
// entry has no "Video" (or "Audio") it can be read from, or its encoding
// has no ONVIF name.
bool ReadVideo(const Json::Value& entry, VideoEncoder& video);
bool ReadAudio(const Json::Value& entry, AudioEncoder& audio);
bool AudioEnabled(const Json::Value& entry);

// The options of each encoding the capabilities list for the stream, the
// current configuration's own values included.
std::vector<VideoOptions> VideoOptionsOf(const Json::Value& caps, const Json::Value& entry, int stream);
std::vector<AudioOptions> AudioOptionsOf(const Json::Value& caps, const Json::Value& entry, int stream);

// The ver10 names: "G711" for both G.711 laws, "AAC"; "" for an encoding ver10 cannot name.
std::string Ver10AudioName(const std::string& encoding);
// The Media2 name of a ver10 one, keeping the current law of G711.
std::string AudioFromVer10(const std::string& ver10, const std::string& current);

// Checks `video` against the options and writes it into the entry; the
// reason of the refusal otherwise.
bool ApplyVideo(const std::vector<VideoOptions>& options, const VideoEncoder& video, Json::Value& entry,
                std::string& reason);
bool ApplyAudio(const std::vector<AudioOptions>& options, const AudioEncoder& audio, Json::Value& entry,
                std::string& reason);

}  // namespace kxdevice

#endif
