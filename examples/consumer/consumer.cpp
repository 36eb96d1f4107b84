// A program of another project that uses the installed library: it logs
// into the built-in simulated device, queries the main stream's bit rate,
// sets a new one, commits, and reads it back over a new object. The item's
// members come from the installed item catalogue.
#include <iostream>
#include <string>

#include "ConfigDevice.h"
#include "ConfigDeviceItems.h"
#include "DeviceNetSdk.h"
#include "DeviceNetSdkSim.h"

namespace {

constexpr const configdevice::ItemDescriptor& kBitRate = *configdevice::FindItemDescriptor("BitRate");

Json::Value Query(CKXConfigDevice& device, const std::string& name) {
    Json::Value item;
    device.QueryConfig(0, 0, "H.264H", 0, 0, 0, "H.264", 0, name, item);
    return item;
}

int Value(const Json::Value& item) { return item[kBitRate.parent][kBitRate.valueMember].asInt(); }

// A bit rate inside the device's limits that differs from the current one.
int OtherBitRate(const Json::Value& item) {
    const Json::Value& bitRate = item[kBitRate.parent];
    const int current = bitRate[kBitRate.valueMember].asInt();
    const int lowest = bitRate[kBitRate.minMember].asInt();
    return current / 2 >= lowest ? current / 2 : bitRate[kBitRate.maxMember].asInt();
}

}  // namespace

int main() {
    const long login = SdkLoginSimulated(nullptr);
    if (login == 0) {
        std::cerr << "consumer: cannot log into the simulated device (SDK error " << SdkGetLastError() << ")\n";
        return 1;
    }
    int wanted = 0;
    bool committed = false;
    {
        CKXConfigDevice device(login);
        Json::Value item = Query(device, kBitRate.name);
        std::cout << "queried BitRate " << Value(item) << "\n";
        wanted = OtherBitRate(item);
        item[kBitRate.parent][kBitRate.valueMember] = wanted;
        device.SetConfig(0, 0, 0, 0, 0, kBitRate.name, item);
        committed = device.CommitConfig();
    }
    CKXConfigDevice fresh(login);
    const int readBack = Value(Query(fresh, kBitRate.name));
    SdkLogout(login);

    std::cout << "set BitRate " << wanted << ", committed " << (committed ? "yes" : "no") << ", read back " << readBack
              << "\n";
    if (!committed || readBack != wanted) {
        std::cerr << "consumer: the device does not hold the bit rate that was set\n";
        return 1;
    }
    std::cout << "query-set-commit cycle: ok\n";
    return 0;
}
