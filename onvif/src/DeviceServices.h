// The services an ONVIF device offers, as GetServices (or GetCapabilities,
// on old devices) tells them.
#ifndef ONVIF_DEVICESERVICES_H
#define ONVIF_DEVICESERVICES_H

#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "MediaModel.h"

namespace onvif {

struct ServiceInfo {
    std::string name;     // "Device", "Media", "Media2", ...; the namespace for one not known here
    std::string ns;       // the namespace URI of its operations
    std::string address;  // XAddr, as the device gave it
    std::string version;  // "MAJOR.MINOR"; "" when the device did not say
};

// The operations, for the Device service.
extern const char* const kGetServices;
extern const char* const kGetServicesAction;
extern const char* const kGetCapabilities;
extern const char* const kGetCapabilitiesAction;

// The services of a GetServicesResponse in a reply's Body; false when the
// Body holds none.
bool ReadServices(pugi::xml_node body, std::vector<ServiceInfo>& services);

// The services of a GetCapabilitiesResponse in a reply's Body (each
// capability with an XAddr, its namespace from its name); false when the
// Body holds none.
bool ReadCapabilities(pugi::xml_node body, std::vector<ServiceInfo>& services);

// The path of a service address ("http://10.0.0.5/onvif/media" →
// "/onvif/media", query kept); "" when it has none that can be used.
std::string PathOfAddress(const std::string& address);

// Media2 when the device offers it at a usable address, else Media ver10;
// none when it offers neither.
std::optional<MediaVersion> PreferredMedia(const std::vector<ServiceInfo>& services);

// The address of the service of namespace `ns`, or "".
std::string AddressOf(const std::vector<ServiceInfo>& services, const char* ns);

// The services as SdkOnvifServices gives them: a JSON array of
// {"service", "namespace", "address", "version"}.
std::string ServicesJson(const std::vector<ServiceInfo>& services);

}  // namespace onvif

#endif
