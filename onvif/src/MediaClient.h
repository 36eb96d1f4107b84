// The Media service (ver10) or Media2 (ver20) of one ONVIF device: reads its
// profiles, encoder configurations and their options into a MediaSnapshot,
// and sends a MediaChanges back. Each configuration is sent back whole, as
// the device gave it, with only the changed members rewritten.
#ifndef ONVIF_MEDIACLIENT_H
#define ONVIF_MEDIACLIENT_H

#include <chrono>
#include <map>
#include <string>

#include <pugixml.hpp>

#include "MediaModel.h"
#include "SoapChannel.h"

namespace onvif {

class CMediaClient {
public:
    using Clock = std::chrono::steady_clock;

    // Talks to Media2 when `version` says so, else to the Media service.
    CMediaClient(ISoapChannel& channel, MediaVersion version);

    // Reads the whole snapshot within `deadline`. Returns SDK_OK or the
    // channel's error; a reply that lacks what the snapshot needs is
    // SDK_ERR_BAD_REPLY. Keeps the configurations' elements as read, for
    // Apply. The options of a configuration are asked for once, and again
    // only after an Apply: they are a slow device's many round trips.
    int Read(MediaSnapshot& media, Clock::time_point deadline);

    // Sends `changes` (configurations of the last Read) within `deadline`:
    // SetVideoEncoderConfiguration / SetAudioEncoderConfiguration with
    // ForcePersistence true, then the audio configurations added to and
    // removed from profiles. Stops at the first error and returns it.
    // Forgets the options read so far.
    int Apply(const MediaChanges& changes, Clock::time_point deadline);

private:
    ISoapChannel& m_channel;
    MediaVersion m_version;
    std::map<std::string, pugi::xml_document> m_videoElements;  // by token, as last read
    std::map<std::string, pugi::xml_document> m_audioElements;
    KeptOptions m_options;
};

}  // namespace onvif

#endif
