// A video wish made into the configuration to send, one setting a step,
// each checked against the options of the encoding the configuration ends
// with.
#include <algorithm>
#include <cmath>
#include <sstream>

#include "TranslationNames.h"
#include "TranslationQuality.h"
#include "TranslationStreams.h"
#include "TranslationVideo.h"

namespace onvif {
namespace {

struct Resolving {
    const VideoWish& wish;
    const VideoView& view;
    VideoEncoderConfig& next;
    std::vector<std::string>& warnings;
    const VideoEncodingOptions* options = nullptr;  // of next.encoding
    bool encodingChanged = false;
};

std::string Number(double v) {
    std::ostringstream text;
    text << v;
    return text.str();
}

std::string NameOf(const std::string& encoding) {
    const std::string name = LibraryVideoName(encoding);
    return name.empty() ? encoding : name;
}

// "for H.264 on VEC_1"
std::string Where(const Resolving& r) { return " for " + NameOf(r.next.encoding) + " on " + r.next.token; }

bool Holds(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

std::string Encoding(Resolving& r) {
    if (r.wish.compression) {
        const std::string encoding = OnvifVideoEncoding(*r.wish.compression);
        if (encoding.empty()) return "ONVIF has no video encoding " + *r.wish.compression;
        if (OptionsOf(r.view.options, encoding) == nullptr)
            return "the device offers no " + *r.wish.compression + " on " + r.next.token;
        r.next.encoding = encoding;
    }
    r.encodingChanged = r.next.encoding != r.view.config.encoding;
    r.options = OptionsOf(r.view.options, r.next.encoding);
    return "";
}

// H.264's profile is the library's to choose. The library writes no
// profile for another encoding: what its document holds there is left over
// from H.264 (or from before the device chose one), and gives way to the
// device's.
std::string Profile(Resolving& r) {
    static const std::vector<std::string> kNone;
    const std::vector<std::string>& offered = r.options != nullptr ? r.options->profiles : kNone;
    if (r.wish.profile && r.next.encoding == "H264") {
        if (!Holds(offered, *r.wish.profile)) return "the device offers no profile " + *r.wish.profile + Where(r);
        r.next.profile = *r.wish.profile;
    } else if (r.wish.profile && Holds(offered, *r.wish.profile)) {
        r.next.profile = *r.wish.profile;
    } else if (r.encodingChanged && !Holds(offered, r.next.profile)) {
        r.next.profile = offered.empty() ? std::string() : offered.front();
    }
    return "";
}

std::string Resolution(Resolving& r) {
    if (r.wish.width) r.next.resolution.width = *r.wish.width;
    if (r.wish.height) r.next.resolution.height = *r.wish.height;
    const VideoSize& size = r.next.resolution;
    const VideoSize& was = r.view.config.resolution;
    if (size.width == was.width && size.height == was.height && !r.encodingChanged) return "";
    if (r.options != nullptr) {
        for (const VideoSize& offered : r.options->resolutions) {
            if (offered.width == size.width && offered.height == size.height) return "";
        }
    }
    return "the device offers no resolution " + SizeText(size) + Where(r);
}

// A listed rate, or the listed rate that the library's whole number stands
// for (it shows 12.5 as 12 and writes 12 back).
const double* ListedRate(const std::vector<double>& rates, double asked) {
    for (const double& rate : rates) {
        if (std::fabs(rate - asked) < 0.001) return &rate;
    }
    for (const double& rate : rates) {
        if (std::trunc(rate) == asked) return &rate;
    }
    return nullptr;
}

std::string FrameRate(Resolving& r) {
    if (r.wish.fps) r.next.frameRateLimit = *r.wish.fps;
    if (!r.next.hasRateControl || (!r.wish.fps && !r.encodingChanged)) return "";
    const double* listed = r.options != nullptr ? ListedRate(r.options->frameRates, r.next.frameRateLimit) : nullptr;
    if (listed == nullptr) return "the device offers no frame rate " + Number(r.next.frameRateLimit) + Where(r);
    r.next.frameRateLimit = *listed;
    return "";
}

std::string Bitrate(Resolving& r) {
    if (!r.wish.bitrate) return "";
    const long long asked = *r.wish.bitrate;
    const std::optional<IntRange> range = r.options != nullptr ? r.options->bitrate : std::nullopt;
    if (range && (asked < range->min || asked > range->max))
        return "the device takes bit rates from " + std::to_string(range->min) + " to " + std::to_string(range->max) +
               " kbit/s" + Where(r) + ", not " + std::to_string(asked);
    if (asked <= 0) return "a bit rate must be above 0 kbit/s, not " + std::to_string(asked);
    r.next.bitrateLimit = asked;
    return "";
}

std::string Control(Resolving& r) {
    if (!r.wish.constantBitRate) return "";
    if (r.options == nullptr || !r.options->constantBitRate)
        return "the device offers no choice of BitRateControl" + Where(r);
    r.next.constantBitRate = *r.wish.constantBitRate;
    return "";
}

int Clamped(int v, const IntRange& range) { return std::clamp(v, range.min, std::max(range.min, range.max)); }

// The library writes twice the frame rate as the GOP with every frame rate;
// where that is beyond the device's range, the nearest length is sent.
std::string Gop(Resolving& r) {
    const std::optional<IntRange> range = r.options != nullptr ? r.options->govLength : std::nullopt;
    const int twiceTheRate = 2 * static_cast<int>(std::trunc(r.next.frameRateLimit));
    if (!range) {
        if (r.encodingChanged) r.next.govLength.reset();
        if (!r.wish.gop || *r.wish.gop == twiceTheRate) return "";
        return "the device has no GOP setting" + Where(r);
    }
    if (!r.wish.gop) {
        if (r.encodingChanged) r.next.govLength = Clamped(r.next.govLength.value_or(twiceTheRate), *range);
        return "";
    }
    const int asked = *r.wish.gop;
    const bool followsFrameRate = asked == twiceTheRate;
    if (asked >= range->min && asked <= range->max) {
        r.next.govLength = asked;
    } else if (followsFrameRate) {
        r.next.govLength = Clamped(asked, *range);
        r.warnings.push_back("GOP " + std::to_string(asked) + " is beyond the device's GovLength range " +
                             std::to_string(range->min) + " to " + std::to_string(range->max) + Where(r) + ": " +
                             std::to_string(*r.next.govLength) + " is sent");
    } else {
        return "the device takes GOP from " + std::to_string(range->min) + " to " + std::to_string(range->max) +
               Where(r) + ", not " + std::to_string(asked);
    }
    return "";
}

// A level stays the level it was when the encoding's quality range differs.
std::string Quality(Resolving& r) {
    if (!r.wish.qualityLevel && !r.encodingChanged) return "";
    const std::optional<FloatRange> range = r.options != nullptr ? r.options->quality : std::nullopt;
    if (!r.wish.qualityLevel) {
        const VideoEncodingOptions* before = OptionsOf(r.view.options, r.view.config.encoding);
        if (range && before != nullptr && before->quality)
            r.next.quality = QualityOfLevel(QualityLevel(r.view.config.quality, *before->quality), *range);
        return "";
    }
    if (!range) return "the device lists no quality range" + Where(r);
    const int level = *r.wish.qualityLevel;
    const int levels = QualityLevels(*range);
    if (level < 1 || level > levels)
        return "the device has image quality levels 1 to " + std::to_string(levels) + Where(r) + ", not " +
               std::to_string(level);
    r.next.quality = QualityOfLevel(level, *range);
    return "";
}

// In this order: the encoding decides the options the others are checked
// against, and the GOP follows the frame rate.
using Step = std::string (*)(Resolving&);
const Step kSteps[] = {Encoding, Profile, Resolution, FrameRate, Bitrate, Control, Gop, Quality};

}  // namespace

std::string ResolveVideo(const VideoWish& wish, const VideoView& view, VideoEncoderConfig& next,
                         std::vector<std::string>& warnings) {
    next = view.config;
    Resolving resolving{wish, view, next, warnings};
    for (Step step : kSteps) {
        const std::string refusal = step(resolving);
        if (!refusal.empty()) return refusal;
    }
    return "";
}

}  // namespace onvif
