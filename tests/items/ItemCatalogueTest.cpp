// The item catalogue (ConfigDeviceItems.h) checked against what the library
// does on a simulated device: the names it answers, the call arguments each
// item uses, which readers fetch the channel again, the members of the item
// objects it returns and takes, the items that a write changes with it, and
// the choices that follow another item's value. The dispatch tables and the
// reference's entries are checked against the catalogue when they compile;
// this is what no compiler sees. A row that falls behind its item fails
// here, naming the item.
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ConfigDeviceItems.h"
#include "ItemReference.h"
#include "SimFixture.h"

using configdevice::g_itemCatalogue;
using configdevice::ItemDescriptor;
using configdevice::ItemKind;
using configdevice::ItemStream;
using testsupport::Call;
using testsupport::ParseJson;

namespace {

const char* const kGetConfig = "configManager.getConfig";
const char* const kSetConfig = "configManager.setConfig";

// One call argument moved away from the baseline call (channel 0, entry 0
// of each stream, "H.264", PAL, one entry).
struct Variation {
    unsigned argument;  // its catalogue bit
    const char* name;
    void (*apply)(Call& call);
};

// clang-format off
const Variation kQueryVariations[] = {
    {configdevice::kArgChannel, "nChannel", [](Call& c) { c.channel = 1; }},
    {configdevice::kArgMainFormat, "nMainFormat", [](Call& c) { c.mainFormat = 1; }},
    {configdevice::kArgMainEncodeMode, "strMainEncodeMode", [](Call& c) { c.mainMode = "MJPG"; }},
    {configdevice::kArgVideoStandard, "nVideoStandard", [](Call& c) { c.videoStandard = 1; }},
    {configdevice::kArgExtraFormat, "nExtraFormat", [](Call& c) { c.extraFormat = 1; }},
    {configdevice::kArgExtraEncodeMode, "strExtraEncodeMode", [](Call& c) { c.extraMode = "MJPG"; }},
};
// clang-format on

// clang-format off
const Variation kSetVariations[] = {
    {configdevice::kArgChannel, "nChannel", [](Call& c) { c.channel = 1; }},
    {configdevice::kArgMainFormat, "nMainFormat", [](Call& c) { c.mainFormat = 1; }},
    {configdevice::kArgVideoStandard, "nVideoStandard", [](Call& c) { c.videoStandard = 1; }},
    {configdevice::kArgExtraFormat, "nExtraFormat", [](Call& c) { c.extraFormat = 1; }},
    {configdevice::kArgAllFormats, "nAllFormats", [](Call& c) { c.allFormats = 1; }},
};
// clang-format on

// The format index and encode mode of the other stream: what a main-stream
// item must not use, and an extra-stream one.
constexpr unsigned kMainArguments = configdevice::kArgMainFormat | configdevice::kArgMainEncodeMode;
constexpr unsigned kExtraArguments = configdevice::kArgExtraFormat | configdevice::kArgExtraEncodeMode;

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
// clang-format off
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
// clang-format on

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

// The arguments in `bits`, by name, for a message.
template <std::size_t N>
std::string ArgumentsText(unsigned bits, const Variation (&variations)[N]) {
    std::string text;
    for (const Variation& variation : variations)
        if ((bits & variation.argument) != 0) text += (text.empty() ? "" : ", ") + std::string(variation.name);
    return "{" + text + "}";
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

std::string NamesText(const std::set<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
    return "{" + text + "}";
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

bool Same(const char* a, const char* b) { return a != nullptr && b != nullptr && std::string(a) == b; }

// The arguments of the other stream that an item of `stream` uses.
unsigned OtherStreamArguments(ItemStream stream, unsigned used) {
    if (stream == ItemStream::Main) return used & kExtraArguments;
    if (stream == ItemStream::Extra) return used & kMainArguments;
    return 0;
}

// The values that the catalogue names in an item object of `item`: the
// choice, or the value member, and the sampling frequency it carries.
Json::Value NamedValues(const ItemDescriptor& item, const Json::Value& object) {
    Json::Value values(Json::objectValue);
    const Json::Value& parent = object[item.parent];
    values["value"] = item.kind == ItemKind::Choice ? parent["Select"] : parent[item.valueMember];
    if (item.frequencyMember != nullptr) values["frequency"] = object[item.frequencyMember]["Select"]["value"];
    return values;
}

// The items whose values a write of `item` is to change: the item and its
// followers, or for the sampling frequencies the items that carry them.
std::set<std::string> ExpectedChanges(const ItemDescriptor& item) {
    std::set<std::string> names;
    for (const ItemDescriptor& other : g_itemCatalogue) {
        const bool changes = item.kind == ItemKind::Frequency ? other.frequencyMember != nullptr
                                                              : &other == &item || Same(other.follows, item.name);
        if (changes) names.insert(other.name);
    }
    return names;
}

class ItemCatalogue : public testsupport::DeviceFixture {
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
    // channel queried with every name the catalogue says can be queried.
    void CacheAllChannels(CKXConfigDevice& config) {
        for (int channel : device->Channels()) {
            Call call;
            call.channel = channel;
            for (const ItemDescriptor& item : g_itemCatalogue)
                if (CanQuery(item)) Query(config, item.name, call);
        }
    }

    // Puts the device's tables back, so that every observation starts from
    // the same device.
    void RestoreTables() {
        for (const auto& table : tables) device->SetTable(table.first, table.second);
    }

    // The requests that one write and a commit send, on a fresh object
    // that holds every channel.
    Json::Value ObserveSet(const std::string& name, const Json::Value& item, const Call& call) {
        CKXConfigDevice config(handle);
        CacheAllChannels(config);
        log->ClearLog();
        Set(config, name, item, call);
        config.CommitConfig();
        RestoreTables();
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

    // The catalogue's named values of every queryable item, each read on a
    // fresh object.
    std::map<std::string, Json::Value> ReadAllValues() {
        std::map<std::string, Json::Value> values;
        for (const ItemDescriptor& item : g_itemCatalogue) {
            if (!CanQuery(item)) continue;
            CKXConfigDevice config(handle);
            values[item.name] = NamedValues(item, Query(config, item.name));
        }
        return values;
    }

    template <class Observe, std::size_t N>
    static unsigned UsedArguments(const Variation (&variations)[N], Observe&& observe) {
        const Json::Value baseline = observe(Call());
        unsigned used = 0;
        for (const Variation& variation : variations) {
            Call call;
            variation.apply(call);
            if (observe(call) != baseline) used |= variation.argument;
        }
        return used;
    }

    std::size_t GetConfigCount() const { return Requests(kGetConfig).size(); }

    std::map<int, Json::Value> tables;  // the device's tables before any write
};

// QueryConfig answers the names that the catalogue says can be queried,
// byte for byte, and no others: an object handed to another name (a set-only
// item, a name in other letters) comes back as it was.
TEST_F(ItemCatalogue, QueryConfigAnswersTheQueryableNames) {
    std::vector<std::string> mismatches;
    const Json::Value untouched = ParseJson(R"({"untouched": 1})");
    for (const ItemDescriptor& item : g_itemCatalogue) {
        std::string lower = item.name;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string& name : {std::string(item.name), lower, std::string(item.name) + " "}) {
            CKXConfigDevice config(handle);
            Json::Value object = untouched;
            config.QueryConfig(0, 0, "H.264", 0, 0, 0, "H.264", 0, name, object);
            const bool answered = object != untouched;
            const bool expected = CanQuery(item) && name == item.name;
            if (answered != expected)
                mismatches.push_back("\"" + name + "\": QueryConfig answers " + YesNo(answered) + ", the catalogue " +
                                     "direction says " + YesNo(expected));
        }
    }
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
}

// The QueryConfig arguments whose change shows in the item object or the
// requests are the catalogue's queryArgs, and none is of the other stream.
TEST_F(ItemCatalogue, QueryArgumentsMatchTheCatalogue) {
    std::vector<std::string> mismatches;
    for (const ItemDescriptor& item : g_itemCatalogue) {
        if (!CanQuery(item)) continue;
        const unsigned used =
            UsedArguments(kQueryVariations, [&](const Call& call) { return ObserveQuery(item.name, call); });
        if (used != item.queryArgs)
            mismatches.push_back(std::string(item.name) + ": QueryConfig uses " +
                                 ArgumentsText(used, kQueryVariations) + ", the catalogue lists " +
                                 ArgumentsText(item.queryArgs, kQueryVariations));
        if (OtherStreamArguments(item.stream, used) != 0)
            mismatches.push_back(std::string(item.name) + ": an item of the " +
                                 (item.stream == ItemStream::Main ? "main" : "extra") + " stream, the query uses " +
                                 ArgumentsText(OtherStreamArguments(item.stream, used), kQueryVariations));
    }
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
}

// The SetConfig arguments whose change shows in the committed texts are the
// catalogue's setArgs; none is of the other stream, and the format arrays
// that the write changes are those of the item's stream.
TEST_F(ItemCatalogue, SetArgumentsMatchTheCatalogue) {
    std::vector<std::string> mismatches;
    for (const ItemDescriptor& item : g_itemCatalogue) {
        if (!CanSet(item)) continue;
        const Json::Value object = WriteObject(item.name);
        const unsigned used =
            UsedArguments(kSetVariations, [&](const Call& call) { return ObserveSet(item.name, object, call); });
        if (used != item.setArgs)
            mismatches.push_back(std::string(item.name) + ": SetConfig uses " + ArgumentsText(used, kSetVariations) +
                                 ", the catalogue lists " + ArgumentsText(item.setArgs, kSetVariations));
        if (OtherStreamArguments(item.stream, used) != 0)
            mismatches.push_back(std::string(item.name) + ": an item of the " +
                                 (item.stream == ItemStream::Main ? "main" : "extra") + " stream, the write uses " +
                                 ArgumentsText(OtherStreamArguments(item.stream, used), kSetVariations));
        std::set<std::string> expected;
        if (item.stream != ItemStream::Extra) expected.insert("MainFormat");
        if (item.stream != ItemStream::Main) expected.insert("ExtraFormat");
        const std::set<std::string> changed = ChangedArrays(ObserveSet(item.name, object, Call()));
        if (changed != expected)
            mismatches.push_back(std::string(item.name) + ": the write changes " + NamesText(changed) +
                                 ", the catalogue's stream " + NamesText(expected));
    }
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
}

// The readers that fetch the channel again on a second query of one object
// are those the catalogue marks `refetches`, and whose reference summary
// says so.
TEST_F(ItemCatalogue, RefetchingReadersMatchTheCatalogue) {
    std::vector<std::string> mismatches;
    for (const ItemDescriptor& item : g_itemCatalogue) {
        if (!CanQuery(item)) continue;
        CKXConfigDevice config(handle);
        log->ClearLog();
        Query(config, item.name);
        const std::size_t first = GetConfigCount();
        Query(config, item.name);
        const bool refetches = GetConfigCount() > first;
        const std::string seen =
            std::string(item.name) + ": a second query fetches " + (refetches ? "again" : "nothing");
        if (item.refetches != refetches)
            mismatches.push_back(seen + ", the catalogue marks refetches " + YesNo(item.refetches));
        const itemsdoc::ItemEntry* entry = itemsdoc::FindItem(item.name);
        const bool says = std::string(entry->summary).find("always fetches") != std::string::npos;
        if (says != refetches)
            mismatches.push_back(seen + ", the reference summary says \"always fetches\" " + YesNo(says));
    }
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
}

// The members that the catalogue names are in the item objects the library
// returns, of the kind's type, and the value member of a plain item is the
// one the library takes back.
TEST_F(ItemCatalogue, MembersAreWhereTheLibraryPutsThem) {
    std::vector<std::string> mismatches;
    const auto missing = [&](const std::string& name, const std::string& what, const Json::Value& object) {
        mismatches.push_back(name + ": no " + what + " in " + testsupport::Compact(object));
    };
    for (const ItemDescriptor& item : g_itemCatalogue) {
        if (item.kind == ItemKind::Frequency || !CanQuery(item)) continue;
        CKXConfigDevice config(handle);
        const Json::Value object = Query(config, item.name);
        const Json::Value& parent = object[item.parent];
        if (!parent.isObject()) {
            missing(item.name, std::string("object ") + item.parent, object);
            continue;
        }
        if (item.kind == ItemKind::Choice) {
            if (!parent["Select"].isObject()) missing(item.name, std::string(item.parent) + ".Select", object);
        } else {
            const Json::Value& value = parent[item.valueMember];
            const bool fits = item.kind == ItemKind::Flag ? value.isBool() : value.isIntegral();
            if (!fits) missing(item.name, std::string(item.parent) + "." + item.valueMember + " of its kind", object);
        }
        for (const char* limit : {item.minMember, item.maxMember})
            if (limit != nullptr && !parent[limit].isIntegral())
                missing(item.name, std::string(item.parent) + "." + limit, object);
        if (item.frequencyMember != nullptr && !object[item.frequencyMember]["Select"]["value"].isIntegral())
            missing(item.name, std::string(item.frequencyMember) + ".Select.value", object);

        // A value beside the current one, written where the catalogue says.
        if (!CanSet(item) || item.kind == ItemKind::Choice) continue;
        Json::Value write;
        const Json::Value& current = parent[item.valueMember];
        if (item.kind == ItemKind::Flag) write[item.parent][item.valueMember] = !current.asBool();
        if (item.kind == ItemKind::Control) write[item.parent][item.valueMember] = 1 - current.asInt();
        if (item.kind == ItemKind::Number) write[item.parent][item.valueMember] = current.asInt() + 1;
        if (ChangedArrays(ObserveSet(item.name, write, Call())).empty())
            mismatches.push_back(std::string(item.name) + ": the library does not take " + testsupport::Compact(write));
    }
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
}

// A committed write changes the values of the item itself and of the items
// that the catalogue says follow it (a frame rate's interval), and of no
// other item; the sampling frequencies change the items that carry them.
TEST_F(ItemCatalogue, AWriteChangesTheItemAndItsFollowers) {
    const std::map<std::string, Json::Value> before = ReadAllValues();
    std::vector<std::string> mismatches;
    for (const ItemDescriptor& item : g_itemCatalogue) {
        if (!CanSet(item)) continue;
        {
            CKXConfigDevice config(handle);
            CacheAllChannels(config);
            Set(config, item.name, WriteObject(item.name));
            config.CommitConfig();
        }
        std::set<std::string> changed;
        for (const auto& value : ReadAllValues())
            if (value.second != before.at(value.first)) changed.insert(value.first);
        RestoreTables();
        const std::set<std::string> expected = ExpectedChanges(item);
        if (changed != expected)
            mismatches.push_back(std::string(item.name) + ": the write changes " + NamesText(changed) +
                                 ", the catalogue says " + NamesText(expected));
    }
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
}

// The choices of an item's choicesFollower follow that item's value: the
// follower's choices under one offered value of the item differ from those
// under another.
TEST_F(ItemCatalogue, ChoicesFollowTheItemTheyFollow) {
    std::vector<std::string> mismatches;
    for (const ItemDescriptor& item : g_itemCatalogue) {
        if (item.choicesFollower == nullptr) continue;
        CKXConfigDevice config(handle);
        const Json::Value offered = Query(config, item.name)[item.parent];
        const ItemDescriptor& follower = *configdevice::FindItemDescriptor(item.choicesFollower);
        std::set<std::string> lists;
        for (int i = 0; i < offered["Size"].asInt(); ++i) {
            Call call;
            (item.stream == ItemStream::Main ? call.mainMode : call.extraMode) =
                offered[std::to_string(i)]["value"].asString();
            Json::Value choices = Query(config, follower.name, call)[follower.parent];
            choices.removeMember("Select");
            lists.insert(testsupport::Compact(choices));
        }
        if (lists.size() < 2)
            mismatches.push_back(std::string(follower.name) + " offers the same choices under each of the " +
                                 std::to_string(offered["Size"].asInt()) + " values of " + item.name);
    }
    EXPECT_TRUE(mismatches.empty()) << Joined(mismatches);
}

}  // namespace
