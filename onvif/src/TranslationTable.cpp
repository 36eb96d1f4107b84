#include "TranslationTable.h"

#include <algorithm>
#include <cmath>

#include "TranslationAudio.h"
#include "TranslationDiff.h"
#include "TranslationNames.h"
#include "TranslationShared.h"
#include "TranslationVideo.h"

namespace onvif {
namespace {

VideoView ViewOf(const Stream& stream) { return VideoView{*stream.video, *stream.videoOptions}; }

Json::Value StreamEntry(const Stream& stream) {
    Json::Value entry(Json::objectValue);
    entry["VideoEnable"] = true;
    entry["AudioEnable"] = stream.audio != nullptr;
    entry["Video"] = VideoMembers(ViewOf(stream));
    if (stream.audio != nullptr) entry["Audio"] = AudioMembers(*stream.audio);
    return entry;
}

Json::Value Texts(const std::vector<VideoSize>& sizes) {
    Json::Value texts(Json::arrayValue);
    for (const VideoSize& size : sizes) texts.append(ResolutionText(size));
    return texts;
}

// The encoding whose options the limits come from: the one the library's
// table holds, where the device offers it (the library may have changed
// it without committing), else the configuration's.
const VideoEncodingOptions* LimitsOf(const Stream& stream, const Json::Value& written) {
    const Json::Value& compression = written.isObject() ? written["Compression"] : Json::Value::nullSingleton();
    const std::string asked = compression.isString() ? OnvifVideoEncoding(compression.asString()) : std::string();
    const VideoEncodingOptions* options = asked.empty() ? nullptr : OptionsOf(*stream.videoOptions, asked);
    return options != nullptr ? options : OptionsOf(*stream.videoOptions, stream.video->encoding);
}

void AddLimits(const VideoEncodingOptions& options, Json::Value& video) {
    if (!options.frameRates.empty())
        video["FPSMax"] =
            static_cast<int>(std::trunc(*std::max_element(options.frameRates.begin(), options.frameRates.end())));
    if (options.bitrate) {
        video["BitRateOptions"].append(options.bitrate->min);
        video["BitRateOptions"].append(options.bitrate->max);
    }
    video["ResolutionTypes"] = Texts(options.resolutions);
}

Json::Value StreamCaps(const Stream& stream, const MediaSnapshot& media, const Json::Value& written) {
    Json::Value video(Json::objectValue);
    if (const VideoEncodingOptions* limits = LimitsOf(stream, written)) AddLimits(*limits, video);
    video["CompressionTypes"] = Json::Value(Json::arrayValue);
    video["IndividualResolution"] = Json::Value(Json::objectValue);
    for (const VideoEncodingOptions& options : *stream.videoOptions) {
        const std::string name = LibraryVideoName(options.encoding);
        if (name.empty()) continue;
        video["CompressionTypes"].append(name);
        video["IndividualResolution"][name] = Texts(options.resolutions);
        if (options.encoding != "H264") continue;
        video["H264Profile"] = Json::Value(Json::arrayValue);
        for (const std::string& profile : options.profiles) video["H264Profile"].append(profile);
    }
    Json::Value caps(Json::objectValue);
    caps["Video"] = video;
    caps["Audio"]["CompressionTypes"] = AudioCompressionTypes(stream, media);
    return caps;
}

// The written table's first entry of an array's "Video", or null.
const Json::Value& WrittenVideo(const Json::Value& table, const char* array) {
    if (!table.isObject() || !table[array].isArray() || table[array].empty() || !table[array][0].isObject())
        return Json::Value::nullSingleton();
    return table[array][0]["Video"];
}

std::string PlanVideo(const Json::Value& video, const Stream& stream, const MediaSnapshot& media,
                      MediaChanges& changes) {
    if (!video.isObject() || video.empty()) return "";
    const VideoView view = ViewOf(stream);
    VideoWish wish;
    std::string refusal = TakeVideoChanges(video, view, wish);
    if (!refusal.empty()) return refusal;
    VideoEncoderConfig next;
    refusal = ResolveVideo(wish, view, next, changes.warnings);
    if (!refusal.empty() || SameVideo(next, *stream.video)) return refusal;
    return AddVideoChange(next, *stream.profile, media, changes);
}

std::string PlanStream(const Json::Value& entries, const Stream& stream, const char* array, const MediaSnapshot& media,
                       MediaChanges& changes) {
    Json::Value changed;
    std::string refusal = ChangedMembers(entries, StreamEntry(stream), array, changed);
    if (!refusal.empty()) return refusal;
    const Json::Value& enable = changed["VideoEnable"];
    if (!enable.isNull() && !(enable.isConvertibleTo(Json::booleanValue) && enable.asBool()))
        return std::string("ONVIF has no switch for a stream: VideoEnable of ") + array + " stays true (the profile " +
               Called(stream.profile->name, stream.profile->token) + ")";
    refusal = PlanVideo(changed["Video"], stream, media, changes);
    if (!refusal.empty()) return refusal;
    return PlanAudio(changed, stream, media, changes);
}

}  // namespace

Json::Value ChannelTable(const ChannelStreams& streams) {
    Json::Value table(Json::objectValue);
    const Json::Value main = StreamEntry(streams.main);
    for (int i = 0; i < kMainEntries; ++i) table["MainFormat"].append(main);
    if (streams.hasExtra) table["ExtraFormat"].append(StreamEntry(streams.extra));
    return table;
}

Json::Value ChannelCaps(const ChannelStreams& streams, const MediaSnapshot& media, const Json::Value& table) {
    Json::Value caps(Json::objectValue);
    const Json::Value main = StreamCaps(streams.main, media, WrittenVideo(table, "MainFormat"));
    for (int i = 0; i < kMainEntries; ++i) caps["MainFormat"].append(main);
    if (streams.hasExtra)
        caps["ExtraFormat"].append(StreamCaps(streams.extra, media, WrittenVideo(table, "ExtraFormat")));
    return caps;
}

std::string PlanChannel(const ChannelStreams& streams, const MediaSnapshot& media, const Json::Value& table,
                        MediaChanges& changes) {
    std::string refusal = PlanStream(table["MainFormat"], streams.main, "MainFormat", media, changes);
    if (!refusal.empty()) return refusal;
    if (streams.hasExtra) return PlanStream(table["ExtraFormat"], streams.extra, "ExtraFormat", media, changes);
    if (!OnlyEmpty(table["ExtraFormat"]))
        return "the channel has no extra stream: its video source has one profile with a video encoder "
               "configuration";
    return "";
}

}  // namespace onvif
