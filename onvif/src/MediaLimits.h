// How much of a reply the media client takes: a device that lists more is
// read up to these counts, so that no reply makes the client allocate or
// ask without bound.
#ifndef ONVIF_MEDIALIMITS_H
#define ONVIF_MEDIALIMITS_H

#include <cstddef>

namespace onvif {

constexpr std::size_t kMaxVideoSources = 64;
constexpr std::size_t kMaxProfiles = 64;
constexpr std::size_t kMaxConfigurations = 64;  // of each kind
constexpr std::size_t kMaxEncodings = 16;       // options of one configuration
constexpr std::size_t kMaxResolutions = 256;
constexpr std::size_t kMaxListItems = 64;  // frame rates, profiles, bit rates, sampling frequencies

}  // namespace onvif

#endif
