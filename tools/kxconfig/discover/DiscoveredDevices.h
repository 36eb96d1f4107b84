// The devices that answered a Probe as kxconfig shows them: their name,
// hardware and location from the scopes, where they answered from and
// their ONVIF services; as a table, as JSON and as inventory rows.
#ifndef KXCONFIG_DISCOVER_DISCOVEREDDEVICES_H
#define KXCONFIG_DISCOVER_DISCOVEREDDEVICES_H

#include <ostream>
#include <string>
#include <vector>

#include <json/json.h>

#include "discovery/Prober.h"
#include "fleet/Inventory.h"

namespace kxconfig {

struct DiscoveredDevice {
    std::string endpoint;
    std::string name;
    std::string hardware;
    std::string location;
    std::vector<std::string> addresses;
    std::vector<std::string> xaddrs;
    std::vector<std::string> scopes;
    std::vector<std::string> types;
};

// The devices by name (then endpoint), so that runs list them alike.
std::vector<DiscoveredDevice> Described(const std::vector<discovery::FoundDevice>& found);

void PrintDiscovered(std::ostream& out, const std::vector<DiscoveredDevice>& devices);
Json::Value DiscoveredJson(const std::vector<DiscoveredDevice>& devices);

// "onvif://HOST:PORT" (onvifs for https) of an XAddr
// "http://HOST[:PORT]/PATH", or "" for one that is no such URL.
std::string OnvifUrl(const std::string& xaddr);

// One row per device with a usable XAddr: its name made a file name and
// unique, its URL, `user` and `passwordFile`. A device without one, or at
// the URL of one before it, is left out and named in `skipped`.
std::vector<InventoryRow> InventoryRows(const std::vector<DiscoveredDevice>& devices, const std::string& user,
                                        const std::string& passwordFile, std::vector<std::string>& skipped);

}  // namespace kxconfig

#endif
