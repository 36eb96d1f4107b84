// A camera's media built in code for the translation's tests, and an
// endpoint that answers the library with the translation over it, applying
// the changes in memory as a device would.
#ifndef TESTS_ONVIF_MEDIAFIXTURE_H
#define TESTS_ONVIF_MEDIAFIXTURE_H

#include <string>
#include <vector>

#include "DeviceNetSdkEndpoint.h"
#include "MediaModel.h"

namespace onviftest {

// One video source "VS_1" with two profiles: "Main" (Profile_1, video VEC_1
// H.264 High 1920x1080 at 25 fps, 4096 kbit/s CBR, GOP 50, Quality 60 of
// 0..100, audio AEC_1 PCMA 8 kHz) and "Sub" (Profile_2, VEC_2 H.264 Main
// 704x576 at 15 fps, 1024 kbit/s VBR, GOP 30, no audio; AEC_2 addable).
// Options: H264 and JPEG, and H265 on Media2. Media ver10 has no
// ConstantBitRate and no H.265.
onvif::MediaSnapshot Camera(onvif::MediaVersion version = onvif::MediaVersion::Media2);

onvif::VideoEncodingOptions& OptionsFor(onvif::MediaSnapshot& media, const std::string& token,
                                        const std::string& encoding);

// What a device does with the changes sent.
void Apply(const onvif::MediaChanges& changes, onvif::MediaSnapshot& media);

class TranslatingEndpoint : public devicenetsdk::IEndpoint {
public:
    explicit TranslatingEndpoint(onvif::MediaSnapshot snapshot) : media(std::move(snapshot)) {}

    int Transmit(const devicenetsdk::SdkCall& call, const std::string& request, std::string& reply) override;
    int IsMethodSupported(const devicenetsdk::SdkCall& call, const std::string& method, bool& supported) override;

    onvif::MediaSnapshot media;
    bool applies = true;  // false: the device takes sets and keeps its settings
    int sets = 0;         // sets with changes to send
    std::vector<std::string> warnings;
};

}  // namespace onviftest

#endif
