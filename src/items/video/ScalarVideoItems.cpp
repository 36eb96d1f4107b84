// The readers and writers of the scalar video items, driven by the rows of
// ScalarVideoTable.cpp.
#include "items/video/ScalarVideoItems.h"

#include <cmath>
#include <limits>
#include <utility>

#include "worker/EncodeConfigConvert.h"

using configdevice::CapsFormatEntry;
using configdevice::Element;
using configdevice::FormatEntry;
using configdevice::LimitSource;
using configdevice::ReadRule;
using configdevice::ScalarSource;
using configdevice::ScalarVideoFollowerOf;
using configdevice::ScalarVideoItem;
using configdevice::ScalarVideoItemOf;
using configdevice::WritableFormatEntry;
using configdevice::WriteRule;

namespace {

// A real number truncated toward zero. One that no int can hold is refused
// like any other value the JSON library cannot convert.
int TruncatedInt(const Json::Value& value) { return Json::Value(std::trunc(value.asDouble())).asInt(); }

// Turns one stored member into an int by the row's rule. The two frame-rate rules differ only for
// values that are no number: a text goes on to asInt in the main stream and is refused there,
// while the extra stream reads it as 0. For both, 29.97 gives 29.
int ReadValue(const Json::Value& value, ReadRule rule) {
    switch (rule) {
        case ReadRule::Integer: return value.asInt();
        // The isInt test keeps asInt away from texts and other kinds it would refuse. A fractional
        // 2048.5 gives 0 here, not 2048.
        case ReadRule::IntegerOnly: return value.isInt() ? value.asInt() : 0;
        case ReadRule::FrameRateMain:
            if (value.isInt()) return value.asInt();
            return value.isDouble() ? TruncatedInt(value) : value.asInt();
        case ReadRule::FrameRateExtra:
            if (value.isInt()) return value.asInt();
            return value.isDouble() ? TruncatedInt(value) : 0;
        // The comparison is exact, so "cbr" and a missing member, which reads as an empty text,
        // both give 1.
        case ReadRule::Control: return value.asString() == "CBR" ? 0 : 1;
    }
    // Reached only when the rule holds none of the enumerators, since each case above returns.
    return 0;
}

// Returns a reference into the video object, which must therefore outlive the result. With
// "BitRateOptions" as [448, 4096], element 0 supplies the minimum 448 and element 1 the maximum
// 4096.
const Json::Value& SourceValue(const Json::Value& video, const ScalarSource& source) {
    const Json::Value& member = video[source.member];
    return source.element < 0 ? member : Element(member, source.element);
}

void CopyField(const Json::Value& video, const ScalarSource& source, const char* target, Json::Value& parent) {
    // An item without this limit gets no member at all, rather than a 0. The test also has to come
    // first because the catalogue's target name is null in the same rows.
    if (source.member == nullptr) return;
    parent[target] = ReadValue(SourceValue(video, source), source.rule);
}

void CopyLimits(const Json::Value& video, const ScalarVideoItem& row, Json::Value& parent) {
    CopyField(video, row.min, row.item->minMember, parent);
    CopyField(video, row.max, row.item->maxMember, parent);
}

// Writes the item's value into the format entry's "Video" object; false when
// the value cannot be stored as the rule asks. "Video" is looked up only when
// something is written, so that a write that changes nothing adds no member.
bool WriteValue(const ScalarVideoItem& row, const Json::Value& value, Json::Value& entry) {
    // The conversions come before "Video" is touched: in the one-line cases C++17 evaluates the
    // right side of an assignment first, so a value that asInt refuses leaves the entry without a
    // new member.
    switch (row.writeRule) {
        case WriteRule::FrameRate: {
            const int fps = value.isDouble() ? TruncatedInt(value) : value.asInt();
            // The interval follows the new frame rate at twice its value; a
            // frame rate whose double no int holds is refused.
            if (fps > std::numeric_limits<int>::max() / 2 || fps < std::numeric_limits<int>::min() / 2) return false;
            // Both members are written only after the range check, so a refused rate changes
            // neither. The largest accepted rate is 1073741823, whose double 2147483646 still fits
            // an int.
            Json::Value& video = entry["Video"];
            video[row.writeMember] = fps;
            // The follower is used without a null check because the table's static_assert gives
            // every FrameRate row one. A rate of 25 stores an interval of 50.
            video[ScalarVideoFollowerOf(row)->writeMember] = 2 * fps;
            return true;
        }
        case WriteRule::Integer: entry["Video"][row.writeMember] = value.asInt(); return true;
        // Mirrors the Control read rule: 0 is stored as "CBR" and read back as 0, while 5 is
        // stored as "VBR" and read back as 1.
        case WriteRule::Control: entry["Video"][row.writeMember] = value.asInt() == 0 ? "CBR" : "VBR"; return true;
        case WriteRule::NonNegative: {
            const int n = value.asInt();
            // A negative number is a request for no change and still counts as success, so -1
            // returns true with the entry untouched.
            if (n >= 0) entry["Video"][row.writeMember] = n;
            return true;
        }
    }
    return false;
}

}  // namespace

