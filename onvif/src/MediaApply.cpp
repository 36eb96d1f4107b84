#include "MediaApply.h"

#include "ConfigReader.h"
#include "ConfigWriter.h"
#include "DeviceNetSdk.h"
#include "MediaCall.h"
#include "MediaNames.h"

namespace onvif {

namespace {

// A prefix for the request's own elements that the configuration does not
// declare (it carries every declaration in scope where it was read).
std::string FreePrefix(pugi::xml_node configuration) {
    std::string prefix = "m";
    for (int n = 1; configuration.attribute(("xmlns:" + prefix).c_str()); ++n) prefix = "m" + std::to_string(n);
    return prefix;
}

template <class Config, class Read, class Rewrite>
int SendConfig(const MediaTarget& target, const char* operation, pugi::xml_document& kept, const Config& now, Read read,
               Rewrite rewrite) {
    Config was;
    read(kept.first_child(), target.version, was);
    pugi::xml_document sent;
    sent.append_copy(kept.first_child());
    rewrite(sent.first_child(), target.version, was, now);

    CMediaRequest request(target.version, operation, FreePrefix(sent.first_child()));
    request.Root().append_copy(sent.first_child()).set_name(request.QualifiedName("Configuration").c_str());
    if (target.version == MediaVersion::Ver10) request.Add("ForcePersistence", "true");
    MediaReply reply;
    const int result = CallMedia(target.channel, request, target.deadline, reply);
    if (result == SDK_OK) kept.reset(sent);
    return result;
}

int Send(const MediaTarget& target, CMediaRequest& request) {
    MediaReply reply;
    return CallMedia(target.channel, request, target.deadline, reply);
}

}  // namespace

int SendVideoConfig(const MediaTarget& target, pugi::xml_document& kept, const VideoEncoderConfig& now) {
    return SendConfig(target, "SetVideoEncoderConfiguration", kept, now, ReadVideoConfig, RewriteVideoConfig);
}

int SendAudioConfig(const MediaTarget& target, pugi::xml_document& kept, const AudioEncoderConfig& now) {
    // ver10 names three encodings; one it cannot name cannot be sent.
    if (target.version == MediaVersion::Ver10 && !AudioEncodingToVer10(now.encoding)) {
        return SDK_ERR_INVALID_ARGUMENT;
    }
    return SendConfig(target, "SetAudioEncoderConfiguration", kept, now, ReadAudioConfig, RewriteAudioConfig);
}

int AddAudioToProfile(const MediaTarget& target, const std::string& profile, const std::string& configuration) {
    if (target.version == MediaVersion::Ver10) {
        CMediaRequest request(target.version, "AddAudioEncoderConfiguration");
        request.Add("ProfileToken", profile);
        request.Add("ConfigurationToken", configuration);
        return Send(target, request);
    }
    CMediaRequest request(target.version, "AddConfiguration");
    request.Add("ProfileToken", profile);
    const pugi::xml_node reference = request.Add("Configuration");
    request.Add(reference, "Type", "AudioEncoder");
    request.Add(reference, "Token", configuration);
    return Send(target, request);
}

int RemoveAudioFromProfile(const MediaTarget& target, const std::string& profile) {
    if (target.version == MediaVersion::Ver10) {
        CMediaRequest request(target.version, "RemoveAudioEncoderConfiguration");
        request.Add("ProfileToken", profile);
        return Send(target, request);
    }
    CMediaRequest request(target.version, "RemoveConfiguration");
    request.Add("ProfileToken", profile);
    request.Add(request.Add("Configuration"), "Type", "AudioEncoder");
    return Send(target, request);
}

}  // namespace onvif
