// How --device and the inventory's url column name a device.
#include <gtest/gtest.h>

#include "core/Errors.h"
#include "settings/DeviceAddress.h"

namespace {

using kxconfig::DeviceAddress;
using kxconfig::ParseDeviceUrl;

// HOST:PORT alone is an http URL; onvif:// and onvifs:// name an ONVIF
// device, with the web's ports when none is given; any other scheme is
// refused.
TEST(DeviceAddress, TheSchemeNamesTheWayToTheDevice) {
    using kxconfig::DeviceProtocol;
    const struct {
        const char* given;
        const char* url;  // "" when refused
        bool tls;
        DeviceProtocol protocol;
    } rows[] = {
        {"127.0.0.1:8080", "http://127.0.0.1:8080", false, DeviceProtocol::Json},
        {"cam.example:80/", "http://cam.example:80", false, DeviceProtocol::Json},
        {"[::1]:8443", "http://[::1]:8443", false, DeviceProtocol::Json},
        {"HTTP://127.0.0.1:8080", "http://127.0.0.1:8080", false, DeviceProtocol::Json},
        {"https://cam.example:8443", "https://cam.example:8443", true, DeviceProtocol::Json},
        {"onvif://cam.example", "onvif://cam.example:80", false, DeviceProtocol::Onvif},
        {"ONVIF://10.0.0.5:8000/", "onvif://10.0.0.5:8000", false, DeviceProtocol::Onvif},
        {"onvifs://[fe80::1]", "onvifs://[fe80::1]:443", true, DeviceProtocol::Onvif},
        {"onvifs://cam.example:8443", "onvifs://cam.example:8443", true, DeviceProtocol::Onvif},
        {"ftp://127.0.0.1:21", "", false, DeviceProtocol::Json},
        {"ftp:127.0.0.1:21", "", false, DeviceProtocol::Json},
        {"127.0.0.1", "", false, DeviceProtocol::Json},
        {"https://cam.example", "", false, DeviceProtocol::Json},
        {"onvif://cam.example:", "", false, DeviceProtocol::Json},
        {"onvif://[::1]x", "", false, DeviceProtocol::Json},
        {"127.0.0.1:8080/jsonrpc", "", false, DeviceProtocol::Json},
        {"onvif://cam.example/onvif/device_service", "", false, DeviceProtocol::Json},
    };
    for (const auto& row : rows) {
        if (row.url[0] == '\0') {
            EXPECT_THROW(ParseDeviceUrl(row.given), kxconfig::UsageError) << row.given;
            continue;
        }
        const DeviceAddress address = ParseDeviceUrl(row.given);
        EXPECT_EQ(address.url, row.url) << row.given;
        EXPECT_EQ(address.tls, row.tls) << row.given;
        EXPECT_EQ(address.protocol, row.protocol) << row.given;
        EXPECT_EQ(address.url.rfind(std::string(kxconfig::SchemeOf(address)) + "://", 0), 0u) << row.given;
    }
}

}  // namespace
