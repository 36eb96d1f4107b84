// CEncodeConfigConvert: the worker behind CKXConfigDevice. It holds the login
// handle and the channel configuration cache, makes the device requests, and
// carries every item reader and writer (each family in its own source file
// under src/items/).
#ifndef CONFIGDEVICE_WORKER_ENCODECONFIGCONVERT_H
#define CONFIGDEVICE_WORKER_ENCODECONFIGCONVERT_H

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include <json/json.h>

#include "worker/JsonAccess.h"

namespace configdevice {
enum class ScalarVideo;
}

class CEncodeConfigConvert {
public:
    // Size of a cached configuration text buffer (and of a commit reply).
    static constexpr std::size_t kConfigBufferSize = 10240;
    // Size of a capability reply buffer.
    static constexpr std::size_t kCapsBufferSize = 0x8000;

    explicit CEncodeConfigConvert(long lLoginID);
    CEncodeConfigConvert(const CEncodeConfigConvert&) = delete;
    CEncodeConfigConvert& operator=(const CEncodeConfigConvert&) = delete;

    long LoginID() const { return m_lLoginID; }

    // ---- Channel configuration cache ----------------------------------
    // The channel's text, fetched on the first call; null when that fetch
    // failed (nothing is cached then).
    const char* LookUpOrFetch(int nChannel);
    // Fetches the channel's text anew and replaces its entry, dropping
    // uncommitted changes; on failure the entry stays and null is returned.
    const char* Refresh(int nChannel);
    // The channel's entry without any device request; null when not cached.
    char* LookUp(int nChannel);
    // Stores the compact text of `doc` into the channel's existing entry.
    // False, with the entry unchanged, when the text and its terminating
    // zero byte do not fit the buffer or the channel is not cached.
    bool StoreBack(int nChannel, const Json::Value& doc);
    std::size_t CachedChannelCount() const { return m_cache.size(); }

    // Parses a cached configuration text.
    static bool ParseConfigText(const char* pText, Json::Value& doc);

    // ---- Device requests -------------------------------------------------
    // "configManager.getConfig" for the channel into a kConfigBufferSize buffer.
    bool FetchConfig(int nChannel, char* pBuffer);
    // "encode.getConfigCaps" for the channel into a kCapsBufferSize buffer,
    // carrying the table of a configuration document that the caller has
    // parsed from its text. The table moves into the request: the caller is
    // done with the document, and neither a second parse nor a copy is
    // needed. A document without a params.table object (what a text that
    // does not parse gives) is sent without "config".
    bool RequestCaps(int nChannel, char* pReply, Json::Value&& config);
    // Requests and parses the capability document for a parsed
    // configuration (consumed as above). False when the request failed;
    // otherwise `bParsed` tells whether the reply parsed, and `caps` holds
    // what the parser produced.
    bool FetchCaps(int nChannel, Json::Value&& config, Json::Value& caps, bool& bParsed);
    // Sends every cached channel with "configManager.setConfig".
    bool Commit();
    bool CommitByLoginID(long lLoginID);

    // ---- Items -----------------------------------------------------------
    // Readers fill the item object and writers read SetConfig's copy of one
    // (through const access, so it never grows); the
    // result is false when the channel's text does not parse or the call was
    // refused, true otherwise.

    // Encode mode: src/items/video/EncodeModeItems.cpp
    bool QueryEncodeMode(int nChannel, int nFormat, Json::Value& item);
    bool QuerySub1EncodeMode(int nChannel, int nFormat, Json::Value& item);
    bool SetEncodeMode(int nChannel, int nFormat, int nAllFormats, const Json::Value& item);
    bool SetSub1EncodeMode(int nChannel, int nFormat, const Json::Value& item);

    // Resolution: src/items/video/ResolutionItems.cpp
    bool QueryResolution(int nChannel, int nFormat, const std::string& strEncodeMode, int nVideoStandard,
                         Json::Value& item);
    bool QuerySub1Resolution(int nChannel, int nFormat, const std::string& strEncodeMode, int nVideoStandard,
                             Json::Value& item);
    bool SetResolution(int nChannel, int nFormat, int nVideoStandard, int nAllFormats, const Json::Value& item);
    bool SetSub1Resolution(int nChannel, int nFormat, int nVideoStandard, const Json::Value& item);

