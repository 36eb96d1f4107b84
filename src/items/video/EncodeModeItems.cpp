// "EncodeMode" and "Sub1EncodeMode": the video compression of a format entry
// as an encode-mode name and key, with the encode modes the device offers.
#include <string>
#include <utility>

#include "ConfigDeviceItems.h"
#include "vocabulary/CompressionNames.h"
#include "worker/EncodeConfigConvert.h"
#include "items/video/VideoStreams.h"

using configdevice::CapsFormatEntry;
using configdevice::FindItemDescriptor;
using configdevice::ForEachListedText;
using configdevice::ForFollowingEntries;
using configdevice::FormatEntry;
using configdevice::VideoStream;
using configdevice::WritableFormatEntry;

namespace {

constexpr VideoStream kMainStream{"MainFormat", FindItemDescriptor("EncodeMode")->parent};
constexpr VideoStream kExtraStream{"ExtraFormat", FindItemDescriptor("Sub1EncodeMode")->parent};

// "Select" and "Enable" from the format entry's current compression.
void WriteCurrentMode(const Json::Value& video, Json::Value& parent) {
    const std::string compression = video["Compression"].asString();
    const std::string profile = compression == "H.264" ? video["Profile"].asString() : std::string();
    const std::string name = EncodeModeFromCompression(compression, profile);
    parent["Select"]["value"] = name;
    parent["Enable"] = 1;
    const int key = VideoCompressionIndex(name);
    if (key >= 0) parent["Select"]["key"] = key;
}

// The numbered entries and "Size". A compression outside the table is
// written but not counted, so the next entry takes its label; "H.264"
// becomes one entry per offered profile.
void WriteOfferedModes(const Json::Value& video, Json::Value& parent) {
    const Json::Value& types = video["CompressionTypes"];
    const Json::Value& profiles = video["H264Profile"];
    int n = 0;
    ForEachListedText(types, [&](const std::string& type) {
        parent[std::to_string(n)]["value"] = type;
        if (type != "H.264") {
            const int key = VideoCompressionIndex(type);
            if (key >= 0) parent[std::to_string(n++)]["key"] = key;
            return;
        }
        ForEachListedText(profiles, [&](const std::string& profile) {
            const std::string name = EncodeModeOfProfile(profile);
            if (name.empty()) return;
            Json::Value& entry = parent[std::to_string(n++)];
            entry["value"] = name;
            entry["key"] = VideoCompressionIndex(name);
        });
    });
    parent["Size"] = n;
}

// Both readers on the parsed configuration.
bool FillEncodeMode(CEncodeConfigConvert& worker, Json::Value& doc, int nChannel, int nFormat,
                    const VideoStream& stream, Json::Value& item) {
    Json::Value& parent = item[stream.parent];
    WriteCurrentMode(FormatEntry(doc, stream.array, nFormat)["Video"], parent);

    Json::Value caps;
    bool bParsed = false;
    if (!worker.FetchCaps(nChannel, std::move(doc), caps, bParsed)) return true;
    if (!bParsed) return false;
    WriteOfferedModes(CapsFormatEntry(caps, stream.array, nFormat)["Video"], parent);
    return true;
}

// Sets the compression, and for the H.264 names the profile, of one entry.
void ApplyMode(Json::Value& entry, const std::string& compression, const std::string& profile, bool bHasProfile) {
    Json::Value& video = entry["Video"];
    video["Compression"] = compression;
    if (bHasProfile) video["Profile"] = profile;
}

// The edit of both writers on the parsed document; false refuses it.
bool EditEncodeMode(Json::Value& doc, int nFormat, bool bAllFormats, const VideoStream& stream,
                    const Json::Value& item) {
    Json::Value* pEntry = WritableFormatEntry(doc, stream.array, nFormat);
    if (pEntry == nullptr) return false;
    const int key = item[stream.parent]["Select"]["key"].asInt();
    // A negative key changes nothing; the document is stored back as it is.
    if (key < 0) return true;
    if (key >= kVideoCompressionCount) return false;

    std::string compression;
    std::string profile;
    bool bHasProfile = false;
    CompressionFromEncodeMode(g_szVideoCompression[key], compression, profile, bHasProfile);
    const auto apply = [&](Json::Value& entry) { ApplyMode(entry, compression, profile, bHasProfile); };
    apply(*pEntry);
    if (bAllFormats) ForFollowingEntries(doc, stream.array, apply);
    return true;
}

}  // namespace

bool CEncodeConfigConvert::QueryEncodeMode(int nChannel, int nFormat, Json::Value& item) {
    // The one video reader that always reads the device anew, dropping the
    // channel's uncommitted changes.
    return ReadConfig(nChannel, Source::Device, item, [&](Json::Value& doc) {
        return FillEncodeMode(*this, doc, nChannel, nFormat, kMainStream, item);
    });
}

bool CEncodeConfigConvert::QuerySub1EncodeMode(int nChannel, int nFormat, Json::Value& item) {
    return ReadConfig(nChannel, Source::Cache, item, [&](Json::Value& doc) {
        return FillEncodeMode(*this, doc, nChannel, nFormat, kExtraStream, item);
    });
}

bool CEncodeConfigConvert::SetEncodeMode(int nChannel, int nFormat, int nAllFormats, const Json::Value& item) {
    const bool bAllFormats = nAllFormats == 1 && nFormat == 0;
    return EditCachedDocument(
        nChannel, [&](Json::Value& doc) { return EditEncodeMode(doc, nFormat, bAllFormats, kMainStream, item); });
}

bool CEncodeConfigConvert::SetSub1EncodeMode(int nChannel, int nFormat, const Json::Value& item) {
    return EditCachedDocument(
        nChannel, [&](Json::Value& doc) { return EditEncodeMode(doc, nFormat, false, kExtraStream, item); });
}
