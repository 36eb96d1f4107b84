// "AudioEnable" and "Sub1AudioEnable": whether a stream carries audio. The
// flag is a member of the format entry itself, not of its "Audio" object.
#include "items/audio/AllFormatEntries.h"
#include "items/audio/AudioStreams.h"
#include "worker/EncodeConfigConvert.h"

using configdevice::AudioStream;
using configdevice::ForEachFormatEntry;
using configdevice::FormatEntry;
using configdevice::kExtraAudio;
using configdevice::kMainAudio;
using configdevice::WritableFormatEntry;

namespace {

bool ReadAudioEnable(const Json::Value& doc, const AudioStream& stream, int nFormat, Json::Value& item) {
    const bool bEnable = FormatEntry(doc, stream.formats, nFormat)["AudioEnable"].asBool();
    item[stream.enableParent][stream.enableMember] = bEnable;
    return true;
}

// The flag that an enable item carries; a missing flag reads as false.
bool SelectedEnable(const Json::Value& item, const AudioStream& stream) {
    return item[stream.enableParent][stream.enableMember].asBool();
}

}  // namespace

bool CEncodeConfigConvert::QueryAudioEnable(int nChannel, int nFormat, Json::Value& item) {
    return ReadConfig(nChannel, Source::Cache, item,
                      [&](const Json::Value& doc) { return ReadAudioEnable(doc, kMainAudio, nFormat, item); });
}

bool CEncodeConfigConvert::QuerySub1AudioEnable(int nChannel, int nFormat, Json::Value& item) {
    return ReadConfig(nChannel, Source::Cache, item,
                      [&](const Json::Value& doc) { return ReadAudioEnable(doc, kExtraAudio, nFormat, item); });
}

bool CEncodeConfigConvert::SetAudioEnable(int nChannel, const Json::Value& item) {
    // The main stream is switched as a whole: every entry takes the flag.
    return EditCachedDocument(nChannel, [&](Json::Value& doc) {
        const bool bEnable = SelectedEnable(item, kMainAudio);
        ForEachFormatEntry(doc, kMainAudio.formats, [&](Json::Value& entry) { entry["AudioEnable"] = bEnable; });
        return true;
    });
}

bool CEncodeConfigConvert::SetSub1AudioEnable(int nChannel, int nFormat, const Json::Value& item) {
    return EditCachedDocument(nChannel, [&](Json::Value& doc) {
        Json::Value* pEntry = WritableFormatEntry(doc, kExtraAudio.formats, nFormat);
        if (pEntry == nullptr) return false;
        (*pEntry)["AudioEnable"] = SelectedEnable(item, kExtraAudio);
        return true;
    });
}
