// kxconfig's item table and the reference generator's item table, checked
// against what the library does on a simulated device: the names it
// dispatches, the call arguments each item uses, which readers fetch the
// channel again, and the members of the item objects it returns. A table
// that falls behind a new or renamed item fails here, naming the item.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DispatchedItems.h"
#include "ItemReference.h"
#include "ItemTable.h"
#include "SimFixture.h"

using testsupport::Call;
using testsupport::DispatchedNames;
using testsupport::ParseJson;

namespace {

const char* const kGetConfig = "configManager.getConfig";
const char* const kSetConfig = "configManager.setConfig";

// Argument positions as the reference numbers them.
constexpr int kQueryMainFormat = 2;
constexpr int kQueryExtraFormat = 6;
constexpr int kQueryItem = 10;
constexpr int kSetMainFormat = 2;
constexpr int kSetExtraFormat = 4;
constexpr int kSetItem = 7;

// One call argument moved away from the baseline call (channel 0, entry 0
// of each stream, "H.264", PAL, one entry).
struct Variation {
    int position;
    void (*apply)(Call& call);
};

const Variation kQueryVariations[] = {
    {1, [](Call& c) { c.channel = 1; }},
    {kQueryMainFormat, [](Call& c) { c.mainFormat = 1; }},
    {3, [](Call& c) { c.mainMode = "MJPG"; }},
    {4, [](Call& c) { c.videoStandard = 1; }},
    {kQueryExtraFormat, [](Call& c) { c.extraFormat = 1; }},
    {7, [](Call& c) { c.extraMode = "MJPG"; }},
};

const Variation kSetVariations[] = {
    {1, [](Call& c) { c.channel = 1; }},
    {kSetMainFormat, [](Call& c) { c.mainFormat = 1; }},
    {3, [](Call& c) { c.videoStandard = 1; }},
    {kSetExtraFormat, [](Call& c) { c.extraFormat = 1; }},
    {5, [](Call& c) { c.allFormats = 1; }},
};

// The values of one format entry.
struct EntryValues {
    const char* compression;
    const char* profile;
    int width, height, fps, gop, bitRate;
    const char* control;
    int quality, layers;
    bool video, audio;
    const char* audioCompression;
    int frequency;
};

// [channel][main, extra][entry]. Every value of entry 0 of channel 0 differs
// from entry 1 and from entry 0 of channel 1, so that moving the channel or
// the format index shows in what a reader returns, and from every example
// write of the reference, so that a write there shows. 704x576 is D1 in
// PAL only; the built-in capabilities offer other sizes for "H.264" than for
// "MJPG".
const EntryValues kEntries[2][2][3] = {
    {{{"H.264", "High", 704, 576, 25, 50, 4096, "CBR", 4, 1, true, true, "G.711A", 8000},
      {"H.265", "Main", 1280, 720, 20, 40, 3072, "VBR", 6, 3, false, false, "G.711Mu", 32000},
      {"MJPG", "Main", 1920, 1080, 12, 24, 1536, "CBR", 2, 4, true, true, "PCM", 44100}},
     {{"H.264", "Main", 704, 576, 14, 28, 1024, "VBR", 4, 1, true, false, "G.711Mu", 8000},
      {"MJPG", "Main", 352, 288, 7, 14, 768, "CBR", 2, 3, false, true, "PCM", 22050},
      {"H.264", "Baseline", 176, 144, 3, 6, 256, "VBR", 1, 4, true, false, "AAC", 32000}}},
    {{{"H.265", "Main", 2560, 1920, 8, 16, 6144, "VBR", 1, 3, false, false, "AAC", 48000},
      {"H.264", "Baseline", 1280, 960, 6, 12, 5120, "CBR", 2, 1, true, true, "G.711A", 8000},
      {"H.264", "High", 960, 576, 5, 10, 1024, "VBR", 6, 4, false, false, "G.711Mu", 22050}},
     {{"H.265", "Main", 640, 480, 9, 18, 640, "CBR", 6, 4, false, true, "PCM", 44100},
      {"H.264", "High", 352, 576, 4, 8, 384, "VBR", 5, 1, true, false, "G.711A", 48000},
      {"MJPG", "Main", 704, 288, 2, 4, 128, "CBR", 2, 3, false, true, "AAC", 8000}}},
};

const char* const kArrays[2] = {"MainFormat", "ExtraFormat"};

// The built-in two-channel device (and its capabilities) with the entries
// above.
Json::Value DistinctProfile() {
    Json::Value profile = simdevice::CSimDevice::BuiltInProfile();
    for (int c = 0; c < 2; ++c) {
        for (int s = 0; s < 2; ++s) {
            for (int i = 0; i < 3; ++i) {
                const EntryValues& v = kEntries[c][s][i];
                Json::Value& entry = profile["channels"][c]["table"][kArrays[s]][i];
                entry["VideoEnable"] = v.video;
                entry["AudioEnable"] = v.audio;
                Json::Value& video = entry["Video"];
                video["Compression"] = v.compression;
                video["Profile"] = v.profile;
                video["Width"] = v.width;
                video["Height"] = v.height;
                video["FPS"] = v.fps;
                video["GOP"] = v.gop;
                video["BitRate"] = v.bitRate;
                video["BitRateControl"] = v.control;
                video["Quality"] = v.quality;
                video["SVCTLayer"] = v.layers;
                entry["Audio"]["Compression"] = v.audioCompression;
                entry["Audio"]["Frequency"] = v.frequency;
            }
        }
    }
    return profile;
}

// The item object a test write uses: the reference's example, except where
// the example cannot show an argument. The reference's "Resolution" example
// (720P) has the same size in PAL and NTSC; CIF has not.
Json::Value WriteObject(const std::string& name) {
    if (name == "Resolution") return ParseJson(R"({"Resolution": {"Select": {"key": 3, "value": "CIF"}}})");
    const itemsdoc::ItemEntry* entry = itemsdoc::FindItem(name);
    return entry != nullptr && entry->writeExample != nullptr ? ParseJson(entry->writeExample) : Json::Value();
}

std::string PositionsText(const std::set<int>& positions, const char* (*nameOf)(int)) {
    std::string text;
    for (int position : positions) text += (text.empty() ? "" : ", ") + std::string(nameOf(position));
    return "{" + text + "}";
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

// The format indices a call uses, for a message.
std::string FormatsText(bool main, bool extra) {
    return main && extra ? "nMainFormat and nExtraFormat" : main ? "nMainFormat" : "nExtraFormat";
}

class ItemTables : public testsupport::DeviceFixture {
protected:
    void SetUp() override {
        DeviceFixture::SetUp();
        UseProfile(DistinctProfile());
        for (int channel : device->Channels()) tables[channel] = device->Table(channel);
    }

    // Every request of the log, as sent.
    Json::Value LoggedRequests() const {
        Json::Value requests(Json::arrayValue);
        for (const auto& r : log->Log()) requests.append(r.request);
        return requests;
    }

    // What one query on a fresh object shows: the item object and the
    // requests it sent.
    Json::Value ObserveQuery(const std::string& name, const Call& call) {
        log->ClearLog();
        CKXConfigDevice config(handle);
        Json::Value seen;
        seen["item"] = Query(config, name, call);
        seen["requests"] = LoggedRequests();
        return seen;
    }

    // Fills the object's cache with every channel of the device: each
    // channel queried with every name the library reads.
    void CacheAllChannels(CKXConfigDevice& config) {
        for (int channel : device->Channels()) {
            Call call;
            call.channel = channel;
            for (const std::string& name : DispatchedNames(true)) Query(config, name, call);
        }
    }

    // The requests that one write and a commit send, on a fresh object
    // that holds every channel. The device gets its tables back, so that
    // every observation starts from the same device.
    Json::Value ObserveSet(const std::string& name, const Json::Value& item, const Call& call) {
        CKXConfigDevice config(handle);
        CacheAllChannels(config);
        log->ClearLog();
        Set(config, name, item, call);
        config.CommitConfig();
        for (const auto& table : tables) device->SetTable(table.first, table.second);
        return LoggedRequests();
    }

    // The format arrays whose committed text differs from the device's
    // tables.
    std::set<std::string> ChangedArrays(const Json::Value& requests) const {
        std::set<std::string> changed;
        for (const Json::Value& request : requests) {
            if (request["method"].asString() != kSetConfig) continue;
            const Json::Value& before = tables.at(request["params"]["channel"].asInt());
            for (const char* array : kArrays)
                if (request["params"]["table"][array] != before[array]) changed.insert(array);
        }
        return changed;
    }

    template <class Observe, std::size_t N>
    static std::set<int> UsedPositions(const Variation (&variations)[N], int itemPosition, Observe&& observe) {
        const Json::Value baseline = observe(Call());
        std::set<int> used{itemPosition};
        for (const Variation& variation : variations) {
            Call call;
            variation.apply(call);
            if (observe(call) != baseline) used.insert(variation.position);
        }
        return used;
    }

    std::size_t GetConfigCount() const { return Requests(kGetConfig).size(); }

    std::map<int, Json::Value> tables;  // the device's tables before any write
};

// Every name the library dispatches for query and for set is in both
// tables with that direction, and every name of the tables is dispatched.
TEST_F(ItemTables, NamesAndDirectionsMatchTheLibrary) {
    const std::vector<std::string> queried = DispatchedNames(true);
    const std::vector<std::string> set = DispatchedNames(false);
    std::set<std::string> names(queried.begin(), queried.end());
    names.insert(set.begin(), set.end());
    for (std::size_t i = 0; i < kxconfig::g_itemCount; ++i) names.insert(kxconfig::g_items[i].name);
    for (const itemsdoc::ItemEntry& entry : itemsdoc::g_items) names.insert(entry.name);

    std::vector<std::string> mismatches;
    for (const std::string& name : names) {
        const bool q = Contains(queried, name);
        const bool s = Contains(set, name);
        const std::string library = std::string("library query ") + YesNo(q) + " set " + YesNo(s);
        const kxconfig::ItemInfo* info = kxconfig::FindItem(name);
        if (info == nullptr)
            mismatches.push_back(name + ": not in kxconfig's table (" + library + ")");
        else if (kxconfig::CanQuery(*info) != q || kxconfig::CanSet(*info) != s)
            mismatches.push_back(name + ": kxconfig direction " + kxconfig::DirectionName(info->direction) + ", " +
                                 library);
        const itemsdoc::ItemEntry* entry = itemsdoc::FindItem(name);
        if (entry == nullptr)
            mismatches.push_back(name + ": not in the reference (" + library + ")");
        else if (entry->queryArgs.empty() == q || entry->setArgs.empty() == s)
            mismatches.push_back(name + ": the reference has query arguments " + YesNo(!entry->queryArgs.empty()) +
                                 ", set arguments " + YesNo(!entry->setArgs.empty()) + "; " + library);
        if (s && WriteObject(name).isNull()) mismatches.push_back(name + ": the reference has no example write");
    }
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
}

// The QueryConfig arguments whose change shows in the item object or the
// requests are the reference's queryArgs, and the format index among them
// is that of kxconfig's stream.
TEST_F(ItemTables, QueryArgumentsMatchTheReferenceAndTheStream) {
    std::vector<std::string> mismatches;
    for (const std::string& name : DispatchedNames(true)) {
        const std::set<int> used = UsedPositions(kQueryVariations, kQueryItem,
                                                 [&](const Call& call) { return ObserveQuery(name, call); });
        const itemsdoc::ItemEntry* entry = itemsdoc::FindItem(name);
        if (entry != nullptr) {
            const std::set<int> listed(entry->queryArgs.begin(), entry->queryArgs.end());
            if (listed != used)
                mismatches.push_back(name + ": QueryConfig uses " + PositionsText(used, itemsdoc::QueryArgName) +
                                     ", the reference lists " + PositionsText(listed, itemsdoc::QueryArgName));
        }
        const kxconfig::ItemInfo* info = kxconfig::FindItem(name);
        if (info == nullptr) continue;
        const bool main = used.count(kQueryMainFormat) > 0;
        const bool extra = used.count(kQueryExtraFormat) > 0;
        if ((info->stream == kxconfig::Stream::Main && extra) || (info->stream == kxconfig::Stream::Extra && main))
            mismatches.push_back(name + ": kxconfig stream " + kxconfig::StreamName(info->stream) +
                                 ", the query uses " + FormatsText(main, extra));
    }
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
}

// The SetConfig arguments whose change shows in the committed texts are the
// reference's setArgs; the format index among them and the format arrays
// that the write changes are those of kxconfig's stream.
TEST_F(ItemTables, SetArgumentsMatchTheReferenceAndTheStream) {
    std::vector<std::string> mismatches;
    for (const std::string& name : DispatchedNames(false)) {
        const Json::Value item = WriteObject(name);
        if (item.isNull()) continue;  // reported by the name test
        const std::set<int> used = UsedPositions(kSetVariations, kSetItem,
                                                 [&](const Call& call) { return ObserveSet(name, item, call); });
        const itemsdoc::ItemEntry* entry = itemsdoc::FindItem(name);
        if (entry != nullptr) {
            const std::set<int> listed(entry->setArgs.begin(), entry->setArgs.end());
            if (listed != used)
                mismatches.push_back(name + ": SetConfig uses " + PositionsText(used, itemsdoc::SetArgName) +
                                     ", the reference lists " + PositionsText(listed, itemsdoc::SetArgName));
        }
        const kxconfig::ItemInfo* info = kxconfig::FindItem(name);
        if (info == nullptr) continue;
        const bool main = used.count(kSetMainFormat) > 0;
        const bool extra = used.count(kSetExtraFormat) > 0;
        if ((info->stream == kxconfig::Stream::Main && extra) || (info->stream == kxconfig::Stream::Extra && main))
            mismatches.push_back(name + ": kxconfig stream " + kxconfig::StreamName(info->stream) +
                                 ", the write uses " + FormatsText(main, extra));
        std::set<std::string> expected;
        if (info->stream != kxconfig::Stream::Extra) expected.insert("MainFormat");
        if (info->stream != kxconfig::Stream::Main) expected.insert("ExtraFormat");
        const std::set<std::string> changed = ChangedArrays(ObserveSet(name, item, Call()));
        if (changed != expected) {
            std::string text;
            for (const std::string& array : changed) text += " " + array;
            mismatches.push_back(name + ": kxconfig stream " + kxconfig::StreamName(info->stream) +
                                 ", the write changes {" + text + " }");
        }
    }
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
}

// The readers that fetch the channel again on a second query of one object
// are those kxconfig marks `refetches` and whose reference summary says so.
TEST_F(ItemTables, RefetchingReadersMatchTheTables) {
    std::vector<std::string> mismatches;
    for (const std::string& name : DispatchedNames(true)) {
        CKXConfigDevice config(handle);
        log->ClearLog();
        Query(config, name);
        const std::size_t first = GetConfigCount();
        Query(config, name);
        const bool refetches = GetConfigCount() > first;
        const kxconfig::ItemInfo* info = kxconfig::FindItem(name);
        if (info != nullptr && info->refetches != refetches)
            mismatches.push_back(name + ": a second query fetches " + (refetches ? "again" : "nothing") +
                                 ", kxconfig marks refetches " + YesNo(info->refetches));
        const itemsdoc::ItemEntry* entry = itemsdoc::FindItem(name);
        const bool says = entry != nullptr && std::string(entry->summary).find("always fetches") != std::string::npos;
        if (entry != nullptr && says != refetches)
            mismatches.push_back(name + ": a second query fetches " + (refetches ? "again" : "nothing") +
                                 ", the reference summary says \"always fetches\" " + YesNo(says));
    }
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
}

// The members kxconfig reads are in the item objects the library returns,
// and the member it writes for a scalar item is the one the library takes.
TEST_F(ItemTables, KxconfigMembersAreWhereTheLibraryPutsThem) {
    using kxconfig::ValueKind;
    std::vector<std::string> mismatches;
    const auto missing = [&](const std::string& name, const std::string& what, const Json::Value& item) {
        mismatches.push_back(name + ": no " + what + " in " + testsupport::Compact(item));
    };
    for (std::size_t i = 0; i < kxconfig::g_itemCount; ++i) {
        const kxconfig::ItemInfo& info = kxconfig::g_items[i];
        if (info.kind == ValueKind::Frequency || !kxconfig::CanQuery(info)) continue;
        CKXConfigDevice config(handle);
        const Json::Value item = Query(config, info.name);
        const Json::Value& parent = item[info.parent];
        if (!parent.isObject()) {
            missing(info.name, std::string("object ") + info.parent, item);
            continue;
        }
        if (info.kind == ValueKind::Choice) {
            if (!parent["Select"].isObject()) missing(info.name, std::string(info.parent) + ".Select", item);
        } else {
            const Json::Value& child = parent[info.child];
            const bool fits = info.kind == ValueKind::Flag ? child.isBool() : child.isIntegral();
            if (!fits) missing(info.name, std::string(info.parent) + "." + info.child + " of its kind", item);
        }
        for (const char* limit : {info.minMember, info.maxMember})
            if (limit != nullptr && !parent[limit].isIntegral())
                missing(info.name, std::string(info.parent) + "." + limit, item);

        // A value beside the current one, written where kxconfig writes it.
        if (!kxconfig::CanSet(info) || info.kind == ValueKind::Choice) continue;
        Json::Value write;
        const Json::Value& current = parent[info.child];
        if (info.kind == ValueKind::Flag) write[info.parent][info.child] = !current.asBool();
        if (info.kind == ValueKind::Control) write[info.parent][info.child] = 1 - current.asInt();
        if (info.kind == ValueKind::Number) write[info.parent][info.child] = current.asInt() + 1;
        if (ChangedArrays(ObserveSet(info.name, write, Call())).empty())
            mismatches.push_back(std::string(info.name) + ": the library does not take " +
                                 testsupport::Compact(write));
    }
    for (const kxconfig::AudioFrequency& frequency : kxconfig::g_audioFrequencies) {
        CKXConfigDevice config(handle);
        const Json::Value item = Query(config, frequency.encodeItem);
        if (!item[frequency.member]["Select"]["value"].isIntegral())
            missing(frequency.encodeItem, std::string(frequency.member) + ".Select.value", item);
    }
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
}

}  // namespace
