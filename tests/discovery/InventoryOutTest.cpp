// What discover writes for the fleet: onvif:// URLs from XAddrs, names
// made file names and unique, and an inventory the fleet reads back.
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "discover/DiscoveredDevices.h"
#include "fleet/DeviceFileName.h"
#include "fleet/Inventory.h"

namespace {

using kxconfig::DiscoveredDevice;

TEST(InventoryOut, OnvifUrlsComeFromXAddrs) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://10.0.0.5/onvif/device_service", "onvif://10.0.0.5:80"},
        {"http://10.0.0.5:8080/onvif/device_service", "onvif://10.0.0.5:8080"},
        {"HTTPS://cam.example:8443/onvif/device_service", "onvifs://cam.example:8443"},
        {"https://[fd00::5]/onvif/device_service", "onvifs://[fd00::5]:443"},
        {"http://[fd00::5]:81/onvif/device_service", "onvif://[fd00::5]:81"},
        {"soap.udp://10.0.0.5:3702", ""},
        {"http://user@10.0.0.5/onvif", ""},
        {"http://10.0.0.5:99999/onvif", ""},
        {"not a url", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(kxconfig::OnvifUrl(c.first), c.second) << c.first;
}

TEST(InventoryOut, NamesBecomeFileNamesTheFleetTakes) {
    for (const char* name : {"../etc", ".hidden", "a/b\\c", "tab\there", "", "ok name", "x..y"}) {
        const std::string safe = kxconfig::SafeFileName(name);
        EXPECT_EQ(kxconfig::FileNameFault(safe), "") << name << " -> " << safe;
    }
    EXPECT_EQ(kxconfig::SafeFileName("ok name"), "ok name");
    EXPECT_EQ(kxconfig::SafeFileName(""), "device");
    EXPECT_LE(kxconfig::SafeFileName(std::string(300, 'x')).size(), 100u);
}

TEST(InventoryOut, TheFleetReadsBackWhatAnswered) {
    std::vector<DiscoveredDevice> devices(4);
    devices[0] = DiscoveredDevice{
        "urn:uuid:1", "door, \"front\"", "X1", "hall", {}, {"http://10.0.0.1/onvif/device_service"}, {}, {}};
    devices[1] = DiscoveredDevice{
        "urn:uuid:2", "door, \"front\"", "X1", "", {}, {"http://10.0.0.2/onvif/device_service"}, {}, {}};
    devices[2] = DiscoveredDevice{"urn:uuid:3", "copy", "", "", {}, {"http://10.0.0.2:80/other"}, {}, {}};
    devices[3] = DiscoveredDevice{"urn:uuid:4", "", "", "", {}, {"soap.udp://10.0.0.4:3702"}, {}, {}};
    std::vector<std::string> skipped;
    const std::vector<kxconfig::InventoryRow> rows = kxconfig::InventoryRows(devices, "admin", "/run/pw", skipped);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(skipped.size(), 2u);  // one at another's URL, one without an http URL
    EXPECT_NE(rows[0].name, rows[1].name);

    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("site.csv"), kxconfig::InventoryText(rows));
    const std::vector<kxconfig::FleetDevice> read = kxconfig::ReadInventory(dir.Path("site.csv"));
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].name, "door, \"front\"");
    EXPECT_EQ(read[1].name, "door, \"front\"-2");
    EXPECT_EQ(read[0].address.url, "onvif://10.0.0.1:80");
    EXPECT_EQ(read[0].user, "admin");
    EXPECT_EQ(read[0].passwordFile, "/run/pw");
    ASSERT_EQ(read[0].columns.size(), 2u);
    EXPECT_EQ(read[0].columns[1], std::make_pair(std::string("location"), std::string("hall")));
}

}  // namespace
