/*
 * Routes a configuration item, given by its name, to the worker method that reads or writes it.
 * Two constant tables, one for queries and one for settings, pair each name with a small function
 * that picks the arguments its method needs out of a shared call record. The dispatch functions
 * search a table from the top and run the matching row. Compile-time checks hold both tables
 * against the item catalogue, so a name added or removed on one side alone stops the build.
 */
#include "device/ItemDispatch.h"

#include <string_view>

#include "ConfigDeviceItems.h"
#include "worker/EncodeConfigConvert.h"

namespace configdevice {

// Argument choices follow the item's stream: main-stream items take the
// main format index, "Sub1" items the extra one.
// clang-format off
constexpr QueryRow g_queryItems[] = {
    {"EncodeMode",
     [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QueryEncodeMode(a.nChannel, a.nMainFormat, a.item); }},
    {"Resolution",
     [](CEncodeConfigConvert& w, const QueryCall& a) {
         // Index and encode mode must belong to the same stream. The extra-stream pair has the
         // same types, so a mix-up would still compile.
         return w.QueryResolution(a.nChannel, a.nMainFormat, a.strMainEncodeMode, a.nVideoStandard, a.item);
     }},
    {"Sub1EncodeMode",
     [](CEncodeConfigConvert& w, const QueryCall& a) {
         return w.QuerySub1EncodeMode(a.nChannel, a.nExtraFormat, a.item);
     }},
    {"Sub1Resolution",
     [](CEncodeConfigConvert& w, const QueryCall& a) {
         return w.QuerySub1Resolution(a.nChannel, a.nExtraFormat, a.strExtraEncodeMode, a.nVideoStandard, a.item);
     }},
    {"Sub1Ability", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySub1Ability(a.item); }},
    {"Sub1VideoEnable",
     [](CEncodeConfigConvert& w, const QueryCall& a) {
         return w.QuerySub1VideoEnable(a.nChannel, a.nExtraFormat, a.item);
     }},
    {"Sub1AudioEnable",
     [](CEncodeConfigConvert& w, const QueryCall& a) {
         return w.QuerySub1AudioEnable(a.nChannel, a.nExtraFormat, a.item);
     }},
    {"AudioEnable",
     [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QueryAudioEnable(a.nChannel, a.nMainFormat, a.item); }},
    {"Sub1AudioEncode",
     [](CEncodeConfigConvert& w, const QueryCall& a) {
         // This read fills in the sampling frequency along with the compression, so the query
         // table has no "AudioSF" row. It fetches the device's current text, which replaces the
         // channel's cached one.
         return w.QuerySub1AudioEncode(a.nChannel, a.nExtraFormat, a.item);
     }},
    {"AudioEncode",
     [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QueryAudioEncode(a.nChannel, a.nMainFormat, a.item); }},
    {"Frame", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QueryFrame(a.nChannel, a.nMainFormat, a.item); }},
    {"BitRate", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QueryBitRate(a.nChannel, a.nMainFormat, a.item); }},
    {"BitRateControl", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QueryBitRateControl(a.nChannel, a.nMainFormat, a.item); }},
    {"ImageQuality", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QueryImageQuality(a.nChannel, a.nMainFormat, a.item); }},
    {"GOP", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QueryGOP(a.nChannel, a.nMainFormat, a.item); }},
    {"SVCTLayer", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySVCTLayer(a.nChannel, a.nMainFormat, a.item); }},
    {"Sub1Frame", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySub1Frame(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1BitRate", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySub1BitRate(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1BitRateControl", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySub1BitRateControl(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1ImageQuality", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySub1ImageQuality(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1GOP", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySub1GOP(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1SVCTLayer", [](CEncodeConfigConvert& w, const QueryCall& a) { return w.QuerySub1SVCTLayer(a.nChannel, a.nExtraFormat, a.item); }},
};
// clang-format on
constexpr std::size_t g_queryItemCount = sizeof(g_queryItems) / sizeof(g_queryItems[0]);

// clang-format off
constexpr SetRow g_setItems[] = {
    {"EncodeMode",
     [](CEncodeConfigConvert& w, const SetCall& a) {
         // The flag widens the edit only when it is 1 and the format index is 0. With index 0 and
         // flag 1 the edit goes beyond the selected entry; with index 2 and flag 1 only entry 2
         // changes.
         return w.SetEncodeMode(a.nChannel, a.nMainFormat, a.nAllFormats, a.item);
     }},
    {"Resolution",
     [](CEncodeConfigConvert& w, const SetCall& a) {
         // Four ints in a row: the compiler accepts them in any order, so compare them with the
         // method's declaration when changing this call.
         return w.SetResolution(a.nChannel, a.nMainFormat, a.nVideoStandard, a.nAllFormats, a.item);
     }},
    {"Sub1EncodeMode",
     [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSub1EncodeMode(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1Resolution",
     [](CEncodeConfigConvert& w, const SetCall& a) {
         return w.SetSub1Resolution(a.nChannel, a.nExtraFormat, a.nVideoStandard, a.item);
     }},
    {"Sub1VideoEnable",
     [](CEncodeConfigConvert& w, const SetCall& a) {
         return w.SetSub1VideoEnable(a.nChannel, a.nExtraFormat, a.item);
     }},
    {"AudioEnable", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetAudioEnable(a.nChannel, a.item); }},
    {"Sub1AudioEnable",
     [](CEncodeConfigConvert& w, const SetCall& a) {
         // One extra-stream entry is changed here, hence the index. "AudioEnable" passes none
         // because its writer sets the flag in every main-stream entry.
         return w.SetSub1AudioEnable(a.nChannel, a.nExtraFormat, a.item);
     }},
    {"AudioEncode",
     [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetAudioEncode(a.nChannel, a.nMainFormat, a.item); }},
    {"Sub1AudioEncode",
     [](CEncodeConfigConvert& w, const SetCall& a) {
         return w.SetSub1AudioEncode(a.nChannel, a.nExtraFormat, a.item);
     }},
    {"AudioSF",
     [](CEncodeConfigConvert& w, const SetCall& a) {
         // The name has no "Sub1", yet the extra index is the right one: the writer sets the main
         // frequency in every main-stream entry, which takes no index, and the extra frequency in
         // this single entry.
         return w.SetAudioFrequency(a.nChannel, a.nExtraFormat, a.item);
     }},
    {"Frame", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetFrame(a.nChannel, a.nMainFormat, a.item); }},
    {"BitRate", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetBitRate(a.nChannel, a.nMainFormat, a.item); }},
    {"BitRateControl", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetBitRateControl(a.nChannel, a.nMainFormat, a.item); }},
    {"ImageQuality", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetImageQuality(a.nChannel, a.nMainFormat, a.item); }},
    {"GOP", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetGOP(a.nChannel, a.nMainFormat, a.item); }},
    {"SVCTLayer", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSVCTLayer(a.nChannel, a.nMainFormat, a.item); }},
    {"Sub1Frame", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSub1Frame(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1BitRate", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSub1BitRate(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1BitRateControl", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSub1BitRateControl(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1ImageQuality", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSub1ImageQuality(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1GOP", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSub1GOP(a.nChannel, a.nExtraFormat, a.item); }},
    {"Sub1SVCTLayer", [](CEncodeConfigConvert& w, const SetCall& a) { return w.SetSub1SVCTLayer(a.nChannel, a.nExtraFormat, a.item); }},
};
// clang-format on
constexpr std::size_t g_setItemCount = sizeof(g_setItems) / sizeof(g_setItems[0]);

