// How --device and the inventory's url column name a device.
#include <gtest/gtest.h>

#include "core/Errors.h"
#include "settings/DeviceAddress.h"

namespace {

using kxconfig::DeviceAddress;
using kxconfig::ParseDeviceUrl;

// HOST:PORT alone is an http URL; any scheme but http and https is refused.
TEST(DeviceAddress, ASchemelessAddressIsHttp) {
    const struct {
        const char* given;
        const char* url;  // "" when refused
    } rows[] = {
        {"127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"cam.example:80/", "http://cam.example:80"},
        {"[::1]:8443", "http://[::1]:8443"},
        {"HTTP://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"ftp://127.0.0.1:21", ""},
        {"ftp:127.0.0.1:21", ""},
        {"127.0.0.1", ""},
        {"127.0.0.1:8080/jsonrpc", ""},
    };
    for (const auto& row : rows) {
        if (row.url[0] == '\0') {
            EXPECT_THROW(ParseDeviceUrl(row.given), kxconfig::UsageError) << row.given;
            continue;
        }
        const DeviceAddress address = ParseDeviceUrl(row.given);
        EXPECT_EQ(address.url, row.url) << row.given;
        EXPECT_FALSE(address.tls) << row.given;
    }
}

}  // namespace
