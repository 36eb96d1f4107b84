#include "Discoverable.h"

#include <unistd.h>

#include <algorithm>

#include "discovery/Scopes.h"
#include "discovery/Uuid.h"

namespace kxdevice {

namespace {

// "001", zero-padded so that the names sort in their order.
std::string Number(int number, int devices) {
    const std::size_t width = std::max<std::size_t>(3, std::to_string(devices).size());
    const std::string digits = std::to_string(number);
    return std::string(width - std::min(width, digits.size()), '0') + digits;
}

std::string HostName() {
    char name[256] = "";
    if (gethostname(name, sizeof name - 1) != 0) return "";
    return name;
}

}  // namespace

std::string DiscoveryName(const ServerOptions& options, int number) {
    if (options.name.empty()) return "dev" + Number(number, options.devices);
    if (options.devices == 1) return options.name;
    return options.name + "-" + Number(number, options.devices);
}

discovery::ResponderSettings DiscoverySettings(const ServerOptions& options, const std::vector<int>& ports) {
    discovery::ResponderSettings settings;
    settings.serviceAddress = options.listen;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        const std::string name = DiscoveryName(options, static_cast<int>(i) + 1);
        discovery::ServedTarget served;
        served.servicePort = ports[i];
        served.target.address = discovery::NamedUrnUuid("kxdevice " + HostName() + " " + options.listen + " " + name);
        served.target.types = {discovery::VideoTransmitterType(), discovery::DeviceType()};
        served.target.scopes = {"onvif://www.onvif.org/type/video_encoder", "onvif://www.onvif.org/Profile/Streaming",
                                discovery::MakeScope("name", name), discovery::MakeScope("hardware", "kxdevice"),
                                discovery::MakeScope("location", options.location)};
        settings.targets.push_back(served);
    }
    return settings;
}

std::unique_ptr<discovery::Responder> StartDiscovery(const ServerOptions& options, const std::vector<int>& ports) {
    auto responder = std::make_unique<discovery::Responder>(DiscoverySettings(options, ports));
    responder->Start();
    return responder;
}

}  // namespace kxdevice