namespace {

// A table names every catalogue item that its call takes, once, and no
// other name.
template <typename Row, std::size_t N>
constexpr bool NamesTheCatalogueItems(const Row (&rows)[N], bool (*takes)(const ItemDescriptor&)) {
    // By name, not by address: a sanitizer's null checks make address
    // comparisons no constant expression.
    for (const Row& row : rows) {
        bool found = false;
        for (const ItemDescriptor& item : g_itemCatalogue) {
            // The string_view makes this a comparison of characters; two plain char pointers would
            // compare addresses.
            if (std::string_view(row.name) != item.name) continue;
            // The catalogue knows the name but does not allow this kind of call for it, so the row
            // must not exist.
            if (!takes(item)) return false;
            found = true;
        }
        // A misspelt row name ends here, since no catalogue item matched it.
        if (!found) return false;
    }
    // The loop above cannot notice an item without a row, or two rows with one name. This second
    // pass counts the rows of each item to catch both.
    for (const ItemDescriptor& item : g_itemCatalogue) {
        std::size_t rowsOfItem = 0;
        for (const Row& row : rows) rowsOfItem += std::string_view(row.name) == item.name ? 1 : 0;
        // A permitted item needs exactly one row: 0 means it was forgotten, 2 that it was entered
        // twice. For an item that is not permitted, 0 rows is the right count.
        if (rowsOfItem != (takes(item) ? 1 : 0)) return false;
    }
    return true;
}

// The check runs in the compiler, so the catalogue and the predicate must both stay usable in
// constant expressions.
static_assert(NamesTheCatalogueItems(g_queryItems, CanQuery),
              "QueryConfig's table and the catalogue's queryable items differ");
// The tables need separate predicates because their names differ: "Sub1Ability" can only be
// queried and "AudioSF" only set.
static_assert(NamesTheCatalogueItems(g_setItems, CanSet),
              "SetConfig's table and the catalogue's settable items differ");

}  // namespace

// The result tells whether a row was found, not whether the operation succeeded. Although args is
// const, its item member is a reference, so the reader can still fill the caller's object.
bool DispatchQuery(CEncodeConfigConvert& worker, const std::string& name, const QueryCall& args) {
    for (std::size_t i = 0; i < g_queryItemCount; ++i) {
        // The whole text has to match, including case: "Frame" does not select "Sub1Frame", and
        // "gop" finds nothing.
        if (name == g_queryItems[i].name) {
            g_queryItems[i].call(worker, args);
            // Stopping at the first match loses nothing, as the compile-time check rules out a
            // second row with this name.
            return true;
        }
    }
    return false;
}

bool DispatchSet(CEncodeConfigConvert& worker, const std::string& name, const SetCall& args) {
    for (std::size_t i = 0; i < g_setItemCount; ++i) {
        if (name == g_setItems[i].name) {
            // The writer's own bool is dropped here, so a refused edit, such as a format index
            // without an entry, still counts as dispatched.
            g_setItems[i].call(worker, args);
            return true;
        }
    }
    return false;
}

}  // namespace configdevice
