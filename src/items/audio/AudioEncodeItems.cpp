// "AudioEncode", "Sub1AudioEncode" and "AudioSF": the audio compression of
// each stream as a choice list keyed by g_szAudioCompression, and the audio
// sampling frequency, which is read together with the compression.
#include <string>
#include <utility>

#include "items/audio/AllFormatEntries.h"
#include "items/audio/AudioStreams.h"
#include "vocabulary/CompressionNames.h"
#include "worker/EncodeConfigConvert.h"

using configdevice::AudioStream;
using configdevice::CapsFormatEntry;
using configdevice::ForEachFormatEntry;
using configdevice::ForEachListedText;
using configdevice::FormatEntry;
using configdevice::kExtraAudio;
using configdevice::kMainAudio;
using configdevice::WritableFormatEntry;

namespace {

// The current compression and frequency of the stream's format entry. The
// key is given only for a compression text of the table.
void ReadCurrent(const Json::Value& doc, const AudioStream& stream, int nFormat, Json::Value& item) {
    const Json::Value& audio = FormatEntry(doc, stream.formats, nFormat)["Audio"];
    const std::string compression = audio["Compression"].asString();
    const int frequency = audio["Frequency"].asInt();
    Json::Value& select = item[stream.encodeItem]["Select"];
    select["value"] = compression;
    const int key = AudioCompressionIndex(compression);
    if (key >= 0) select["key"] = key;
    item[stream.frequencyItem]["Select"]["value"] = frequency;
}

// The offered compressions, up to the first empty text. Texts that are not
// in the table are passed over and take no label.
void ReadOffered(const Json::Value& caps, const AudioStream& stream, int nFormat, Json::Value& item) {
    const Json::Value& offered = CapsFormatEntry(caps, stream.formats, nFormat)["Audio"]["CompressionTypes"];
    Json::Value& list = item[stream.encodeItem];
    int count = 0;
    ForEachListedText(offered, [&](const std::string& text) {
        const int key = AudioCompressionIndex(text);
        if (key < 0) return;
        Json::Value& entry = list[std::to_string(count++)];
        entry["key"] = key;
        entry["value"] = text;
    });
    list["Size"] = count;
}

// The name of a compression key; null for a key above the table. Negative
// keys are the caller's to handle.
const char* AudioNameOfKey(int key) { return key < kAudioCompressionCount ? g_szAudioCompression[key] : nullptr; }

// The key that a compression item carries; a missing key reads as 0.
int SelectedKey(const Json::Value& item, const AudioStream& stream) {
    return item[stream.encodeItem]["Select"]["key"].asInt();
}

int SelectedFrequency(const Json::Value& item, const AudioStream& stream) {
    return item[stream.frequencyItem]["Select"]["value"].asInt();
}

// Both readers on the parsed configuration.
bool ReadAudioCompression(CEncodeConfigConvert& worker, Json::Value& doc, const AudioStream& stream, int nChannel,
                          int nFormat, Json::Value& item) {
    ReadCurrent(doc, stream, nFormat, item);

    Json::Value caps;
    bool bParsed = false;
    if (!worker.FetchCaps(nChannel, std::move(doc), caps, bParsed)) return true;
    if (!bParsed) return false;
    ReadOffered(caps, stream, nFormat, item);
    return true;
}

}  // namespace

// The compression is always read from the device's current text, which
// replaces the cached one.
bool CEncodeConfigConvert::QueryAudioEncode(int nChannel, int nFormat, Json::Value& item) {
    return ReadConfig(nChannel, Source::Device, item, [&](Json::Value& doc) {
        return ReadAudioCompression(*this, doc, kMainAudio, nChannel, nFormat, item);
    });
}

bool CEncodeConfigConvert::QuerySub1AudioEncode(int nChannel, int nFormat, Json::Value& item) {
    return ReadConfig(nChannel, Source::Device, item, [&](Json::Value& doc) {
        return ReadAudioCompression(*this, doc, kExtraAudio, nChannel, nFormat, item);
    });
}

bool CEncodeConfigConvert::SetAudioEncode(int nChannel, int /*nFormat*/, const Json::Value& item) {
    // Every main-stream entry takes the compression, whatever the format index.
    return EditCachedDocument(nChannel, [&](Json::Value& doc) {
        const int key = SelectedKey(item, kMainAudio);
        if (key < 0) return true;
        const char* pName = AudioNameOfKey(key);
        if (pName == nullptr) return false;
        ForEachFormatEntry(doc, kMainAudio.formats, [&](Json::Value& entry) { entry["Audio"]["Compression"] = pName; });
        return true;
    });
}

bool CEncodeConfigConvert::SetSub1AudioEncode(int nChannel, int nFormat, const Json::Value& item) {
    return EditCachedDocument(nChannel, [&](Json::Value& doc) {
        Json::Value* pEntry = WritableFormatEntry(doc, kExtraAudio.formats, nFormat);
        if (pEntry == nullptr) return false;
        const int key = SelectedKey(item, kExtraAudio);
        if (key < 0) return true;
        const char* pName = AudioNameOfKey(key);
        if (pName == nullptr) return false;
        (*pEntry)["Audio"]["Compression"] = pName;
        return true;
    });
}

bool CEncodeConfigConvert::SetAudioFrequency(int nChannel, int nExtraFormat, const Json::Value& item) {
    // One item sets both streams: every main-stream entry and one extra-stream
    // entry. An extra-stream index outside its array changes neither.
    return EditCachedDocument(nChannel, [&](Json::Value& doc) {
        Json::Value* pExtra = WritableFormatEntry(doc, kExtraAudio.formats, nExtraFormat);
        if (pExtra == nullptr) return false;
        const int extra = SelectedFrequency(item, kExtraAudio);
        const int main = SelectedFrequency(item, kMainAudio);
        ForEachFormatEntry(doc, kMainAudio.formats, [&](Json::Value& entry) { entry["Audio"]["Frequency"] = main; });
        (*pExtra)["Audio"]["Frequency"] = extra;
        return true;
    });
}
