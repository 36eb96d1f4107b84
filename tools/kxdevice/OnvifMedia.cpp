// Media ver10 (media.wsdl): profiles, video sources, video and audio
// encoder configurations, their options and changes, stream URIs. ver10
// names no H.265 and no L16: such a configuration is not shown, and a
// G.711 stream keeps its law when set as "G711".
#include <algorithm>

#include "OnvifOperations.h"
#include "OnvifShapes.h"
#include "OnvifSoap.h"
#include "XmlNames.h"

namespace kxdevice {

namespace {

const char* const kNs = onvif::ns::kMedia;
const char* const kTt = onvif::ns::kSchema;

std::string TokenIn(pugi::xml_node request, const char* name) { return onvif::Text(onvif::Child(request, kNs, name)); }

bool Ver10Video(const StreamState& stream, VideoEncoder& video) {
    return ReadVideo(stream.entry, video) && video.encoding != "H265";
}

bool Ver10Audio(const StreamState& stream, AudioEncoder& audio) {
    return ReadAudio(stream.entry, audio) && !Ver10AudioName(audio.encoding).empty();
}

void WriteVideoEncoder(pugi::xml_node node, const StreamState& stream, const VideoEncoder& video) {
    node.append_attribute("token") = VideoEncoderToken(stream.ref).c_str();
    Add(node, "tt:Name", VideoEncoderToken(stream.ref));
    Add(node, "tt:UseCount", 1);
    Add(node, "tt:Encoding", video.encoding);
    WriteResolution(node, "tt:Resolution", video.width, video.height);
    Add(node, "tt:Quality", video.quality);
    pugi::xml_node rate = node.append_child("tt:RateControl");
    Add(rate, "tt:FrameRateLimit", video.frameRate);
    Add(rate, "tt:EncodingInterval", 1);
    Add(rate, "tt:BitrateLimit", video.bitrate);
    if (video.encoding == "H264") {
        pugi::xml_node h264 = node.append_child("tt:H264");
        Add(h264, "tt:GovLength", video.govLength);
        Add(h264, "tt:H264Profile", video.profile);
    }
    WriteNoMulticast(node);
    Add(node, "tt:SessionTimeout", "PT60S");
}

void WriteAudioEncoder(pugi::xml_node node, const StreamState& stream, const AudioEncoder& audio) {
    node.append_attribute("token") = AudioEncoderToken(stream.ref).c_str();
    Add(node, "tt:Name", AudioEncoderToken(stream.ref));
    Add(node, "tt:UseCount", AudioEnabled(stream.entry) ? 1 : 0);
    Add(node, "tt:Encoding", Ver10AudioName(audio.encoding));
    Add(node, "tt:Bitrate", audio.bitrate);
    Add(node, "tt:SampleRate", audio.sampleRate);
    WriteNoMulticast(node);
    Add(node, "tt:SessionTimeout", "PT60S");
}

void WriteProfile(pugi::xml_node node, const StreamState& stream, const StreamState& main, int sourceUses) {
    node.append_attribute("token") = ProfileToken(stream.ref).c_str();
    node.append_attribute("fixed") = true;
    Add(node, "tt:Name", stream.ref.stream == 0 ? "MainStream" : "SubStream");
    WriteVideoSourceConfiguration(node.append_child("tt:VideoSourceConfiguration"), main, sourceUses);
    VideoEncoder video;
    if (Ver10Video(stream, video)) WriteVideoEncoder(node.append_child("tt:VideoEncoderConfiguration"), stream, video);
    AudioEncoder audio;
    if (AudioEnabled(stream.entry) && Ver10Audio(stream, audio))
        WriteAudioEncoder(node.append_child("tt:AudioEncoderConfiguration"), stream, audio);
}

// Each profile of the channels, or the one named.
void WriteProfiles(OnvifCall& call, pugi::xml_node response, const char* element, const std::string& only) {
    for (int channel = 0; channel < call.tables.ChannelCount(); ++channel) {
        const std::vector<StreamState> streams = StreamsOfChannel(call.tables, channel);
        for (const StreamState& stream : streams) {
            if (!only.empty() && ProfileToken(stream.ref) != only) continue;
            WriteProfile(response.append_child(element), stream, streams.front(), static_cast<int>(streams.size()));
        }
    }
}

void GetProfiles(OnvifCall& call) {
    WriteProfiles(call, call.body.append_child("trt:GetProfilesResponse"), "trt:Profiles", "");
}

void GetProfile(OnvifCall& call) {
    const std::string token = TokenIn(call.request, "ProfileToken");
    StreamOf(call.tables, token, kProfilePrefix, "ter:NoProfile");
    WriteProfiles(call, call.body.append_child("trt:GetProfileResponse"), "trt:Profile", token);
}

void GetVideoSources(OnvifCall& call) {
    pugi::xml_node response = call.body.append_child("trt:GetVideoSourcesResponse");
    for (int channel = 0; channel < call.tables.ChannelCount(); ++channel) {
        const std::vector<StreamState> streams = StreamsOfChannel(call.tables, channel);
        if (streams.empty()) continue;
        pugi::xml_node source = response.append_child("trt:VideoSources");
        source.append_attribute("token") = VideoSourceToken(channel).c_str();
        Add(source, "tt:Framerate", SourceFrameRate(streams.front()));
        const Size size = SourceSize(streams.front());
        WriteResolution(source, "tt:Resolution", size.width, size.height);
    }
}

void WriteSourceConfigurations(OnvifCall& call, pugi::xml_node response, const char* element, int only) {
    for (int channel = 0; channel < call.tables.ChannelCount(); ++channel) {
        if (only >= 0 && channel != only) continue;
        const std::vector<StreamState> streams = StreamsOfChannel(call.tables, channel);
        if (!streams.empty())
            WriteVideoSourceConfiguration(response.append_child(element), streams.front(),
                                          static_cast<int>(streams.size()));
    }
}

void GetVideoSourceConfigurations(OnvifCall& call) {
    WriteSourceConfigurations(call, call.body.append_child("trt:GetVideoSourceConfigurationsResponse"),
                              "trt:Configurations", -1);
}

void GetVideoSourceConfiguration(OnvifCall& call) {
    int channel = 0;
    if (!ParseChannelToken(TokenIn(call.request, "ConfigurationToken"), kVideoSourceConfigPrefix, channel) ||
        channel >= call.tables.ChannelCount())
        throw SoapError(InvalidArg("no such video source configuration", "ter:NoConfig"));
    WriteSourceConfigurations(call, call.body.append_child("trt:GetVideoSourceConfigurationResponse"),
                              "trt:Configuration", channel);
}

void GetVideoEncoderConfigurations(OnvifCall& call) {
    pugi::xml_node response = call.body.append_child("trt:GetVideoEncoderConfigurationsResponse");
    for (const StreamState& stream : AllStreams(call.tables)) {
        VideoEncoder video;
        if (Ver10Video(stream, video)) WriteVideoEncoder(response.append_child("trt:Configurations"), stream, video);
    }
}

// The stream of a video encoder token that ver10 can show.
StreamState Ver10VideoStream(OnvifCall& call, const std::string& token, VideoEncoder& video) {
    StreamState stream = StreamOf(call.tables, token, kVideoEncoderPrefix, "ter:NoConfig");
    if (!Ver10Video(stream, video))
        throw SoapError(InvalidArg("the configuration is not one of ver10", "ter:NoConfig"));
    return stream;
}

void GetVideoEncoderConfiguration(OnvifCall& call) {
    VideoEncoder video;
    const StreamState stream = Ver10VideoStream(call, TokenIn(call.request, "ConfigurationToken"), video);
    WriteVideoEncoder(
        call.body.append_child("trt:GetVideoEncoderConfigurationResponse").append_child("trt:Configuration"), stream,
        video);
}

void GetCompatibleVideoEncoderConfigurations(OnvifCall& call) {
    const StreamState stream =
        StreamOf(call.tables, TokenIn(call.request, "ProfileToken"), kProfilePrefix, "ter:NoProfile");
    pugi::xml_node response = call.body.append_child("trt:GetCompatibleVideoEncoderConfigurationsResponse");
    VideoEncoder video;
    if (Ver10Video(stream, video)) WriteVideoEncoder(response.append_child("trt:Configurations"), stream, video);
}

void WriteEncodingOptions(pugi::xml_node node, const VideoOptions& options, bool withBitrate) {
    for (const Size& size : options.resolutions)
        WriteResolution(node, "tt:ResolutionsAvailable", size.width, size.height);
    if (options.encoding == "H264") WriteRange(node, "tt:GovLengthRange", options.govMin, options.govMax);
    WriteRange(node, "tt:FrameRateRange", 1, options.frameRateMax);
    WriteRange(node, "tt:EncodingIntervalRange", 1, 1);
    for (const std::string& profile : options.profiles) Add(node, "tt:H264ProfilesSupported", profile);
    if (withBitrate) WriteRange(node, "tt:BitrateRange", options.bitrateMin, options.bitrateMax);
}

void GetVideoEncoderConfigurationOptions(OnvifCall& call) {
    const StreamState stream = RequestedStream(call.tables, call.request, kNs, kVideoEncoderPrefix);
    pugi::xml_node options =
        call.body.append_child("trt:GetVideoEncoderConfigurationOptionsResponse").append_child("trt:Options");
    const std::vector<VideoOptions> all = VideoOptionsOf(stream.caps, stream.entry, stream.ref.stream);
    WriteRange(options, "tt:QualityRange", 1, all.empty() ? 1 : all.front().qualityMax);
    std::vector<const VideoOptions*> shown;
    for (const char* encoding : {"JPEG", "H264"}) {
        for (const VideoOptions& o : all) {
            if (o.encoding != encoding) continue;
            WriteEncodingOptions(options.append_child(("tt:" + o.encoding).c_str()), o, false);
            shown.push_back(&o);
        }
    }
    if (shown.empty()) return;
    pugi::xml_node extension = options.append_child("tt:Extension");
    for (const VideoOptions* o : shown)
        WriteEncodingOptions(extension.append_child(("tt:" + o->encoding).c_str()), *o, true);
}

void SetVideoEncoderConfiguration(OnvifCall& call) {
    const pugi::xml_node config = onvif::Child(call.request, kNs, "Configuration");
    VideoEncoder current;
    const StreamState stream = Ver10VideoStream(call, onvif::Attribute(config, "token").value(), current);
    ChangeVideo(call.tables, stream.ref, [&](VideoEncoder& video) {
        if (pugi::xml_node encoding = onvif::Child(config, kTt, "Encoding")) {
            video.encoding = onvif::Text(encoding);
            if (video.encoding != "H264" && video.encoding != "JPEG")
                throw SoapError(ConfigModify("ver10 sets H264 or JPEG, not " + video.encoding.substr(0, 16)));
        }
        const pugi::xml_node resolution = onvif::Child(config, kTt, "Resolution");
        if (resolution) {
            video.width = NumberOf(onvif::Child(resolution, kTt, "Width"), "Width", 1, 100000);
            video.height = NumberOf(onvif::Child(resolution, kTt, "Height"), "Height", 1, 100000);
        }
        if (pugi::xml_node quality = onvif::Child(config, kTt, "Quality")) video.quality = NumberOf(quality, "Quality");
        const pugi::xml_node rate = onvif::Child(config, kTt, "RateControl");
        if (pugi::xml_node fps = onvif::Child(rate, kTt, "FrameRateLimit"))
            video.frameRate = NumberOf(fps, "FrameRateLimit");
        if (pugi::xml_node bitrate = onvif::Child(rate, kTt, "BitrateLimit"))
            video.bitrate = NumberOf(bitrate, "BitrateLimit");
        const pugi::xml_node h264 = onvif::Child(config, kTt, "H264");
        if (pugi::xml_node gov = onvif::Child(h264, kTt, "GovLength")) video.govLength = NumberOf(gov, "GovLength");
        if (pugi::xml_node profile = onvif::Child(h264, kTt, "H264Profile")) video.profile = onvif::Text(profile);
        if (video.encoding == "H264" && video.profile.empty()) video.profile = "Main";
        if (video.encoding != "H264") video.profile.clear();
    });
    call.body.append_child("trt:SetVideoEncoderConfigurationResponse");
}

StreamState Ver10AudioStream(OnvifCall& call, const std::string& token, AudioEncoder& audio) {
    StreamState stream = StreamOf(call.tables, token, kAudioEncoderPrefix, "ter:NoConfig");
    if (!Ver10Audio(stream, audio))
        throw SoapError(InvalidArg("the configuration is not one of ver10", "ter:NoConfig"));
    return stream;
}

void GetAudioEncoderConfigurations(OnvifCall& call) {
    pugi::xml_node response = call.body.append_child("trt:GetAudioEncoderConfigurationsResponse");
    for (const StreamState& stream : AllStreams(call.tables)) {
        AudioEncoder audio;
        if (Ver10Audio(stream, audio)) WriteAudioEncoder(response.append_child("trt:Configurations"), stream, audio);
    }
}

void GetAudioEncoderConfiguration(OnvifCall& call) {
    AudioEncoder audio;
    const StreamState stream = Ver10AudioStream(call, TokenIn(call.request, "ConfigurationToken"), audio);
    WriteAudioEncoder(
        call.body.append_child("trt:GetAudioEncoderConfigurationResponse").append_child("trt:Configuration"), stream,
        audio);
}

void GetCompatibleAudioEncoderConfigurations(OnvifCall& call) {
    const StreamState stream =
        StreamOf(call.tables, TokenIn(call.request, "ProfileToken"), kProfilePrefix, "ter:NoProfile");
    pugi::xml_node response = call.body.append_child("trt:GetCompatibleAudioEncoderConfigurationsResponse");
    AudioEncoder audio;
    if (Ver10Audio(stream, audio)) WriteAudioEncoder(response.append_child("trt:Configurations"), stream, audio);
}

void GetAudioEncoderConfigurationOptions(OnvifCall& call) {
    const StreamState stream = RequestedStream(call.tables, call.request, kNs, kAudioEncoderPrefix);
    pugi::xml_node response =
        call.body.append_child("trt:GetAudioEncoderConfigurationOptionsResponse").append_child("trt:Options");
    std::vector<std::string> shown;
    for (const AudioOptions& o : AudioOptionsOf(stream.caps, stream.entry, stream.ref.stream)) {
        const std::string name = Ver10AudioName(o.encoding);
        // Both G.711 laws are one ver10 encoding.
        if (name.empty() || std::find(shown.begin(), shown.end(), name) != shown.end()) continue;
        shown.push_back(name);
        WriteAudioOptionLists(response.append_child("tt:Options"), name, o);
    }
}

void SetAudioEncoderConfiguration(OnvifCall& call) {
    const pugi::xml_node config = onvif::Child(call.request, kNs, "Configuration");
    AudioEncoder current;
    const StreamState stream = Ver10AudioStream(call, onvif::Attribute(config, "token").value(), current);
    ChangeAudio(call.tables, stream.ref, [&](AudioEncoder& audio) {
        if (pugi::xml_node encoding = onvif::Child(config, kTt, "Encoding")) {
            audio.encoding = AudioFromVer10(onvif::Text(encoding), audio.encoding);
            if (audio.encoding.empty()) throw SoapError(ConfigModify("ver10 sets G711 or AAC"));
        }
        if (pugi::xml_node bitrate = onvif::Child(config, kTt, "Bitrate")) audio.bitrate = NumberOf(bitrate, "Bitrate");
        if (pugi::xml_node rate = onvif::Child(config, kTt, "SampleRate"))
            audio.sampleRate = NumberOf(rate, "SampleRate");
    });
    call.body.append_child("trt:SetAudioEncoderConfigurationResponse");
}

void AddAudioEncoderConfiguration(OnvifCall& call) {
    const StreamState stream =
        StreamOf(call.tables, TokenIn(call.request, "ProfileToken"), kProfilePrefix, "ter:NoProfile");
    if (TokenIn(call.request, "ConfigurationToken") != AudioEncoderToken(stream.ref))
        throw SoapError(InvalidArg("the configuration does not fit this profile", "ter:ConfigurationConflict"));
    SetAudioEnabled(call.tables, stream.ref, true);
    call.body.append_child("trt:AddAudioEncoderConfigurationResponse");
}

void RemoveAudioEncoderConfiguration(OnvifCall& call) {
    const StreamState stream =
        StreamOf(call.tables, TokenIn(call.request, "ProfileToken"), kProfilePrefix, "ter:NoProfile");
    SetAudioEnabled(call.tables, stream.ref, false);
    call.body.append_child("trt:RemoveAudioEncoderConfigurationResponse");
}

void GetStreamUri(OnvifCall& call) {
    const StreamState stream =
        StreamOf(call.tables, TokenIn(call.request, "ProfileToken"), kProfilePrefix, "ter:NoProfile");
    pugi::xml_node uri = call.body.append_child("trt:GetStreamUriResponse").append_child("trt:MediaUri");
    Add(uri, "tt:Uri", StreamUri(call.context.baseUrl, stream.ref));
    Add(uri, "tt:InvalidAfterConnect", "false");
    Add(uri, "tt:InvalidAfterReboot", "false");
    Add(uri, "tt:Timeout", "PT0S");
}

}  // namespace

const std::vector<OnvifOperation>& MediaOperations() {
    static const std::vector<OnvifOperation> operations = {
        {"GetProfiles", GetProfiles},
        {"GetProfile", GetProfile},
        {"GetVideoSources", GetVideoSources},
        {"GetVideoSourceConfigurations", GetVideoSourceConfigurations},
        {"GetVideoSourceConfiguration", GetVideoSourceConfiguration},
        {"GetVideoEncoderConfigurations", GetVideoEncoderConfigurations},
        {"GetVideoEncoderConfiguration", GetVideoEncoderConfiguration},
        {"GetCompatibleVideoEncoderConfigurations", GetCompatibleVideoEncoderConfigurations},
        {"GetVideoEncoderConfigurationOptions", GetVideoEncoderConfigurationOptions},
        {"SetVideoEncoderConfiguration", SetVideoEncoderConfiguration},
        {"GetAudioEncoderConfigurations", GetAudioEncoderConfigurations},
        {"GetAudioEncoderConfiguration", GetAudioEncoderConfiguration},
        {"GetCompatibleAudioEncoderConfigurations", GetCompatibleAudioEncoderConfigurations},
        {"GetAudioEncoderConfigurationOptions", GetAudioEncoderConfigurationOptions},
        {"SetAudioEncoderConfiguration", SetAudioEncoderConfiguration},
        {"AddAudioEncoderConfiguration", AddAudioEncoderConfiguration},
        {"RemoveAudioEncoderConfiguration", RemoveAudioEncoderConfiguration},
        {"GetStreamUri", GetStreamUri},
    };
    return operations;
}

}  // namespace kxdevice
