// The endpoint of an ONVIF login: answers the library's JSON calls from the
// device's media, read and written through the login's SOAP channel.
#ifndef ONVIF_ONVIFENDPOINT_H
#define ONVIF_ONVIFENDPOINT_H

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CallLimits.h"
#include "CallTurns.h"
#include "DeviceNetSdkEndpoint.h"
#include "DeviceServices.h"
#include "MediaClient.h"
#include "SoapTransport.h"
#include "Translation.h"

namespace onvif {

class COnvifEndpoint : public devicenetsdk::IEndpoint {
public:
    COnvifEndpoint(std::unique_ptr<CSoapTransport> transport, MediaVersion version, std::vector<ServiceInfo> services,
                   const devicenetsdk::CCallLimits& limits);

    // getConfig and getConfigCaps from a fresh read of the media; setConfig
    // as read, plan, apply, read again. Every SOAP operation of one call
    // shares the call's one deadline (its time-out, the cap, the login's
    // deadline). A reply past call.replySize - 1 is SDK_ERR_REPLY_TOO_LARGE;
    // a refusal's sentence is the error's detail.
    int Transmit(const devicenetsdk::SdkCall& call, const std::string& request, std::string& reply) override;
    // Whether the translation answers `method` on this device, from the
    // media last read (read once when nothing has been).
    int IsMethodSupported(const devicenetsdk::SdkCall& call, const std::string& method, bool& supported) override;

    // The login's first reading of the media, within the login's own
    // deadline: it asks for every configuration's options, the many round
    // trips that the calls after it, each on a shorter time-out, are spared.
    // A failed reading leaves the endpoint as it was.
    int Prepare(std::chrono::steady_clock::time_point deadline);

    const std::vector<ServiceInfo>& Services() const { return m_services; }
    // The warnings of the commits so far, one a line; taken only when they
    // are shorter than `room` (`fits` says whether they were).
    std::string TakeWarnings(std::size_t room, bool& fits);

private:
    using Clock = std::chrono::steady_clock;

    int Answer(const LibraryRequest& request, Clock::time_point deadline, std::string& reply);
    int Commit(const LibraryRequest& request, Clock::time_point deadline, onvif::Answer& answer);
    int Read(Clock::time_point deadline);

    const devicenetsdk::CCallLimits m_limits;
    devicenetsdk::CCallTurns m_turns;  // one call at a time: the channel and m_media are the holder's
    std::unique_ptr<CSoapTransport> m_transport;
    CMediaClient m_client;
    const std::vector<ServiceInfo> m_services;
    std::optional<MediaSnapshot> m_media;  // as last read
    std::mutex m_warningsMutex;
    std::vector<std::string> m_warnings;
};

}  // namespace onvif

#endif
