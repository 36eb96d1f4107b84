#include "discover/DiscoveredDevices.h"

#include <algorithm>
#include <set>

#include "core/Errors.h"
#include "discovery/Scopes.h"
#include "fleet/DeviceFileName.h"
#include "output/TextTable.h"
#include "settings/DeviceAddress.h"

namespace kxconfig {

namespace {

std::string Joined(const std::vector<std::string>& words, const char* between) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : between) + word;
    return text;
}

Json::Value List(const std::vector<std::string>& words) {
    Json::Value list(Json::arrayValue);
    for (const std::string& word : words) list.append(word);
    return list;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// `base`, or base-2, base-3, ... when an earlier row holds it.
std::string UniqueName(const std::string& base, std::set<std::string>& taken) {
    std::string name = base;
    for (int n = 2; !taken.insert(name).second; ++n) name = base + "-" + std::to_string(n);
    return name;
}

}  // namespace

std::vector<DiscoveredDevice> Described(const std::vector<discovery::FoundDevice>& found) {
    std::vector<DiscoveredDevice> devices;
    for (const discovery::FoundDevice& device : found) {
        devices.push_back(DiscoveredDevice{device.endpoint, discovery::ScopeValue(device.scopes, "name"),
                                           discovery::ScopeValue(device.scopes, "hardware"),
                                           discovery::ScopeValue(device.scopes, "location"), device.addresses,
                                           device.xaddrs, device.scopes, device.types});
    }
    std::sort(devices.begin(), devices.end(), [](const DiscoveredDevice& a, const DiscoveredDevice& b) {
        return a.name != b.name ? a.name < b.name : a.endpoint < b.endpoint;
    });
    return devices;
}

void PrintDiscovered(std::ostream& out, const std::vector<DiscoveredDevice>& devices) {
    TextTable table({"NAME", "HARDWARE", "LOCATION", "ADDRESS", "SERVICES"});
    for (const DiscoveredDevice& device : devices) {
        table.Add({device.name.empty() ? "-" : device.name, device.hardware.empty() ? "-" : device.hardware,
                   device.location.empty() ? "-" : device.location, Joined(device.addresses, ", "),
                   Joined(device.xaddrs, " ")});
    }
    table.Print(out);
}

Json::Value DiscoveredJson(const std::vector<DiscoveredDevice>& devices) {
    Json::Value list(Json::arrayValue);
    for (const DiscoveredDevice& device : devices) {
        Json::Value entry;
        entry["endpoint"] = device.endpoint;
        entry["name"] = device.name;
        entry["hardware"] = device.hardware;
        entry["location"] = device.location;
        entry["addresses"] = List(device.addresses);
        entry["xaddrs"] = List(device.xaddrs);
        entry["scopes"] = List(device.scopes);
        entry["types"] = List(device.types);
        list.append(entry);
    }
    return list;
}

std::string OnvifUrl(const std::string& xaddr) {
    const std::size_t schemeEnd = xaddr.find("://");
    if (schemeEnd == std::string::npos) return "";
    const std::string scheme = Lower(xaddr.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https") return "";
    const std::size_t start = schemeEnd + 3;
    const std::size_t end = xaddr.find_first_of("/?#", start);
    std::string authority = xaddr.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Without a port the scheme's own; an IPv6 host keeps its brackets.
    const std::size_t bracket = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string::npos || (bracket != std::string::npos && colon < bracket))
        authority += scheme == "https" ? ":443" : ":80";
    const std::string url = (scheme == "https" ? "onvifs://" : "onvif://") + authority;
    try {
        return ParseDeviceUrl(url).url;
    } catch (const UsageError&) {
        return "";
    }
}

std::vector<InventoryRow> InventoryRows(const std::vector<DiscoveredDevice>& devices, const std::string& user,
                                        const std::string& passwordFile, std::vector<std::string>& skipped) {
    std::vector<InventoryRow> rows;
    std::set<std::string> names;
    std::set<std::string> keys;
    for (const DiscoveredDevice& device : devices) {
        std::string url;
        for (const std::string& xaddr : device.xaddrs) {
            url = OnvifUrl(xaddr);
            if (!url.empty()) break;
        }
        const std::string shown = device.name.empty() ? device.endpoint : device.name;
        if (url.empty()) {
            skipped.push_back(shown + " (no http or https service URL)");
            continue;
        }
        if (!keys.insert(DeviceKey(ParseDeviceUrl(url))).second) {
            skipped.push_back(shown + " (" + url + " is another device's)");
            continue;
        }
        rows.push_back(InventoryRow{UniqueName(SafeFileName(device.name), names),
                                    url,
                                    user,
                                    passwordFile,
                                    {{"hardware", device.hardware}, {"location", device.location}}});
    }
    return rows;
}

}  // namespace kxconfig
