// What a run warns about before it reaches devices: one line per kind of
// risk for the whole run, whatever the number of devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/TransportWarnings.h"
#include "settings/DeviceAddress.h"

namespace {

using kxconfig::DeviceAddress;
using kxconfig::ParseDeviceUrl;

std::vector<DeviceAddress> Devices(const std::vector<std::string>& urls) {
    std::vector<DeviceAddress> devices;
    for (const std::string& url : urls) devices.push_back(ParseDeviceUrl(url));
    return devices;
}

TEST(TransportWarnings, PlainHttpBeyondLoopbackAndUncheckedCertificates) {
    struct Row {
        std::vector<std::string> urls;
        bool insecure;
        std::vector<std::string> expected;  // a part of each line, in order
    };
    const Row rows[] = {
        {{"http://127.0.0.1:80", "http://[::1]:80", "http://localhost:80"}, false, {}},
        {{"https://10.0.0.5:443"}, false, {}},
        {{"http://10.0.0.5:80"}, false, {"http://10.0.0.5:80 reached over plain HTTP"}},
        {{"http://10.0.0.5:80", "http://10.0.0.6:80", "http://10.0.0.7:80", "http://127.0.0.1:80"},
         false,
         {"http://10.0.0.5:80 and 2 more devices reached over plain HTTP"}},
        {{"https://10.0.0.5:443"}, true, {"--insecure: certificates are not checked"}},
        {{"https://10.0.0.5:443", "http://cam.example:80"}, true, {"--insecure", "http://cam.example:80 reached"}},
    };
    for (const Row& row : rows) {
        kxconfig::NetworkSettings settings;
        settings.insecure = row.insecure;
        const std::vector<std::string> lines = kxconfig::TransportWarnings(Devices(row.urls), settings);
        // The sizes must agree before the loop indexes both lists; ASSERT_EQ leaves the test on a
        // mismatch, so expected[i] stays in range.
        ASSERT_EQ(lines.size(), row.expected.size()) << row.urls.front();
        // Order counts: with both risks present, the last row wants the --insecure line first and
        // the plain HTTP line second.
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NE(lines[i].find(row.expected[i]), std::string::npos) << lines[i];
        }
    }
}

// The scheme is matched in any case and kept in lower case, the trailing slash is dropped, and the
// brackets and port of an IPv6 host stay.
TEST(TransportWarnings, HttpsUrlsKeepTheirScheme) {
    const DeviceAddress address = ParseDeviceUrl("HTTPS://[fe80::1]:8443/");
    EXPECT_TRUE(address.tls);
    EXPECT_EQ(address.url, "https://[fe80::1]:8443");
    EXPECT_FALSE(ParseDeviceUrl("http://cam:80").tls);
}

}  // namespace
