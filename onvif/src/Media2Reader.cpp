// Media2's lists: the video sources through the video source
// configurations (Media2 has no GetVideoSources), the profiles with all
// their configurations, and the video and audio encoder configurations.
#include <map>

#include "DeviceNetSdk.h"
#include "MediaLimits.h"
#include "MediaReading.h"
#include "MediaValues.h"
#include "XmlNames.h"

namespace onvif {

namespace {

using SourceOf = std::map<std::string, std::string>;  // video source configuration token → video source token

int ReadSources(CMediaReading& reading, SourceOf& sourceOf) {
    CMediaRequest request(MediaVersion::Media2, "GetVideoSourceConfigurations");
    MediaReply reply;
    if (const int result = reading.Call(request, reply)) return result;
    for (pugi::xml_node element : Children(reply.response, ns::kMedia2, "Configurations", kMaxConfigurations)) {
        const std::string source = ChildText(element, "SourceToken").value_or("");
        sourceOf[Attribute(element, "token").value()] = source;
        reading.AddSource(source);
    }
    return SDK_OK;
}

std::string TokenOf(pugi::xml_node configurations, const char* kind) {
    return Attribute(Child(configurations, ns::kMedia2, kind), "token").value();
}

MediaProfile ProfileOf(pugi::xml_node element, const SourceOf& sourceOf) {
    MediaProfile profile;
    profile.token = Attribute(element, "token").value();
    profile.name = Text(Child(element, ns::kMedia2, "Name"));
    const pugi::xml_node configurations = Child(element, ns::kMedia2, "Configurations");
    const auto source = sourceOf.find(TokenOf(configurations, "VideoSource"));
    if (source != sourceOf.end()) {
        profile.videoSourceToken = source->second;
    } else {
        // A source configuration that the list left out names its source itself.
        profile.videoSourceToken =
            ChildText(Child(configurations, ns::kMedia2, "VideoSource"), "SourceToken").value_or("");
    }
    profile.videoEncoderToken = TokenOf(configurations, "VideoEncoder");
    profile.audioSourceToken = TokenOf(configurations, "AudioSource");
    profile.audioEncoderToken = TokenOf(configurations, "AudioEncoder");
    return profile;
}

int ReadProfiles(CMediaReading& reading, const SourceOf& sourceOf) {
    CMediaRequest request(MediaVersion::Media2, "GetProfiles");
    request.Add("Type", "All");
    MediaReply reply;
    if (const int result = reading.Call(request, reply)) return result;
    for (pugi::xml_node element : Children(reply.response, ns::kMedia2, "Profiles", kMaxProfiles)) {
        if (!reading.AddProfile(ProfileOf(element, sourceOf))) return SDK_ERR_BAD_REPLY;
    }
    return SDK_OK;
}

template <class Add>
int ReadConfigurations(CMediaReading& reading, const char* operation, Add add) {
    CMediaRequest request(MediaVersion::Media2, operation);
    MediaReply reply;
    if (const int result = reading.Call(request, reply)) return result;
    for (pugi::xml_node element : Children(reply.response, ns::kMedia2, "Configurations", kMaxConfigurations)) {
        add(element);
    }
    return SDK_OK;
}

}  // namespace

int ReadMedia2Lists(CMediaReading& reading) {
    SourceOf sourceOf;
    int result = ReadSources(reading, sourceOf);
    if (result == SDK_OK) result = ReadProfiles(reading, sourceOf);
    if (result == SDK_OK) {
        result = ReadConfigurations(reading, "GetVideoEncoderConfigurations",
                                    [&](pugi::xml_node element) { reading.AddVideoConfig(element); });
    }
    if (result == SDK_OK) {
        result = Optional(ReadConfigurations(reading, "GetAudioEncoderConfigurations",
                                             [&](pugi::xml_node element) { reading.AddAudioConfig(element); }));
    }
    return result;
}

}  // namespace onvif
