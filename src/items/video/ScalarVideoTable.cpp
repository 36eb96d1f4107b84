#include "items/video/ScalarVideoItems.h"

namespace configdevice {

namespace {

constexpr ScalarField kNone{nullptr, -1, ReadRule::Integer, nullptr};

// The extra stream keeps the main stream's child names, except for the
// I-frame interval and SVC layers, which carry "Sub1" in the child name too.
// The interval items are called "GOP"/"Sub1GOP" but their parent is
// "IFrameInterval"/"Sub1IFrameInterval", and they and the layer items have
// no "ab" flag.
constexpr ScalarVideoItem g_scalarVideoItems[] = {
    {ScalarVideo::Frame, "MainFormat", "Frame",
     {{"FPS", -1, ReadRule::FrameRateMain, "nFrameRate"}, kNone}, "abFrameRate",
     {{"FPSMax", -1, ReadRule::IntegerOnly, "Max"}, kNone},
     "nFrameRate", "FPS", WriteRule::FrameRate},
    {ScalarVideo::Sub1Frame, "ExtraFormat", "Sub1Frame",
     {{"FPS", -1, ReadRule::FrameRateExtra, "nFrameRate"}, kNone}, "abFrameRate",
     {{"FPSMax", -1, ReadRule::IntegerOnly, "Max"}, kNone},
     "nFrameRate", "FPS", WriteRule::FrameRate},
    {ScalarVideo::BitRate, "MainFormat", "BitRate",
     {{"BitRate", -1, ReadRule::IntegerOnly, "nBitRate"}, kNone}, "abBitRate",
     {{"BitRateOptions", 0, ReadRule::Integer, "nMinBitRate"}, {"BitRateOptions", 1, ReadRule::Integer, "nMaxBitRate"}},
     "nBitRate", "BitRate", WriteRule::Integer},
    {ScalarVideo::Sub1BitRate, "ExtraFormat", "Sub1BitRate",
     {{"BitRate", -1, ReadRule::IntegerOnly, "nBitRate"}, kNone}, "abBitRate",
     {{"BitRateOptions", 0, ReadRule::Integer, "nMinBitRate"}, {"BitRateOptions", 1, ReadRule::Integer, "nMaxBitRate"}},
     "nBitRate", "BitRate", WriteRule::Integer},
    {ScalarVideo::BitRateControl, "MainFormat", "BitRateControl",
     {{"BitRateControl", -1, ReadRule::Control, "emBitRateControl"}, kNone}, "abBitRateControl",
     {kNone, kNone},
     "emBitRateControl", "BitRateControl", WriteRule::Control},
    {ScalarVideo::Sub1BitRateControl, "ExtraFormat", "Sub1BitRateControl",
     {{"BitRateControl", -1, ReadRule::Control, "emBitRateControl"}, kNone}, "abBitRateControl",
     {kNone, kNone},
     "emBitRateControl", "BitRateControl", WriteRule::Control},
    {ScalarVideo::ImageQuality, "MainFormat", "ImageQuality",
     {{"Quality", -1, ReadRule::Integer, "emImageQuality"}, {"QualityRange", -1, ReadRule::Integer, "nQualityRange"}},
     "abImageQuality", {kNone, kNone},
     "emImageQuality", "Quality", WriteRule::NonNegative},
    {ScalarVideo::Sub1ImageQuality, "ExtraFormat", "Sub1ImageQuality",
     {{"Quality", -1, ReadRule::Integer, "emImageQuality"}, {"QualityRange", -1, ReadRule::Integer, "nQualityRange"}},
     "abImageQuality", {kNone, kNone},
     "emImageQuality", "Quality", WriteRule::NonNegative},
    {ScalarVideo::GOP, "MainFormat", "IFrameInterval",
     {{"GOP", -1, ReadRule::Integer, "nIFrameInterval"}, kNone}, nullptr, {kNone, kNone},
     "nIFrameInterval", "GOP", WriteRule::NonNegative},
    {ScalarVideo::Sub1GOP, "ExtraFormat", "Sub1IFrameInterval",
     {{"GOP", -1, ReadRule::Integer, "nSub1IFrameInterval"}, kNone}, nullptr, {kNone, kNone},
     "nSub1IFrameInterval", "GOP", WriteRule::NonNegative},
    {ScalarVideo::SVCTLayer, "MainFormat", "SVCTLayer",
     {{"SVCTLayer", -1, ReadRule::Integer, "nSVCTLayer"}, kNone}, nullptr, {kNone, kNone},
     "nSVCTLayer", "SVCTLayer", WriteRule::NonNegative},
    {ScalarVideo::Sub1SVCTLayer, "ExtraFormat", "Sub1SVCTLayer",
     {{"SVCTLayer", -1, ReadRule::Integer, "nSub1SVCTLayer"}, kNone}, nullptr, {kNone, kNone},
     "nSub1SVCTLayer", "SVCTLayer", WriteRule::NonNegative},
};

constexpr bool RowsFollowEnumeration() {
    for (std::size_t i = 0; i < sizeof(g_scalarVideoItems) / sizeof(g_scalarVideoItems[0]); ++i)
        if (static_cast<std::size_t>(g_scalarVideoItems[i].id) != i) return false;
    return true;
}
static_assert(RowsFollowEnumeration(), "rows must be listed in the order of ScalarVideo");

}  // namespace

const ScalarVideoItem& ScalarVideoItemOf(ScalarVideo id) {
    // Rows are listed in the order of the enumeration.
    return g_scalarVideoItems[static_cast<std::size_t>(id)];
}

}  // namespace configdevice
