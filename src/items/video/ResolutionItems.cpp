// "Resolution" and "Sub1Resolution": the frame size of a format entry as a
// row of the resolution tables, with the resolutions the device offers.
#include <climits>
#include <string>
#include <utility>

#include "ConfigDeviceItems.h"
#include "worker/EncodeConfigConvert.h"
#include "vocabulary/ResolutionNames.h"
#include "items/video/VideoStreams.h"

using configdevice::CapsFormatEntry;
using configdevice::FindItemDescriptor;
using configdevice::ForEachListedText;
using configdevice::ForFollowingEntries;
using configdevice::FormatEntry;
using configdevice::VideoStream;
using configdevice::WritableFormatEntry;

namespace {

constexpr VideoStream kMainStream{"MainFormat", FindItemDescriptor("Resolution")->parent};
constexpr VideoStream kExtraStream{"ExtraFormat", FindItemDescriptor("Sub1Resolution")->parent};

// An offered resolution text as (key, value): the lowest row whose name or
// size text equals it, "2CIF" standing for row 2; -1 and the text itself
// when no row matches. Row 0 comes before "2CIF".
void MatchOffered(const std::string& text, const char* const* table, int& key, std::string& value) {
    const auto rowMatches = [&](int row) { return text == table[row] || text == table[kResolutionRowCount + row]; };
    key = -1;
    if (rowMatches(0)) {
        key = 0;
    } else if (text == "2CIF") {
        key = 2;
    } else {
        for (int row = 1; row < kResolutionRowCount && key < 0; ++row) {
            if (rowMatches(row)) key = row;
        }
    }
    value = key < 0 ? text : std::string(table[key]);
}

// "Select" and "Enable" from the entry's current width and height.
void WriteCurrentResolution(const Json::Value& video, int nVideoStandard, Json::Value& parent) {
    const int width = video["Width"].asInt();
    const int height = video["Height"].asInt();
    const int key = ResolutionIndexFromSize(width, height, nVideoStandard);
    parent["Select"]["value"] = key < 0 ? std::to_string(width) + "x" + std::to_string(height)
                                        : std::string(ResolutionTable(nVideoStandard)[key]);
    parent["Enable"] = 1;
    parent["Select"]["key"] = key;
}

// The offered list: the compression's own list when the device gives
// "IndividualResolution" (every H.264 encode mode reading as "H.264"),
// otherwise "ResolutionTypes".
const Json::Value& OfferedList(const Json::Value& video, const std::string& strEncodeMode) {
    const Json::Value& individual = video["IndividualResolution"];
    if (individual.isNull()) return video["ResolutionTypes"];
    const std::string compression =
        strEncodeMode.find("H.264") != std::string::npos ? std::string("H.264") : strEncodeMode;
    return individual[compression];
}

void WriteOfferedResolutions(const Json::Value& list, int nVideoStandard, Json::Value& parent) {
    const char* const* table = ResolutionTable(nVideoStandard);
    int n = 0;
    ForEachListedText(list, [&](const std::string& text) {
        int key = -1;
        std::string value;
        MatchOffered(text, table, key, value);
        Json::Value& entry = parent[std::to_string(n++)];
        entry["key"] = key;
        entry["value"] = value;
    });
    parent["Size"] = n;
}

// Both readers on the parsed configuration.
bool FillResolution(CEncodeConfigConvert& worker, Json::Value& doc, int nChannel, int nFormat,
                    const std::string& strEncodeMode, int nVideoStandard, const VideoStream& stream,
                    Json::Value& item) {
    Json::Value& parent = item[stream.parent];
    WriteCurrentResolution(FormatEntry(doc, stream.array, nFormat)["Video"], nVideoStandard, parent);

    Json::Value caps;
    bool bParsed = false;
    if (!worker.FetchCaps(nChannel, std::move(doc), caps, bParsed)) return true;
    // A reply that does not parse is read as far as the parser got.
    const Json::Value& video = CapsFormatEntry(caps, stream.array, nFormat)["Video"];
    WriteOfferedResolutions(OfferedList(video, strEncodeMode), nVideoStandard, parent);
    return true;
}

// One number of a size text, read as the C library's atoi reads it
// (leading white space, an optional sign, the digits up to the first other
// character). False unless it is a positive number that fits an int.
bool ReadDimension(const std::string& text, int& value) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long number = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        number = number * 10 + (text[i] - '0');
        if (number > INT_MAX) return false;
    }
    if (negative || number == 0) return false;
    value = static_cast<int>(number);
    return true;
}

// A size text: width before the first lower-case "x", height after it.
bool ParseSizeText(const std::string& text, int& width, int& height) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    return ReadDimension(text.substr(0, x), width) && ReadDimension(text.substr(x + 1), height);
}

void ApplySize(Json::Value& entry, int width, int height) {
    Json::Value& video = entry["Video"];
    video["Height"] = height;
    video["Width"] = width;
}

// The edit of both writers on the parsed document; false refuses it.
bool EditResolution(Json::Value& doc, int nFormat, int nVideoStandard, bool bAllFormats, bool bNameEntry,
                    const VideoStream& stream, const Json::Value& item) {
    Json::Value* pEntry = WritableFormatEntry(doc, stream.array, nFormat);
    if (pEntry == nullptr) return false;
    const Json::Value& select = item[stream.parent]["Select"];
    const int key = select["key"].asInt();
    int width = 0;
    int height = 0;
    if (key >= 0) {
        // Row 43 and above have no size.
        if (key >= kResolutionSizedRowCount) return false;
        ResolutionSizeFromIndex(key, width, height, nVideoStandard);
    } else if (!ParseSizeText(select["value"].asString(), width, height)) {
        return false;
    }

    const auto apply = [&](Json::Value& entry) { ApplySize(entry, width, height); };
    apply(*pEntry);
    if (bAllFormats) ForFollowingEntries(doc, stream.array, apply);
    if (bNameEntry) (*pEntry)["Video"]["CustomResolutionName"] = select["value"].asString();
    return true;
}

}  // namespace

bool CEncodeConfigConvert::QueryResolution(int nChannel, int nFormat, const std::string& strEncodeMode,
                                           int nVideoStandard, Json::Value& item) {
    return ReadConfig(nChannel, Source::Cache, item, [&](Json::Value& doc) {
        return FillResolution(*this, doc, nChannel, nFormat, strEncodeMode, nVideoStandard, kMainStream, item);
    });
}

bool CEncodeConfigConvert::QuerySub1Resolution(int nChannel, int nFormat, const std::string& strEncodeMode,
                                               int nVideoStandard, Json::Value& item) {
    return ReadConfig(nChannel, Source::Cache, item, [&](Json::Value& doc) {
        return FillResolution(*this, doc, nChannel, nFormat, strEncodeMode, nVideoStandard, kExtraStream, item);
    });
}

bool CEncodeConfigConvert::SetResolution(int nChannel, int nFormat, int nVideoStandard, int nAllFormats,
                                         const Json::Value& item) {
    const bool bAllFormats = nAllFormats == 1 && nFormat == 0;
    return EditCachedDocument(nChannel, [&](Json::Value& doc) {
        return EditResolution(doc, nFormat, nVideoStandard, bAllFormats, false, kMainStream, item);
    });
}

bool CEncodeConfigConvert::SetSub1Resolution(int nChannel, int nFormat, int nVideoStandard, const Json::Value& item) {
    return EditCachedDocument(nChannel, [&](Json::Value& doc) {
        return EditResolution(doc, nFormat, nVideoStandard, false, true, kExtraStream, item);
    });
}
