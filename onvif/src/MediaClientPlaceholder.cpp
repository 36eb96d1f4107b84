// Placeholder until the real one is merged.
#include "DeviceNetSdk.h"
#include "MediaClient.h"

namespace onvif {

CMediaClient::CMediaClient(ISoapChannel& channel, MediaVersion version) : m_channel(channel), m_version(version) {}

int CMediaClient::Read(MediaSnapshot&, Clock::time_point) { return SDK_ERR_NOT_SUPPORTED; }

int CMediaClient::Apply(const MediaChanges&, Clock::time_point) { return SDK_ERR_NOT_SUPPORTED; }

}  // namespace onvif
