// An SDK built without network logins refuses each one with its own code,
// whatever the arguments, and hands out no handle.
#include <gtest/gtest.h>

#include "DeviceNetSdk.h"

namespace {

TEST(NoNetworkLogin, EveryLoginFailsAsNotSupported) {
    EXPECT_EQ(0, SdkLoginNetwork("127.0.0.1", 80, "admin", "secret", 0));
    EXPECT_EQ(SDK_ERR_NOT_SUPPORTED, SdkGetLastError());
    EXPECT_EQ(0, SdkLoginNetwork(nullptr, 0, nullptr, nullptr, 500));
    EXPECT_EQ(SDK_ERR_NOT_SUPPORTED, SdkGetLastError());
}

}  // namespace
