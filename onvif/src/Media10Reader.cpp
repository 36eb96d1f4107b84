// The Media service's (ver10) lists: the video sources, and the profiles,
// which hold their encoder configurations whole.
#include "DeviceNetSdk.h"
#include "MediaLimits.h"
#include "MediaReading.h"
#include "MediaValues.h"
#include "XmlNames.h"

namespace onvif {

namespace {

int ReadSources(CMediaReading& reading) {
    CMediaRequest request(MediaVersion::Ver10, "GetVideoSources");
    MediaReply reply;
    if (const int result = reading.Call(request, reply)) return result;
    for (pugi::xml_node element : Children(reply.response, ns::kMedia, "VideoSources", kMaxVideoSources)) {
        reading.AddSource(Attribute(element, "token").value());
    }
    return SDK_OK;
}

MediaProfile ProfileOf(pugi::xml_node element) {
    MediaProfile profile;
    profile.token = Attribute(element, "token").value();
    profile.name = ChildText(element, "Name").value_or("");
    profile.videoSourceToken =
        ChildText(Child(element, ns::kSchema, "VideoSourceConfiguration"), "SourceToken").value_or("");
    profile.videoEncoderToken = Attribute(Child(element, ns::kSchema, "VideoEncoderConfiguration"), "token").value();
    profile.audioSourceToken = Attribute(Child(element, ns::kSchema, "AudioSourceConfiguration"), "token").value();
    profile.audioEncoderToken = Attribute(Child(element, ns::kSchema, "AudioEncoderConfiguration"), "token").value();
    return profile;
}

int ReadProfiles(CMediaReading& reading) {
    CMediaRequest request(MediaVersion::Ver10, "GetProfiles");
    MediaReply reply;
    if (const int result = reading.Call(request, reply)) return result;
    for (pugi::xml_node element : Children(reply.response, ns::kMedia, "Profiles", kMaxProfiles)) {
        if (!reading.AddProfile(ProfileOf(element))) return SDK_ERR_BAD_REPLY;
        if (pugi::xml_node video = Child(element, ns::kSchema, "VideoEncoderConfiguration")) {
            reading.AddVideoConfig(video);
        }
        if (pugi::xml_node audio = Child(element, ns::kSchema, "AudioEncoderConfiguration")) {
            reading.AddAudioConfig(audio);
        }
    }
    return SDK_OK;
}

}  // namespace

int ReadVer10Lists(CMediaReading& reading) {
    int result = ReadSources(reading);
    if (result == SDK_OK) result = ReadProfiles(reading);
    return result;
}

}  // namespace onvif
