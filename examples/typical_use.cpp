// The typical use of the library on the built-in simulated device: query an
// item, set it, query again from the cache, commit, and read back what the
// device now holds.
#include <cstdio>
#include <iostream>
#include <string>

#include "ConfigDevice.h"
#include "DeviceNetSdk.h"
#include "DeviceNetSdkSim.h"

namespace {

std::string Compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

Json::Value Query(CKXConfigDevice& device, const std::string& name) {
    Json::Value item;
    device.QueryConfig(0, 0, "H.264H", 0, 0, 0, "H.264", 0, name, item);
    std::cout << "QueryConfig(channel 0, \"" << name << "\") -> " << Compact(item) << "\n";
    return item;
}

void Set(CKXConfigDevice& device, const std::string& name, const Json::Value& item) {
    device.SetConfig(0, 0, 0, 0, 0, name, item);
    std::cout << "SetConfig(channel 0, \"" << name << "\", " << Compact(item) << ")\n";
}

}  // namespace

int main() {
    const long login = SdkLoginSimulated(nullptr);
    if (login == 0) {
        std::cerr << "cannot log into the simulated device (error " << SdkGetLastError() << ")\n";
        return 1;
    }
    std::cout << "Logged into the built-in simulated device, handle " << login << "\n";
    {
        CKXConfigDevice device(login);
        Json::Value bitRate = Query(device, "BitRate");
        // Halve the bit rate, staying within the limits the device reports.
        const Json::Value& current = bitRate["BitRate"];
        int wanted = current["nBitRate"].asInt() / 2;
        if (wanted < current["nMinBitRate"].asInt()) wanted = current["nMaxBitRate"].asInt();
        bitRate["BitRate"]["nBitRate"] = wanted;
        Set(device, "BitRate", bitRate);
        Query(device, "BitRate");
        const bool committed = device.CommitConfig();
        std::cout << "CommitConfig() -> " << (committed ? "true" : "false") << "\n";
    }
    {
        CKXConfigDevice fresh(login);
        std::cout << "A new object on the same login reads the device again:\n";
        Query(fresh, "BitRate");
    }
    SdkLogout(login);
    return 0;
}
