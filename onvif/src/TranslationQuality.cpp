#include "TranslationQuality.h"

#include <algorithm>
#include <cmath>

namespace onvif {
namespace {

const int kLevels = 6;

// The width of one level; a device that rounds Quality to a whole number
// keeps it within half a level when the range spans 5 or more.
double Step(const FloatRange& range) {
    const int levels = QualityLevels(range);
    return levels > 1 ? (range.max - range.min) / (levels - 1) : 0;
}

}  // namespace

int QualityLevels(const FloatRange& range) {
    const double span = range.max - range.min;
    if (span >= kLevels - 1) return kLevels;
    return span > 0 ? static_cast<int>(std::floor(span)) + 1 : 1;
}

int QualityLevel(double quality, const FloatRange& range) {
    const double step = Step(range);
    if (step <= 0) return 1;
    const int level = 1 + static_cast<int>(std::lround((quality - range.min) / step));
    return std::clamp(level, 1, QualityLevels(range));
}

double QualityOfLevel(int level, const FloatRange& range) { return range.min + (level - 1) * Step(range); }

}  // namespace onvif
