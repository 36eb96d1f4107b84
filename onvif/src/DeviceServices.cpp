#include "DeviceServices.h"

#include <json/json.h>

#include "XmlNames.h"

namespace onvif {

const char* const kGetServices =
    "<GetServices xmlns=\"http://www.onvif.org/ver10/device/wsdl\"><IncludeCapability>false</IncludeCapability>"
    "</GetServices>";
const char* const kGetServicesAction = "http://www.onvif.org/ver10/device/wsdl/GetServices";
const char* const kGetCapabilities =
    "<GetCapabilities xmlns=\"http://www.onvif.org/ver10/device/wsdl\"><Category>All</Category></GetCapabilities>";
const char* const kGetCapabilitiesAction = "http://www.onvif.org/ver10/device/wsdl/GetCapabilities";

namespace {

struct ServiceRow {
    const char* name;
    const char* ns;
};

// The services named here; GetCapabilities calls each capability by its
// name.
const ServiceRow kServices[] = {
    {"Device", ns::kDevice},
    {"Media", ns::kMedia},
    {"Media2", ns::kMedia2},
    {"Events", "http://www.onvif.org/ver10/events/wsdl"},
    {"Imaging", "http://www.onvif.org/ver20/imaging/wsdl"},
    {"PTZ", "http://www.onvif.org/ver20/ptz/wsdl"},
    {"Analytics", "http://www.onvif.org/ver20/analytics/wsdl"},
    {"DeviceIO", "http://www.onvif.org/ver10/deviceIO/wsdl"},
    {"Recording", "http://www.onvif.org/ver10/recording/wsdl"},
    {"Search", "http://www.onvif.org/ver10/search/wsdl"},
    {"Replay", "http://www.onvif.org/ver10/replay/wsdl"},
};

std::string NameOf(const std::string& ns) {
    for (const ServiceRow& row : kServices) {
        if (ns == row.ns) return row.name;
    }
    return ns;
}

const char* NamespaceNamed(std::string_view name) {
    for (const ServiceRow& row : kServices) {
        if (name == row.name) return row.ns;
    }
    return nullptr;
}

// Major and Minor are of the schema's OnvifVersion; some devices write them
// in the device service's namespace.
std::string VersionOf(pugi::xml_node version) {
    if (!version) return std::string();
    std::string parts[2];
    const char* names[2] = {"Major", "Minor"};
    for (int i = 0; i < 2; ++i) {
        pugi::xml_node part = Child(version, ns::kSchema, names[i]);
        parts[i] = Text(part ? part : Child(version, ns::kDevice, names[i]));
        if (parts[i].empty()) return std::string();
    }
    return parts[0] + "." + parts[1];
}

void AddCapabilities(pugi::xml_node parent, std::vector<ServiceInfo>& services) {
    for (pugi::xml_node capability : parent.children()) {
        if (capability.type() != pugi::node_element || NamespaceOf(capability) != ns::kSchema) continue;
        const std::string_view local = LocalName(capability.name());
        if (local == "Extension") {
            AddCapabilities(capability, services);
            continue;
        }
        const char* ns = NamespaceNamed(local);
        const std::string address = Text(Child(capability, ns::kSchema, "XAddr"));
        if (ns != nullptr && !address.empty()) services.push_back(ServiceInfo{NameOf(ns), ns, address, ""});
    }
}

}  // namespace

bool ReadServices(pugi::xml_node body, std::vector<ServiceInfo>& services) {
    const pugi::xml_node response = Child(body, ns::kDevice, "GetServicesResponse");
    if (!response) return false;
    services.clear();
    for (pugi::xml_node service : Children(response, ns::kDevice, "Service")) {
        ServiceInfo info;
        info.ns = Text(Child(service, ns::kDevice, "Namespace"));
        info.name = NameOf(info.ns);
        info.address = Text(Child(service, ns::kDevice, "XAddr"));
        info.version = VersionOf(Child(service, ns::kDevice, "Version"));
        if (!info.ns.empty()) services.push_back(info);
    }
    return true;
}

bool ReadCapabilities(pugi::xml_node body, std::vector<ServiceInfo>& services) {
    const pugi::xml_node capabilities =
        Child(Child(body, ns::kDevice, "GetCapabilitiesResponse"), ns::kDevice, "Capabilities");
    if (!capabilities) return false;
    services.clear();
    AddCapabilities(capabilities, services);
    return true;
}

std::string PathOfAddress(const std::string& address) {
    std::size_t at = 0;
    const std::size_t scheme = address.find("://");
    if (scheme != std::string::npos) {
        at = address.find('/', scheme + 3);
        if (at == std::string::npos) return "/";
    }
    if (at >= address.size() || address[at] != '/') return std::string();
    for (char c : address.substr(at)) {
        // Nothing that would end the request line or the URL.
        if (static_cast<unsigned char>(c) <= 0x20 || c == '#' || c == 0x7f) return std::string();
    }
    return address.substr(at);
}

std::optional<MediaVersion> PreferredMedia(const std::vector<ServiceInfo>& services) {
    if (!PathOfAddress(AddressOf(services, ns::kMedia2)).empty()) return MediaVersion::Media2;
    if (!PathOfAddress(AddressOf(services, ns::kMedia)).empty()) return MediaVersion::Ver10;
    return std::nullopt;
}

std::string AddressOf(const std::vector<ServiceInfo>& services, const char* ns) {
    for (const ServiceInfo& service : services) {
        if (service.ns == ns) return service.address;
    }
    return std::string();
}

std::string ServicesJson(const std::vector<ServiceInfo>& services) {
    Json::Value list(Json::arrayValue);
    for (const ServiceInfo& service : services) {
        Json::Value entry(Json::objectValue);
        entry["service"] = service.name;
        entry["namespace"] = service.ns;
        entry["address"] = service.address;
        entry["version"] = service.version;
        list.append(entry);
    }
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, list);
}

}  // namespace onvif
