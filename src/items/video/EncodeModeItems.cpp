// "EncodeMode" and "Sub1EncodeMode": the video compression of a format entry
// as an encode-mode name and key, with the encode modes the device offers.
#include <string>
#include <utility>

#include "CompressionNames.h"
#include "EncodeConfigConvert.h"

using configdevice::CapsFormatEntry;
using configdevice::Element;
using configdevice::FormatEntry;
using configdevice::WritableFormatEntry;

namespace {

struct EncodeModeStream {
    const char* array;   // format array of the stream
    const char* parent;  // parent member of the item object
};

const EncodeModeStream kMainStream{"MainFormat", "EncodeMode"};
const EncodeModeStream kExtraStream{"ExtraFormat", "Sub1EncodeMode"};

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

// The encode-mode name of an offered H.264 profile; empty for a profile
// that names none.
std::string ModeOfProfile(const std::string& profile) {
    if (profile == "Baseline") return "H.264B";
    if (profile == "High") return "H.264H";
    if (profile == "Main") return "H.264";
    return std::string();
}

// The numbered entries and "Size". A compression outside the table is
// written but not counted, so the next entry takes its label; "H.264"
// becomes one entry per offered profile.
void WriteOfferedModes(const Json::Value& video, Json::Value& parent) {
    const Json::Value& types = video["CompressionTypes"];
    const Json::Value& profiles = video["H264Profile"];
    int n = 0;
    for (int j = 0;; ++j) {
        const std::string type = Element(types, j).asString();
        if (type.empty()) break;
        parent[std::to_string(n)]["value"] = type;
        if (type != "H.264") {
            const int key = VideoCompressionIndex(type);
            if (key >= 0) {
                parent[std::to_string(n)]["key"] = key;
                ++n;
            }
            continue;
        }
        for (int p = 0;; ++p) {
            const std::string profile = Element(profiles, p).asString();
            if (profile.empty()) break;
            const std::string name = ModeOfProfile(profile);
            if (name.empty()) continue;
            Json::Value& entry = parent[std::to_string(n)];
            entry["value"] = name;
            entry["key"] = VideoCompressionIndex(name);
            ++n;
        }
    }
    parent["Size"] = n;
}

// Both readers once the configuration text is obtained (null: none).
bool FillEncodeMode(CEncodeConfigConvert& worker, const char* pText, int nChannel, int nFormat,
                    const EncodeModeStream& stream, Json::Value& item) {
    if (pText == nullptr) return true;
    Json::Value doc;
    if (!CEncodeConfigConvert::ParseConfigText(pText, doc)) return false;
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
void ApplyMode(Json::Value& entry, const std::string& compression, const std::string& profile,
               bool bHasProfile) {
    Json::Value& video = entry["Video"];
    video["Compression"] = compression;
    if (bHasProfile) video["Profile"] = profile;
}

// The edit of both writers on the parsed document; false refuses it.
bool EditEncodeMode(Json::Value& doc, int nFormat, bool bAllFormats, const EncodeModeStream& stream,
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
    ApplyMode(*pEntry, compression, profile, bHasProfile);
    if (bAllFormats) {
        // Entries 1 and 2 follow entry 0 where they exist.
        for (int i = 1; i <= 2; ++i) {
            Json::Value* pOther = WritableFormatEntry(doc, stream.array, i);
            if (pOther != nullptr) ApplyMode(*pOther, compression, profile, bHasProfile);
        }
    }
    return true;
}

}  // namespace

bool CEncodeConfigConvert::QueryEncodeMode(int nChannel, int nFormat, Json::Value& item) {
    // The one video reader that always reads the device anew, dropping the
    // channel's uncommitted changes.
    return GuardedRead(item, [&] {
        return FillEncodeMode(*this, Refresh(nChannel), nChannel, nFormat, kMainStream, item);
    });
}

bool CEncodeConfigConvert::QuerySub1EncodeMode(int nChannel, int nFormat, Json::Value& item) {
    return GuardedRead(item, [&] {
        return FillEncodeMode(*this, LookUpOrFetch(nChannel), nChannel, nFormat, kExtraStream, item);
    });
}

bool CEncodeConfigConvert::SetEncodeMode(int nChannel, int nFormat, int nAllFormats, const Json::Value& item) {
    const bool bAllFormats = nAllFormats == 1 && nFormat == 0;
    return EditCachedDocument(nChannel, [&](Json::Value& doc) {
        return EditEncodeMode(doc, nFormat, bAllFormats, kMainStream, item);
    });
}

bool CEncodeConfigConvert::SetSub1EncodeMode(int nChannel, int nFormat, const Json::Value& item) {
    return EditCachedDocument(nChannel, [&](Json::Value& doc) {
        return EditEncodeMode(doc, nFormat, false, kExtraStream, item);
    });
}
