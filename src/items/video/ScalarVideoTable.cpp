#include "items/video/ScalarVideoItems.h"

#include <iterator>
#include <string_view>

namespace configdevice {

namespace {

constexpr ScalarSource kNone{nullptr, -1, ReadRule::Integer};

// The extra stream keeps the main stream's document members. The interval
// and layer items have no "ab" flag.
// clang-format off
constexpr ScalarVideoItem g_scalarVideoItems[] = {
    {ScalarVideo::Frame, FindItemDescriptor("Frame"), "MainFormat",
     {"FPS", -1, ReadRule::FrameRateMain}, "abFrameRate",
     LimitSource::Capabilities, kNone, {"FPSMax", -1, ReadRule::IntegerOnly},
     "FPS", WriteRule::FrameRate},
    {ScalarVideo::Sub1Frame, FindItemDescriptor("Sub1Frame"), "ExtraFormat",
     {"FPS", -1, ReadRule::FrameRateExtra}, "abFrameRate",
     LimitSource::Capabilities, kNone, {"FPSMax", -1, ReadRule::IntegerOnly},
     "FPS", WriteRule::FrameRate},
    {ScalarVideo::BitRate, FindItemDescriptor("BitRate"), "MainFormat",
     {"BitRate", -1, ReadRule::IntegerOnly}, "abBitRate",
     LimitSource::Capabilities, {"BitRateOptions", 0, ReadRule::Integer}, {"BitRateOptions", 1, ReadRule::Integer},
     "BitRate", WriteRule::Integer},
    {ScalarVideo::Sub1BitRate, FindItemDescriptor("Sub1BitRate"), "ExtraFormat",
     {"BitRate", -1, ReadRule::IntegerOnly}, "abBitRate",
     LimitSource::Capabilities, {"BitRateOptions", 0, ReadRule::Integer}, {"BitRateOptions", 1, ReadRule::Integer},
     "BitRate", WriteRule::Integer},
    {ScalarVideo::BitRateControl, FindItemDescriptor("BitRateControl"), "MainFormat",
     {"BitRateControl", -1, ReadRule::Control}, "abBitRateControl",
     LimitSource::None, kNone, kNone,
     "BitRateControl", WriteRule::Control},
    {ScalarVideo::Sub1BitRateControl, FindItemDescriptor("Sub1BitRateControl"), "ExtraFormat",
     {"BitRateControl", -1, ReadRule::Control}, "abBitRateControl",
     LimitSource::None, kNone, kNone,
     "BitRateControl", WriteRule::Control},
    {ScalarVideo::ImageQuality, FindItemDescriptor("ImageQuality"), "MainFormat",
     {"Quality", -1, ReadRule::Integer}, "abImageQuality",
     LimitSource::Document, kNone, {"QualityRange", -1, ReadRule::Integer},
     "Quality", WriteRule::NonNegative},
    {ScalarVideo::Sub1ImageQuality, FindItemDescriptor("Sub1ImageQuality"), "ExtraFormat",
     {"Quality", -1, ReadRule::Integer}, "abImageQuality",
     LimitSource::Document, kNone, {"QualityRange", -1, ReadRule::Integer},
     "Quality", WriteRule::NonNegative},
    {ScalarVideo::GOP, FindItemDescriptor("GOP"), "MainFormat",
     {"GOP", -1, ReadRule::Integer}, nullptr,
     LimitSource::None, kNone, kNone,
     "GOP", WriteRule::NonNegative},
    {ScalarVideo::Sub1GOP, FindItemDescriptor("Sub1GOP"), "ExtraFormat",
     {"GOP", -1, ReadRule::Integer}, nullptr,
     LimitSource::None, kNone, kNone,
     "GOP", WriteRule::NonNegative},
    {ScalarVideo::SVCTLayer, FindItemDescriptor("SVCTLayer"), "MainFormat",
     {"SVCTLayer", -1, ReadRule::Integer}, nullptr,
     LimitSource::None, kNone, kNone,
     "SVCTLayer", WriteRule::NonNegative},
    {ScalarVideo::Sub1SVCTLayer, FindItemDescriptor("Sub1SVCTLayer"), "ExtraFormat",
     {"SVCTLayer", -1, ReadRule::Integer}, nullptr,
     LimitSource::None, kNone, kNone,
     "SVCTLayer", WriteRule::NonNegative},
};
// clang-format on

constexpr std::size_t kRowCount = std::size(g_scalarVideoItems);

constexpr bool RowsFollowEnumeration() {
    for (std::size_t i = 0; i < kRowCount; ++i)
        if (static_cast<std::size_t>(g_scalarVideoItems[i].id) != i) return false;
    return true;
}
static_assert(RowsFollowEnumeration(), "rows must be listed in the order of ScalarVideo");

// Each row reads what its catalogue row names: a value member, the limits
// that the catalogue has and no others, from the format array of its stream.
constexpr bool RowsFitTheCatalogue() {
    for (const ScalarVideoItem& row : g_scalarVideoItems) {
        // A row whose name the catalogue lacks has no item: reading through
        // it is no constant expression, which stops the build as well.
        const ItemDescriptor* item = row.item;
        if (item->valueMember == nullptr || row.value.member == nullptr) return false;
        if ((row.min.member != nullptr) != (item->minMember != nullptr)) return false;
        if ((row.max.member != nullptr) != (item->maxMember != nullptr)) return false;
        if ((row.limits == LimitSource::None) != (item->minMember == nullptr && item->maxMember == nullptr))
            return false;
        const bool main = std::string_view(row.array) == "MainFormat";
        if (item->stream != (main ? ItemStream::Main : ItemStream::Extra)) return false;
    }
    return true;
}
static_assert(RowsFitTheCatalogue(), "a scalar video row and its catalogue row differ");

constexpr std::size_t RowOf(const char* name) {
    for (std::size_t i = 0; i < kRowCount; ++i)
        if (std::string_view(g_scalarVideoItems[i].item->name) == name) return i;
    return kRowCount;
}

// For each row, the row of the item that the catalogue says follows it, or
// kRowCount.
struct Followers {
    std::size_t of[kRowCount];
};

constexpr Followers FollowersFromCatalogue() {
    Followers followers{};
    for (std::size_t& row : followers.of) row = kRowCount;
    for (const ItemDescriptor& item : g_itemCatalogue) {
        if (item.follows == nullptr) continue;
        const std::size_t followed = RowOf(item.follows);
        if (followed < kRowCount) followers.of[followed] = RowOf(item.name);
    }
    return followers;
}

constexpr Followers g_followers = FollowersFromCatalogue();

// The frame-rate writers are the ones that set a follower, and each of
// them has one.
constexpr bool FollowersMatchTheWriters() {
    for (std::size_t i = 0; i < kRowCount; ++i) {
        const bool setsAnother = g_scalarVideoItems[i].writeRule == WriteRule::FrameRate;
        if (setsAnother != (g_followers.of[i] < kRowCount)) return false;
    }
    return true;
}
static_assert(FollowersMatchTheWriters(), "the catalogue's followers and the frame-rate writers differ");

}  // namespace

const ScalarVideoItem& ScalarVideoItemOf(ScalarVideo id) {
    // Rows are listed in the order of the enumeration.
    return g_scalarVideoItems[static_cast<std::size_t>(id)];
}

const ScalarVideoItem* ScalarVideoFollowerOf(const ScalarVideoItem& row) {
    const std::size_t follower = g_followers.of[static_cast<std::size_t>(row.id)];
    return follower < kRowCount ? &g_scalarVideoItems[follower] : nullptr;
}

}  // namespace configdevice
