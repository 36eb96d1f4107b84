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

inline std::string OtherArray(const std::string& array) { return array == "MainFormat" ? "ExtraFormat" : "MainFormat"; }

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

// The fixture of the encode-mode and resolution item tests.
class VideoItemsFixture : public DeviceFixture {
protected:
    // A one-channel device whose tested stream has one entry with `video`
    // and the capabilities `capsVideo`.
    void UseStream(const VideoStream& stream, const std::string& video, const std::string& capsVideo = "{}") {
        UseTable(TableWith(stream.array, {ParseJson(video)}), CapsWith(stream.array, ParseJson(capsVideo)));
    }

    // The committed "Video" object of format entry `index`.
    Json::Value CommittedVideo(const std::string& array, int index) const {
        return device->Table(0)[array][index]["Video"];
    }

    // An item object holding only `select` as its "Select" member.
    Json::Value Select(const std::string& item, const std::string& select) const {
        Json::Value value;
        value[item]["Select"] = ParseJson(select);
        return value;
    }
};

}  // namespace testsupport

#endif