// The reader behind all the named queries: the row decides what is copied, first from the
// configuration document and then, for some rows, from the capabilities. The result is collected
// in a local object and put into the item at the end.
bool CEncodeConfigConvert::QueryScalarVideo(configdevice::ScalarVideo id, int nChannel, int nFormat,
                                            Json::Value& item) {
    const ScalarVideoItem& row = ScalarVideoItemOf(id);
    return ReadConfig(nChannel, Source::Cache, item, [&](Json::Value& doc) {
        Json::Value parent(Json::objectValue);
        // This reference points into doc, so everything taken from it must be read before doc is
        // moved into FetchCaps below.
        const Json::Value& video = FormatEntry(doc, row.array, nFormat)["Video"];
        CopyField(video, row.value, row.item->valueMember, parent);
        if (row.limits == LimitSource::Document) CopyLimits(video, row, parent);
        // The flag is 1 whatever value was read; it does not depend on the member being present.
        if (row.flag != nullptr) parent[row.flag] = 1;

        // Must stay after the document reads, because the fetch takes over doc. When the fetch
        // fails, the limit members are left out and the query still succeeds with the value alone.
        if (row.limits == LimitSource::Capabilities) {
            Json::Value caps;
            bool bParsed = false;
            // A reply that does not parse is still read: what the parser
            // produced, missing members reading as 0.
            if (FetchCaps(nChannel, std::move(doc), caps, bParsed))
                CopyLimits(CapsFormatEntry(caps, row.array, nFormat)["Video"], row, parent);
        }
        // Replaces the whole parent member, so limits left there by an earlier query do not
        // survive. A conversion that throws above never gets this far.
        item[row.item->parent] = std::move(parent);
        return true;
    });
}

// The writer behind all the named setters. A false from the lambda, for a missing entry or a value
// WriteValue turns down, refuses the edit.
bool CEncodeConfigConvert::SetScalarVideo(configdevice::ScalarVideo id, int nChannel, int nFormat,
                                          const Json::Value& item) {
    const ScalarVideoItem& row = ScalarVideoItemOf(id);
    return EditCachedDocument(nChannel, [&](Json::Value& doc) {
        Json::Value* pEntry = WritableFormatEntry(doc, row.array, nFormat);
        if (pEntry == nullptr) return false;
        // Lookups in the const item add nothing to it. A missing value is null, which asInt reads
        // as 0, so it is written as 0 and not skipped.
        const Json::Value& value = item[row.item->parent][row.item->valueMember];
        return WriteValue(row, value, *pEntry);
    });
}

