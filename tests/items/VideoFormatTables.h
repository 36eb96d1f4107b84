// Small device documents for the encode-mode and resolution item tests: the
// stream under test gets the given entries, the other stream a decoy entry
// whose values no correct reader or writer of the tested stream reports.
#ifndef TESTS_ITEMS_VIDEOFORMATTABLES_H
#define TESTS_ITEMS_VIDEOFORMATTABLES_H

#include <string>
#include <vector>

#include <json/json.h>

#include "SimFixture.h"

namespace testsupport {

struct VideoStream {
    const char* item;   // item name, also the parent member of its item object
    const char* array;  // format array of the stream
};

const VideoStream kEncodeModeStreams[] = {{"EncodeMode", "MainFormat"}, {"Sub1EncodeMode", "ExtraFormat"}};
const VideoStream kResolutionStreams[] = {{"Resolution", "MainFormat"}, {"Sub1Resolution", "ExtraFormat"}};

inline std::string OtherArray(const std::string& array) {
    return array == "MainFormat" ? "ExtraFormat" : "MainFormat";
}

// params.table with one format entry per "Video" object in `videos`.
inline Json::Value TableWith(const std::string& array, const std::vector<Json::Value>& videos) {
    Json::Value table;
    for (const Json::Value& video : videos) {
        Json::Value entry;
        entry["VideoEnable"] = true;
        entry["Video"] = video;
        table[array].append(entry);
    }
    table[OtherArray(array)][0] =
        ParseJson(R"({"Video": {"Compression": "SVAC", "Profile": "High", "Width": 160, "Height": 128}})");
    return table;
}

// params.caps[0] whose `array` entry 0 has the "Video" capabilities `video`.
inline Json::Value CapsWith(const std::string& array, const Json::Value& video) {
    Json::Value caps;
    caps[array][0]["Video"] = video;
    caps[OtherArray(array)][0] = ParseJson(
        R"({"Video": {"CompressionTypes": ["SVAC2"], "ResolutionTypes": ["QQVGA"],
                      "IndividualResolution": {"SVAC2": ["QQVGA"]}}})");
    return caps;
}

}  // namespace testsupport

#endif