    // Scalar video items: src/items/video/ScalarVideoItems.cpp, one row each
    // in src/items/video/ScalarVideoTable.cpp.
    bool QueryScalarVideo(configdevice::ScalarVideo id, int nChannel, int nFormat, Json::Value& item);
    bool SetScalarVideo(configdevice::ScalarVideo id, int nChannel, int nFormat, const Json::Value& item);
    bool QueryFrame(int nChannel, int nFormat, Json::Value& item);
    bool QuerySub1Frame(int nChannel, int nFormat, Json::Value& item);
    bool QueryBitRate(int nChannel, int nFormat, Json::Value& item);
    bool QuerySub1BitRate(int nChannel, int nFormat, Json::Value& item);
    bool QueryBitRateControl(int nChannel, int nFormat, Json::Value& item);
    bool QuerySub1BitRateControl(int nChannel, int nFormat, Json::Value& item);
    bool QueryImageQuality(int nChannel, int nFormat, Json::Value& item);
    bool QuerySub1ImageQuality(int nChannel, int nFormat, Json::Value& item);
    bool QueryGOP(int nChannel, int nFormat, Json::Value& item);
    bool QuerySub1GOP(int nChannel, int nFormat, Json::Value& item);
    bool QuerySVCTLayer(int nChannel, int nFormat, Json::Value& item);
    bool QuerySub1SVCTLayer(int nChannel, int nFormat, Json::Value& item);
    bool SetFrame(int nChannel, int nFormat, const Json::Value& item);
    bool SetSub1Frame(int nChannel, int nFormat, const Json::Value& item);
    bool SetBitRate(int nChannel, int nFormat, const Json::Value& item);
    bool SetSub1BitRate(int nChannel, int nFormat, const Json::Value& item);
    bool SetBitRateControl(int nChannel, int nFormat, const Json::Value& item);
    bool SetSub1BitRateControl(int nChannel, int nFormat, const Json::Value& item);
    bool SetImageQuality(int nChannel, int nFormat, const Json::Value& item);
    bool SetSub1ImageQuality(int nChannel, int nFormat, const Json::Value& item);
    bool SetGOP(int nChannel, int nFormat, const Json::Value& item);
    bool SetSub1GOP(int nChannel, int nFormat, const Json::Value& item);
    bool SetSVCTLayer(int nChannel, int nFormat, const Json::Value& item);
    bool SetSub1SVCTLayer(int nChannel, int nFormat, const Json::Value& item);

    // Extra-stream ability and video enable: src/items/video/Sub1StreamItems.cpp
    bool QuerySub1Ability(Json::Value& item);
    bool QuerySub1VideoEnable(int nChannel, int nFormat, Json::Value& item);
    bool SetSub1VideoEnable(int nChannel, int nFormat, const Json::Value& item);

    // Audio compression and sampling frequency: src/items/audio/AudioEncodeItems.cpp
    bool QueryAudioEncode(int nChannel, int nFormat, Json::Value& item);
    bool QuerySub1AudioEncode(int nChannel, int nFormat, Json::Value& item);
    bool SetAudioEncode(int nChannel, int nFormat, const Json::Value& item);
    bool SetSub1AudioEncode(int nChannel, int nFormat, const Json::Value& item);
    bool SetAudioFrequency(int nChannel, int nExtraFormat, const Json::Value& item);
    // Audio enable: src/items/audio/AudioEnableItems.cpp
    bool QueryAudioEnable(int nChannel, int nFormat, Json::Value& item);
    bool QuerySub1AudioEnable(int nChannel, int nFormat, Json::Value& item);
    bool SetAudioEnable(int nChannel, const Json::Value& item);
    bool SetSub1AudioEnable(int nChannel, int nFormat, const Json::Value& item);

private:
    using Buffer = std::unique_ptr<char[]>;

    static Buffer NewConfigBuffer();
    bool CommitOver(long lLoginID);

    // Runs a reader: the item object is emptied first, and a JSON type error
    // anywhere in the documents leaves it empty with the result false.
    template <class Body>
    static bool GuardedRead(Json::Value& item, Body&& body) {
        configdevice::ClearItem(item);
        try {
            return body();
        } catch (const Json::Exception&) {
            configdevice::ClearItem(item);
            return false;
        }
    }

    // Where a reader takes the channel's configuration text from: the cache
    // (look-up-or-fetch) or the device anew (refresh).
    enum class Source { Cache, Device };

    // Runs a reader on the channel's parsed configuration, as GuardedRead
    // does. Without a text there is nothing to read: true with the item
    // empty, and no capability request. A text that does not parse gives
    // false. The body may move the document away (to FetchCaps).
    template <class Body>
    bool ReadConfig(int nChannel, Source source, Json::Value& item, Body&& body) {
        return GuardedRead(item, [&] {
            const char* pText = source == Source::Device ? Refresh(nChannel) : LookUpOrFetch(nChannel);
            if (pText == nullptr) return true;
            Json::Value doc;
            if (!ParseConfigText(pText, doc)) return false;
            return body(doc);
        });
    }

    // Runs a writer on the channel's cached document: not cached, a text
    // that does not parse, an edit that refuses (returns false) or a JSON
    // type error leave the entry unchanged and give false; otherwise the
    // edited document is stored back.
    template <class Edit>
    bool EditCachedDocument(int nChannel, Edit&& edit) {
        const char* pText = LookUp(nChannel);
        if (pText == nullptr) return false;
        Json::Value doc;
        if (!ParseConfigText(pText, doc)) return false;
        try {
            if (!edit(doc)) return false;
        } catch (const Json::Exception&) {
            return false;
        }
        return StoreBack(nChannel, doc);
    }

    long m_lLoginID;
    std::map<int, Buffer> m_cache;
};

#endif