// The named operations of the scalar video items, each one row of the table.
bool CEncodeConfigConvert::QueryFrame(int nChannel, int nFormat, Json::Value& item) {
    return QueryScalarVideo(configdevice::ScalarVideo::Frame, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::QuerySub1Frame(int nChannel, int nFormat, Json::Value& item) {
    return QueryScalarVideo(configdevice::ScalarVideo::Sub1Frame, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::QueryBitRate(int nChannel, int nFormat, Json::Value& item) {
    return QueryScalarVideo(configdevice::ScalarVideo::BitRate, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::QuerySub1BitRate(int nChannel, int nFormat, Json::Value& item) {
    return QueryScalarVideo(configdevice::ScalarVideo::Sub1BitRate, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::QueryBitRateControl(int nChannel, int nFormat, Json::Value& item) {
    return QueryScalarVideo(configdevice::ScalarVideo::BitRateControl, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::QuerySub1BitRateControl(int nChannel, int nFormat, Json::Value& item) {
    return QueryScalarVideo(configdevice::ScalarVideo::Sub1BitRateControl, nChannel, nFormat, item);
}
// The maximum comes from the same format entry as the value, so this query needs no capability
// fetch.
bool CEncodeConfigConvert::QueryImageQuality(int nChannel, int nFormat, Json::Value& item) {
    return QueryScalarVideo(configdevice::ScalarVideo::ImageQuality, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::QuerySub1ImageQuality(int nChannel, int nFormat, Json::Value& item) {
    return QueryScalarVideo(configdevice::ScalarVideo::Sub1ImageQuality, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::QueryGOP(int nChannel, int nFormat, Json::Value& item) {
    return QueryScalarVideo(configdevice::ScalarVideo::GOP, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::QuerySub1GOP(int nChannel, int nFormat, Json::Value& item) {
    return QueryScalarVideo(configdevice::ScalarVideo::Sub1GOP, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::QuerySVCTLayer(int nChannel, int nFormat, Json::Value& item) {
    return QueryScalarVideo(configdevice::ScalarVideo::SVCTLayer, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::QuerySub1SVCTLayer(int nChannel, int nFormat, Json::Value& item) {
    return QueryScalarVideo(configdevice::ScalarVideo::Sub1SVCTLayer, nChannel, nFormat, item);
}
// Also overwrites the main stream's "GOP", so an interval of one's own must be set afterwards:
// SetFrame with 25 and then SetGOP with 40 leaves 40, the other order leaves 50.
bool CEncodeConfigConvert::SetFrame(int nChannel, int nFormat, const Json::Value& item) {
    return SetScalarVideo(configdevice::ScalarVideo::Frame, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::SetSub1Frame(int nChannel, int nFormat, const Json::Value& item) {
    return SetScalarVideo(configdevice::ScalarVideo::Sub1Frame, nChannel, nFormat, item);
}
// Stores the number as it comes, negative ones included, and does not compare it with the limits
// that the query reports.
bool CEncodeConfigConvert::SetBitRate(int nChannel, int nFormat, const Json::Value& item) {
    return SetScalarVideo(configdevice::ScalarVideo::BitRate, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::SetSub1BitRate(int nChannel, int nFormat, const Json::Value& item) {
    return SetScalarVideo(configdevice::ScalarVideo::Sub1BitRate, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::SetBitRateControl(int nChannel, int nFormat, const Json::Value& item) {
    return SetScalarVideo(configdevice::ScalarVideo::BitRateControl, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::SetSub1BitRateControl(int nChannel, int nFormat, const Json::Value& item) {
    return SetScalarVideo(configdevice::ScalarVideo::Sub1BitRateControl, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::SetImageQuality(int nChannel, int nFormat, const Json::Value& item) {
    return SetScalarVideo(configdevice::ScalarVideo::ImageQuality, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::SetSub1ImageQuality(int nChannel, int nFormat, const Json::Value& item) {
    return SetScalarVideo(configdevice::ScalarVideo::Sub1ImageQuality, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::SetGOP(int nChannel, int nFormat, const Json::Value& item) {
    return SetScalarVideo(configdevice::ScalarVideo::GOP, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::SetSub1GOP(int nChannel, int nFormat, const Json::Value& item) {
    return SetScalarVideo(configdevice::ScalarVideo::Sub1GOP, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::SetSVCTLayer(int nChannel, int nFormat, const Json::Value& item) {
    return SetScalarVideo(configdevice::ScalarVideo::SVCTLayer, nChannel, nFormat, item);
}
bool CEncodeConfigConvert::SetSub1SVCTLayer(int nChannel, int nFormat, const Json::Value& item) {
    return SetScalarVideo(configdevice::ScalarVideo::Sub1SVCTLayer, nChannel, nFormat, item);
}
