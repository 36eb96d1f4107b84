// Media2 (ver20/media/wsdl): profiles with their configurations, video
// source, video and audio encoder configurations, their options (one set
// per encoding, GovLength and Profile as attributes, as the schema and real
// firmware have them), changes, adding and removing a profile's audio, and
// stream URIs.
#include <string>

#include "OnvifOperations.h"
#include "OnvifShapes.h"
#include "OnvifSoap.h"
#include "XmlNames.h"

namespace kxdevice {

namespace {

const char* const kNs = onvif::ns::kMedia2;
const char* const kTt = onvif::ns::kSchema;

std::string TokenIn(pugi::xml_node request, const char* name) { return onvif::Text(onvif::Child(request, kNs, name)); }

void WriteVideoEncoder(pugi::xml_node node, const StreamState& stream, const VideoEncoder& video) {
    node.append_attribute("token") = VideoEncoderToken(stream.ref).c_str();
    if (video.encoding != "JPEG") node.append_attribute("GovLength") = video.govLength;
    if (!video.profile.empty()) node.append_attribute("Profile") = video.profile.c_str();
    Add(node, "tt:Name", VideoEncoderToken(stream.ref));
    Add(node, "tt:UseCount", 1);
    Add(node, "tt:Encoding", video.encoding);
    WriteResolution(node, "tt:Resolution", video.width, video.height);
    pugi::xml_node rate = node.append_child("tt:RateControl");
    rate.append_attribute("ConstantBitRate") = video.constantBitRate;
    Add(rate, "tt:FrameRateLimit", video.frameRate);
    Add(rate, "tt:BitrateLimit", video.bitrate);
    Add(node, "tt:Quality", video.quality);
}

void WriteAudioEncoder(pugi::xml_node node, const StreamState& stream, const AudioEncoder& audio) {
    node.append_attribute("token") = AudioEncoderToken(stream.ref).c_str();
    Add(node, "tt:Name", AudioEncoderToken(stream.ref));
    Add(node, "tt:UseCount", AudioEnabled(stream.entry) ? 1 : 0);
    Add(node, "tt:Encoding", audio.encoding);
    Add(node, "tt:Bitrate", audio.bitrate);
    Add(node, "tt:SampleRate", audio.sampleRate);
}

// The configuration types a GetProfiles asks for; none asked: names alone.
struct Wanted {
    bool source = false;
    bool video = false;
    bool audio = false;
};

Wanted WantedOf(pugi::xml_node request) {
    Wanted wanted;
    for (pugi::xml_node type : onvif::Children(request, kNs, "Type")) {
        const std::string name = onvif::Text(type);
        const bool all = name == "All";
        wanted.source = wanted.source || all || name == "VideoSource";
        wanted.video = wanted.video || all || name == "VideoEncoder";
        wanted.audio = wanted.audio || all || name == "AudioEncoder";
    }
    return wanted;
}

void GetProfiles(OnvifCall& call) {
    const std::string only = TokenIn(call.request, "Token");
    if (!only.empty()) StreamOf(call.tables, only, kProfilePrefix, "ter:NoProfile");
    const Wanted wanted = WantedOf(call.request);
    pugi::xml_node response = call.body.append_child("tr2:GetProfilesResponse");
    for (int channel = 0; channel < call.tables.ChannelCount(); ++channel) {
        const std::vector<StreamState> streams = StreamsOfChannel(call.tables, channel);
        for (const StreamState& stream : streams) {
            if (!only.empty() && ProfileToken(stream.ref) != only) continue;
            pugi::xml_node profile = response.append_child("tr2:Profiles");
            profile.append_attribute("token") = ProfileToken(stream.ref).c_str();
            profile.append_attribute("fixed") = true;
            Add(profile, "tr2:Name", stream.ref.stream == 0 ? "MainStream" : "SubStream");
            if (!wanted.source && !wanted.video && !wanted.audio) continue;
            pugi::xml_node configurations = profile.append_child("tr2:Configurations");
            if (wanted.source)
                WriteVideoSourceConfiguration(configurations.append_child("tr2:VideoSource"), streams.front(),
                                              static_cast<int>(streams.size()));
            VideoEncoder video;
            if (wanted.video && ReadVideo(stream.entry, video))
                WriteVideoEncoder(configurations.append_child("tr2:VideoEncoder"), stream, video);
            AudioEncoder audio;
            if (wanted.audio && AudioEnabled(stream.entry) && ReadAudio(stream.entry, audio))
                WriteAudioEncoder(configurations.append_child("tr2:AudioEncoder"), stream, audio);
        }
    }
}

// The streams that a configuration query names: by configuration token,
// by profile token (its compatible ones: its own), or every stream.
std::vector<StreamState> QueriedStreams(OnvifCall& call, const char* configPrefix) {
    const pugi::xml_node config = onvif::Child(call.request, kNs, "ConfigurationToken");
    if (config) return {StreamOf(call.tables, onvif::Text(config), configPrefix, "ter:NoConfig")};
    const pugi::xml_node profile = onvif::Child(call.request, kNs, "ProfileToken");
    if (profile) return {StreamOf(call.tables, onvif::Text(profile), kProfilePrefix, "ter:NoProfile")};
    return AllStreams(call.tables);
}

void GetVideoSourceConfigurations(OnvifCall& call) {
    pugi::xml_node response = call.body.append_child("tr2:GetVideoSourceConfigurationsResponse");
    int channel = -1;
    const pugi::xml_node config = onvif::Child(call.request, kNs, "ConfigurationToken");
    if (config && !ParseChannelToken(onvif::Text(config), kVideoSourceConfigPrefix, channel))
        throw SoapError(InvalidArg("no such video source configuration", "ter:NoConfig"));
    const pugi::xml_node profile = onvif::Child(call.request, kNs, "ProfileToken");
    if (profile) channel = StreamOf(call.tables, onvif::Text(profile), kProfilePrefix, "ter:NoProfile").ref.channel;
    if (channel >= call.tables.ChannelCount())
        throw SoapError(InvalidArg("no such video source configuration", "ter:NoConfig"));
    for (int c = 0; c < call.tables.ChannelCount(); ++c) {
        if (channel >= 0 && c != channel) continue;
        const std::vector<StreamState> streams = StreamsOfChannel(call.tables, c);
        if (!streams.empty())
            WriteVideoSourceConfiguration(response.append_child("tr2:Configurations"), streams.front(),
                                          static_cast<int>(streams.size()));
    }
}

void GetVideoEncoderConfigurations(OnvifCall& call) {
    pugi::xml_node response = call.body.append_child("tr2:GetVideoEncoderConfigurationsResponse");
    for (const StreamState& stream : QueriedStreams(call, kVideoEncoderPrefix)) {
        VideoEncoder video;
        if (ReadVideo(stream.entry, video))
            WriteVideoEncoder(response.append_child("tr2:Configurations"), stream, video);
    }
}

std::string SpacedList(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

void GetVideoEncoderConfigurationOptions(OnvifCall& call) {
    const StreamState stream = RequestedStream(call.tables, call.request, kNs, kVideoEncoderPrefix);
    pugi::xml_node response = call.body.append_child("tr2:GetVideoEncoderConfigurationOptionsResponse");
    for (const VideoOptions& o : VideoOptionsOf(stream.caps, stream.entry, stream.ref.stream)) {
        pugi::xml_node options = response.append_child("tr2:Options");
        if (o.encoding != "JPEG")
            options.append_attribute("GovLengthRange") =
                (std::to_string(o.govMin) + " " + std::to_string(o.govMax)).c_str();
        std::vector<std::string> rates;
        for (int rate = o.frameRateMax; rate >= 1; --rate) rates.push_back(std::to_string(rate));
        options.append_attribute("FrameRatesSupported") = SpacedList(rates).c_str();
        if (!o.profiles.empty()) options.append_attribute("ProfilesSupported") = SpacedList(o.profiles).c_str();
        options.append_attribute("ConstantBitRateSupported") = true;
        Add(options, "tt:Encoding", o.encoding);
        WriteRange(options, "tt:QualityRange", 1, o.qualityMax);
        for (const Size& size : o.resolutions)
            WriteResolution(options, "tt:ResolutionsAvailable", size.width, size.height);
        WriteRange(options, "tt:BitrateRange", o.bitrateMin, o.bitrateMax);
    }
}

// GovLength and Profile as the schema's attributes, or as elements as some
// clients write them.
pugi::xml_node AttributeOrChild(pugi::xml_node config, const char* name, std::string& text) {
    if (pugi::xml_attribute attribute = onvif::Attribute(config, name)) {
        text = attribute.value();
        return config;
    }
    const pugi::xml_node child = onvif::Child(config, kTt, name);
    text = onvif::Text(child);
    return child;
}

void SetVideoEncoderConfiguration(OnvifCall& call) {
    const pugi::xml_node config = onvif::Child(call.request, kNs, "Configuration");
    const StreamState stream =
        StreamOf(call.tables, onvif::Attribute(config, "token").value(), kVideoEncoderPrefix, "ter:NoConfig");
    ChangeVideo(call.tables, stream.ref, [&](VideoEncoder& video) {
        const std::string before = video.encoding;
        if (pugi::xml_node encoding = onvif::Child(config, kTt, "Encoding")) video.encoding = onvif::Text(encoding);
        const pugi::xml_node resolution = onvif::Child(config, kTt, "Resolution");
        if (resolution) {
            video.width = NumberOf(onvif::Child(resolution, kTt, "Width"), "Width", 1, 100000);
            video.height = NumberOf(onvif::Child(resolution, kTt, "Height"), "Height", 1, 100000);
        }
        if (pugi::xml_node quality = onvif::Child(config, kTt, "Quality")) video.quality = NumberOf(quality, "Quality");
        const pugi::xml_node rate = onvif::Child(config, kTt, "RateControl");
        if (pugi::xml_attribute cbr = onvif::Attribute(rate, "ConstantBitRate"))
            video.constantBitRate = std::string(cbr.value()) == "true" || std::string(cbr.value()) == "1";
        if (pugi::xml_node fps = onvif::Child(rate, kTt, "FrameRateLimit"))
            video.frameRate = NumberOf(fps, "FrameRateLimit");
        if (pugi::xml_node bitrate = onvif::Child(rate, kTt, "BitrateLimit"))
            video.bitrate = NumberOf(bitrate, "BitrateLimit");
        std::string text;
        if (AttributeOrChild(config, "GovLength", text) && !text.empty())
            video.govLength = NumberOfText(text, "GovLength");
        if (AttributeOrChild(config, "Profile", text) && !text.empty()) video.profile = text;
        if (video.encoding != before) {
            if (video.encoding == "H265") video.profile = "Main";
            if (video.encoding == "H264" && video.profile != "Baseline" && video.profile != "High")
                video.profile = "Main";
        }
        if (video.encoding == "JPEG") video.profile.clear();
    });
    call.body.append_child("tr2:SetVideoEncoderConfigurationResponse");
}

void GetAudioEncoderConfigurations(OnvifCall& call) {
    pugi::xml_node response = call.body.append_child("tr2:GetAudioEncoderConfigurationsResponse");
    for (const StreamState& stream : QueriedStreams(call, kAudioEncoderPrefix)) {
        AudioEncoder audio;
        if (ReadAudio(stream.entry, audio))
            WriteAudioEncoder(response.append_child("tr2:Configurations"), stream, audio);
    }
}

void GetAudioEncoderConfigurationOptions(OnvifCall& call) {
    const StreamState stream = RequestedStream(call.tables, call.request, kNs, kAudioEncoderPrefix);
    pugi::xml_node response = call.body.append_child("tr2:GetAudioEncoderConfigurationOptionsResponse");
    for (const AudioOptions& o : AudioOptionsOf(stream.caps, stream.entry, stream.ref.stream)) {
        WriteAudioOptionLists(response.append_child("tr2:Options"), o.encoding, o);
    }
}

void SetAudioEncoderConfiguration(OnvifCall& call) {
    const pugi::xml_node config = onvif::Child(call.request, kNs, "Configuration");
    const StreamState stream =
        StreamOf(call.tables, onvif::Attribute(config, "token").value(), kAudioEncoderPrefix, "ter:NoConfig");
    ChangeAudio(call.tables, stream.ref, [&](AudioEncoder& audio) {
        if (pugi::xml_node encoding = onvif::Child(config, kTt, "Encoding")) {
            audio.encoding = onvif::Text(encoding);
            // The RFC 3640 name of AAC, which some clients use.
            if (audio.encoding == "mpeg4-generic") audio.encoding = "MP4A-LATM";
        }
        if (pugi::xml_node bitrate = onvif::Child(config, kTt, "Bitrate")) audio.bitrate = NumberOf(bitrate, "Bitrate");
        if (pugi::xml_node rate = onvif::Child(config, kTt, "SampleRate"))
            audio.sampleRate = NumberOf(rate, "SampleRate");
    });
    call.body.append_child("tr2:SetAudioEncoderConfigurationResponse");
}

// AddConfiguration and RemoveConfiguration: each listed configuration is
// the profile's own; audio comes and goes, video source and encoder stay.
void ChangeConfigurations(OnvifCall& call, bool add) {
    const StreamState stream =
        StreamOf(call.tables, TokenIn(call.request, "ProfileToken"), kProfilePrefix, "ter:NoProfile");
    for (pugi::xml_node config : onvif::Children(call.request, kNs, "Configuration")) {
        const std::string type = onvif::Text(onvif::Child(config, kNs, "Type"));
        const std::string token = onvif::Text(onvif::Child(config, kNs, "Token"));
        if (type == "AudioEncoder" && (token.empty() || token == AudioEncoderToken(stream.ref))) {
            SetAudioEnabled(call.tables, stream.ref, add);
        } else if (add && ((type == "VideoEncoder" && (token.empty() || token == VideoEncoderToken(stream.ref))) ||
                           (type == "VideoSource" &&
                            (token.empty() || token == VideoSourceConfigToken(stream.ref.channel))))) {
            // Already the profile's.
        } else {
            throw SoapError(InvalidArg("the profile cannot " + std::string(add ? "take" : "give up") + " a " +
                                           type.substr(0, 32) + " configuration",
                                       "ter:ConfigurationConflict"));
        }
    }
}

void AddConfiguration(OnvifCall& call) {
    ChangeConfigurations(call, true);
    call.body.append_child("tr2:AddConfigurationResponse");
}

void RemoveConfiguration(OnvifCall& call) {
    ChangeConfigurations(call, false);
    call.body.append_child("tr2:RemoveConfigurationResponse");
}

void GetStreamUri(OnvifCall& call) {
    const StreamState stream =
        StreamOf(call.tables, TokenIn(call.request, "ProfileToken"), kProfilePrefix, "ter:NoProfile");
    Add(call.body.append_child("tr2:GetStreamUriResponse"), "tr2:Uri", StreamUri(call.context.baseUrl, stream.ref));
}

}  // namespace

const std::vector<OnvifOperation>& Media2Operations() {
    static const std::vector<OnvifOperation> operations = {
        {"GetProfiles", GetProfiles},
        {"GetVideoSourceConfigurations", GetVideoSourceConfigurations},
        {"GetVideoEncoderConfigurations", GetVideoEncoderConfigurations},
        {"GetVideoEncoderConfigurationOptions", GetVideoEncoderConfigurationOptions},
        {"SetVideoEncoderConfiguration", SetVideoEncoderConfiguration},
        {"GetAudioEncoderConfigurations", GetAudioEncoderConfigurations},
        {"GetAudioEncoderConfigurationOptions", GetAudioEncoderConfigurationOptions},
        {"SetAudioEncoderConfiguration", SetAudioEncoderConfiguration},
        {"AddConfiguration", AddConfiguration},
        {"RemoveConfiguration", RemoveConfiguration},
        {"GetStreamUri", GetStreamUri},
    };
    return operations;
}

}  // namespace kxdevice
