// One reading of a device's media into a snapshot: the lists each version
// reads its own way (video sources, profiles, configurations), then the
// steps both share (the audio configurations a profile may take, the
// options of each configuration in use, and the check that every profile's
// configurations were read).
#ifndef ONVIF_MEDIAREADING_H
#define ONVIF_MEDIAREADING_H

#include <map>
#include <string>

#include <pugixml.hpp>

#include "MediaCall.h"
#include "MediaModel.h"
#include "SoapChannel.h"

namespace onvif {

using KeptElements = std::map<std::string, pugi::xml_document>;

class CMediaReading {
public:
    CMediaReading(ISoapChannel& channel, MediaVersion version, ISoapChannel::Clock::time_point deadline,
                  MediaSnapshot& media, KeptElements& video, KeptElements& audio, KeptOptions& options);

    // Fills the snapshot; SDK_OK, the channel's error or SDK_ERR_BAD_REPLY.
    int Read();

    int Call(CMediaRequest& request, MediaReply& reply);
    // A request that names one configuration or profile by its token.
    int CallFor(const char* operation, const char* member, const std::string& token, MediaReply& reply);

    // A configuration element read into the snapshot and kept for writing
    // back; the first of a token wins. False when it lacks what the
    // snapshot needs or the snapshot holds as many as it takes.
    bool AddVideoConfig(pugi::xml_node element);
    bool AddAudioConfig(pugi::xml_node element);
    void AddSource(const std::string& token);
    bool AddProfile(const MediaProfile& profile);

    MediaVersion Version() const { return m_version; }
    MediaSnapshot& Media() { return m_media; }

private:
    int ReadAddableAudio();
    int ReadOptions();
    int CheckReferences() const;

    ISoapChannel& m_channel;
    MediaVersion m_version;
    ISoapChannel::Clock::time_point m_deadline;
    MediaSnapshot& m_media;
    KeptElements& m_video;
    KeptElements& m_audio;
    KeptOptions& m_options;
};

// The lists of each version: sources, profiles and the configurations.
int ReadMedia2Lists(CMediaReading& reading);
int ReadVer10Lists(CMediaReading& reading);

// A step whose operation a device may lack (audio on a camera without
// any): a SOAP fault there reads as nothing.
int Optional(int result);

}  // namespace onvif

#endif
