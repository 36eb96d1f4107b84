// The exported calls as the benchmark makes them: channel 0, format entry 0
// of both streams, PAL, and the same encode-mode texts for every call.
#ifndef BENCH_DEVICECALLS_H
#define BENCH_DEVICECALLS_H

#include <map>
#include <string>

#include <json/json.h>

#include "ConfigDevice.h"

namespace bench {

inline bool QueryItem(CKXConfigDevice& device, const std::string& name, Json::Value& item) {
    static const std::string kMainMode = "H.264H";
    static const std::string kExtraMode = "H.264";
    return device.QueryConfig(0, 0, kMainMode, 0, 0, 0, kExtraMode, 0, name, item);
}

inline bool SetItem(CKXConfigDevice& device, const std::string& name, const Json::Value& item) {
    return device.SetConfig(0, 0, 0, 0, 0, name, item);
}

// The item object that each writer is given: what the reader of the same
// name returns on the device; a writer without a reader of its name (the
// sampling frequency) gets what the readers return beside their own items.
std::map<std::string, Json::Value> WrittenItems(long loginID);

// Every reader, then every writer, once each on channel 0.
void CallEveryItem(CKXConfigDevice& device, const std::map<std::string, Json::Value>& written);

// Calls made by one CallEveryItem.
std::size_t CallsPerRound();

}  // namespace bench

#endif
