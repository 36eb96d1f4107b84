// The members of a stream's "Video" object: how each is shown from the
// configuration, and how a changed value is taken into the wish.
#include "TranslationVideo.h"

#include <cmath>

#include "TranslationNames.h"
#include "TranslationQuality.h"
#include "TranslationStreams.h"

namespace onvif {
namespace {

const VideoEncodingOptions* Current(const VideoView& view) { return OptionsOf(view.options, view.config.encoding); }

const FloatRange* QualityRangeOf(const VideoView& view) {
    const VideoEncodingOptions* options = Current(view);
    return options != nullptr && options->quality ? &*options->quality : nullptr;
}

Json::Value ShowCompression(const VideoView& view) {
    const std::string name = LibraryVideoName(view.config.encoding);
    return name.empty() ? Json::Value(view.config.encoding) : Json::Value(name);
}

Json::Value ShowProfile(const VideoView& view) {
    return view.config.profile.empty() ? Json::Value() : Json::Value(view.config.profile);
}

Json::Value ShowWidth(const VideoView& view) { return view.config.resolution.width; }
Json::Value ShowHeight(const VideoView& view) { return view.config.resolution.height; }

Json::Value ShowFps(const VideoView& view) {
    return view.config.hasRateControl ? FrameRateValue(view.config.frameRateLimit) : Json::Value();
}

Json::Value ShowGop(const VideoView& view) {
    return view.config.govLength ? Json::Value(*view.config.govLength) : Json::Value();
}

// "No limit" shows as the highest bit rate the device takes, which keeps it
// when the library writes it back unchanged; 0 when the device names none.
Json::Value ShowBitRate(const VideoView& view) {
    if (!view.config.hasRateControl) return Json::Value();
    const long long limit = view.config.bitrateLimit;
    if (limit < kNoBitrateLimit) return Json::Value(static_cast<Json::Int64>(limit));
    const VideoEncodingOptions* options = Current(view);
    return options != nullptr && options->bitrate ? Json::Value(options->bitrate->max) : Json::Value(0);
}

Json::Value ShowControl(const VideoView& view) {
    if (!view.config.hasRateControl || !view.config.constantBitRate) return Json::Value();
    return *view.config.constantBitRate ? "CBR" : "VBR";
}

Json::Value ShowQuality(const VideoView& view) {
    const FloatRange* range = QualityRangeOf(view);
    return range != nullptr ? Json::Value(QualityLevel(view.config.quality, *range)) : Json::Value();
}

Json::Value ShowQualityRange(const VideoView& view) {
    const FloatRange* range = QualityRangeOf(view);
    return range != nullptr ? Json::Value(QualityLevels(*range)) : Json::Value();
}

Json::Value ShowNothing(const VideoView&) { return Json::Value(); }

std::string Token(const VideoView& view) { return view.config.token; }

std::string TakeText(const Json::Value& v, std::optional<std::string>& to) {
    if (!v.isString()) return "a text";
    to = v.asString();
    return "";
}

template <typename T>
std::string TakeWhole(const Json::Value& v, std::optional<T>& to) {
    if (!v.isNumeric()) return "a number";
    to = static_cast<T>(std::trunc(v.asDouble()));
    return "";
}

std::string TakeCompression(const Json::Value& v, VideoWish& w) { return TakeText(v, w.compression); }
std::string TakeProfile(const Json::Value& v, VideoWish& w) { return TakeText(v, w.profile); }
std::string TakeWidth(const Json::Value& v, VideoWish& w) { return TakeWhole(v, w.width); }
std::string TakeHeight(const Json::Value& v, VideoWish& w) { return TakeWhole(v, w.height); }
std::string TakeGop(const Json::Value& v, VideoWish& w) { return TakeWhole(v, w.gop); }
std::string TakeBitRate(const Json::Value& v, VideoWish& w) { return TakeWhole(v, w.bitrate); }
std::string TakeQuality(const Json::Value& v, VideoWish& w) { return TakeWhole(v, w.qualityLevel); }

std::string TakeFps(const Json::Value& v, VideoWish& w) {
    if (!v.isNumeric()) return "a number";
    w.fps = v.asDouble();
    return "";
}

std::string TakeControl(const Json::Value& v, VideoWish& w) {
    if (!v.isString() || (v.asString() != "CBR" && v.asString() != "VBR")) return "\"CBR\" or \"VBR\"";
    w.constantBitRate = v.asString() == "CBR";
    return "";
}

std::string Unsettable(const Json::Value&, VideoWish&) { return ""; }

// What a set of a member that ONVIF gives no value for is told. "" lets the
// set through to ResolveVideo, which decides (a GOP that follows a frame
// rate on an encoding without one).
using Absence = std::string (*)(const VideoView&);

std::string NoRateControl(const VideoView& view) {
    return "the device gives no rate control on " + Token(view) + ": FPS and BitRate cannot be set";
}
std::string NoControl(const VideoView& view) {
    if (!view.config.hasRateControl) return NoRateControl(view);
    return "the device has no setting for BitRateControl on " + Token(view) +
           " (ONVIF Media ver10 has none at all; Media2 only where the device gives ConstantBitRate)";
}
std::string NoQuality(const VideoView& view) { return "the device lists no quality range on " + Token(view); }
std::string NoSvc(const VideoView&) { return "ONVIF has no setting for SVCTLayer"; }
std::string LetThrough(const VideoView&) { return ""; }

struct VideoMember {
    const char* name;
    Json::Value (*show)(const VideoView&);
    // "" when taken, else what the member must be ("a number").
    std::string (*take)(const Json::Value&, VideoWish&);
    Absence absent;
    // A member the device reports and the library never writes: what a
    // written table holds there is what it read before, and is let be.
    bool readOnly;
};

const VideoMember kMembers[] = {
    {"Compression", ShowCompression, TakeCompression, LetThrough, false},
    {"Profile", ShowProfile, TakeProfile, LetThrough, false},
    {"Width", ShowWidth, TakeWidth, LetThrough, false},
    {"Height", ShowHeight, TakeHeight, LetThrough, false},
    {"FPS", ShowFps, TakeFps, NoRateControl, false},
    {"GOP", ShowGop, TakeGop, LetThrough, false},
    {"BitRate", ShowBitRate, TakeBitRate, NoRateControl, false},
    {"BitRateControl", ShowControl, TakeControl, NoControl, false},
    {"Quality", ShowQuality, TakeQuality, NoQuality, false},
    {"QualityRange", ShowQualityRange, Unsettable, NoQuality, true},
    {"SVCTLayer", ShowNothing, Unsettable, NoSvc, false},
};

}  // namespace

Json::Value FrameRateValue(double rate) {
    if (rate == std::floor(rate) && std::fabs(rate) < 1e9) return Json::Value(static_cast<int>(rate));
    return Json::Value(rate);
}

Json::Value VideoMembers(const VideoView& view) {
    Json::Value video(Json::objectValue);
    for (const VideoMember& member : kMembers) {
        Json::Value value = member.show(view);
        if (!value.isNull()) video[member.name] = std::move(value);
    }
    return video;
}

std::string TakeVideoChanges(const Json::Value& changed, const VideoView& view, VideoWish& wish) {
    for (const VideoMember& member : kMembers) {
        if (!changed.isMember(member.name) || member.readOnly) continue;
        if (member.show(view).isNull()) {
            const std::string sentence = member.absent(view);
            if (!sentence.empty()) return sentence;
        }
        const std::string type = member.take(changed[member.name], wish);
        if (!type.empty()) return std::string("Video.") + member.name + " must be " + type;
    }
    return "";
}

}  // namespace onvif
