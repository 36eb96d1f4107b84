// Call sequences: the input is read as a short sequence of calls (six at
// most, so that each run stays cheap and the fuzzer tries many) on the
// built-in camera, its choice bytes taken from the end. The first choice
// picks the camera: whole when it is 1 modulo 4, otherwise its compact form
// (BuiltInDevice.h), on which the calls cost far less. Item queries and
// writes of every table row, on channels and format indexes inside and
// outside the device's (negative, past the end, extreme),
// with item objects taken from earlier answers and members replaced; commits
// over valid and invalid handles; failing SDK calls, unsupported capability
// requests, replies replaced by malformed documents; and the exported class
// itself: names outside the tables, commits, hand-over by assignment.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BuiltInDevice.h"
#include "ArgChoices.h"
#include "ConfigDevice.h"
#include "DocumentVariants.h"
#include "FakeSdk.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "device/ItemDispatch.h"
#include "ItemHarness.h"
#include "ItemObjects.h"

using namespace fuzzsupport;

namespace {

const int kMaxCalls = 6;
const long kHandles[] = {kLoginID, kLoginID, kOtherLoginID, 0, -1, 12345};
const SdkMethod kMethods[] = {SdkMethod::GetConfig, SdkMethod::GetCaps, SdkMethod::SetConfig, SdkMethod::MethodSupport};

ItemArgs PickArgs(CFuzzInput& in, const ItemAnswers& answers) {
    ItemArgs args = PickArgs(in);
    // Mostly the mode the device reported, as a caller would pass it.
    if (in.Byte() % 2) args.mainMode = EncodeModeOf(answers, "EncodeMode", "H.264");
    if (in.Byte() % 2) args.extraMode = EncodeModeOf(answers, "Sub1EncodeMode", "H.264");
    return args;
}

Json::Value PickValue(CFuzzInput& in) {
    switch (in.Byte() % 18) {
        case 0: return Json::Value(static_cast<int>(in.Word()));
        case 1: return -1;
        case 2: return 0;
        case 3: return INT_MAX;
        case 4: return INT_MIN;
        case 5: return Json::Value(static_cast<Json::Int64>(1) << 40);
        case 6: return Json::Value(static_cast<Json::UInt64>(ULLONG_MAX));
        case 7: return 12.5;
        case 8: return 1e300;
        case 9: return -0.5;
        case 10: return in.Text();
        case 11: return std::string(12000, 'x');  // more than a cache buffer holds
        case 12: return true;
        case 13: return false;
        case 14: return Json::Value();
        case 15: return Json::Value(Json::arrayValue);
        case 16: {
            Json::Value choice;
            choice["key"] = static_cast<int>(static_cast<std::int8_t>(in.Byte()));
            choice["value"] = in.Text();
            return choice;
        }
        default: return Json::Value(Json::objectValue);
    }
}

void CollectNodes(Json::Value& value, std::vector<Json::Value*>& nodes) {
    nodes.push_back(&value);
    if (value.isObject()) {
        for (const std::string& name : value.getMemberNames()) CollectNodes(value[name], nodes);
    } else if (value.isArray()) {
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) CollectNodes(value[i], nodes);
    }
}

// Replaces or adds a few members anywhere in the item object.
void Mutate(Json::Value& item, CFuzzInput& in) {
    for (int n = in.Byte() % 4; n > 0; --n) {
        std::vector<Json::Value*> nodes;
        CollectNodes(item, nodes);
        Json::Value& node = *nodes[in.Byte() % nodes.size()];
        if (node.isObject() && in.Byte() % 3 == 0)
            node[in.Text()] = PickValue(in);
        else
            node = PickValue(in);
    }
}

std::string PickName(CFuzzInput& in) {
    const std::size_t q = in.Byte() % configdevice::g_queryItemCount;
    const std::size_t s = in.Byte() % configdevice::g_setItemCount;
    switch (in.Byte() % 6) {
        case 0: return configdevice::g_queryItems[q].name;
        case 1: return configdevice::g_setItems[s].name;
        case 2: {
            std::string name = configdevice::g_queryItems[q].name;
            name[0] = static_cast<char>(name[0] | 0x20);
            return name;
        }
        case 3: return std::string(configdevice::g_setItems[s].name) + " ";
        case 4: return std::string(configdevice::g_queryItems[q].name).substr(0, in.Byte() % 8);
        default: return in.Text();
    }
}

// The two objects of the exported class and whether each holds a worker.
struct Facades {
    std::unique_ptr<CKXConfigDevice> object[2];
    bool hasWorker[2] = {false, false};

    void Renew(int i, long loginID) {
        object[i].reset(new CKXConfigDevice(loginID));
        hasWorker[i] = true;
    }
};

void FacadeCall(CFuzzInput& in, Facades& facades, ItemAnswers& answers) {
    const int i = in.Byte() % 2;
    CKXConfigDevice& object = *facades.object[i];
    const bool has = facades.hasWorker[i];
    switch (in.Byte() % 6) {
        case 0: {
            const ItemArgs args = PickArgs(in, answers);
            const std::string name = PickName(in);
            Json::Value item = in.Byte() % 2 ? ItemFor(answers, name) : Json::Value("caller's value");
            const Json::Value before = item;
            const bool result = object.QueryConfig(args.channel, args.mainFormat, args.mainMode, args.videoStandard,
                                                   static_cast<int>(in.Word()), args.extraFormat, args.extraMode,
                                                   static_cast<int>(in.Word()), name, item);
            FUZZ_CHECK(result == has, "QueryConfig(\"" + name + "\") returned " + (result ? "true" : "false"));
            if (!has || QueryRowOf(name) == kNoRow)
                FUZZ_CHECK(item == before, "QueryConfig(\"" + name + "\") changed an item it does not serve");
            else
                answers[name] = item;
            break;
        }
        case 1: {
            const ItemArgs args = PickArgs(in, answers);
            const std::string name = PickName(in);
            Json::Value item = ItemFor(answers, name);
            Mutate(item, in);
            const Json::Value before = item;
            const bool result = object.SetConfig(args.channel, args.mainFormat, args.videoStandard, args.extraFormat,
                                                 args.allFormats, name, item);
            FUZZ_CHECK(result == has, "SetConfig(\"" + name + "\") returned " + (result ? "true" : "false"));
            FUZZ_CHECK(item == before, "SetConfig(\"" + name + "\") changed the caller's item object");
            break;
        }
        case 2:
            if (!object.CommitConfig()) break;
            FUZZ_CHECK(has, "CommitConfig succeeded without a worker");
            break;
        case 3:
            if (!object.CommitConfigByLoginID(in.Pick(kHandles))) break;
            FUZZ_CHECK(has, "CommitConfigByLoginID succeeded without a worker");
            break;
        case 4: {
            // Hands the source's worker over (or, from itself, keeps it).
            const int source = in.Byte() % 2;
            *facades.object[i] = *facades.object[source];
            if (source != i) {
                facades.hasWorker[i] = facades.hasWorker[source];
                facades.hasWorker[source] = false;
            }
            break;
        }
        default: facades.Renew(i, in.Pick(kHandles)); break;
    }
}

void RunCalls(CFuzzInput& in) {
    CFakeDevice& device = FakeDevice();
    CItemHarness harness;
    Facades facades;
    facades.Renew(0, kLoginID);
    facades.Renew(1, kLoginID);
    ItemAnswers answers;

    for (int calls = 0; calls < kMaxCalls && !in.Empty(); ++calls) {
        switch (in.Byte() % 12) {
            case 0:
            case 1: {
                const std::size_t row = in.Byte() % configdevice::g_queryItemCount;
                const ItemArgs args = PickArgs(in, answers);
                Json::Value item = in.Byte() % 4 ? Json::Value() : ItemFor(answers, "");
                harness.Query(row, args, item);
                answers[configdevice::g_queryItems[row].name] = item;
                break;
            }
            case 2:
            case 3: {
                const std::size_t row = in.Byte() % configdevice::g_setItemCount;
                const ItemArgs args = PickArgs(in, answers);
                Json::Value item = ItemFor(answers, configdevice::g_setItems[row].name);
                if (in.Byte() % 2) ChooseLastOffered(item);
                Mutate(item, in);
                harness.Set(row, args, item);
                break;
            }
            case 4:
                if (in.Byte() % 2)
                    harness.Commit();
                else
                    harness.CommitByLoginID(in.Pick(kHandles));
                break;
            case 5: device.FailNext(in.Pick(kMethods), 1 + in.Byte() % 3); break;
            case 6: device.SetCapsSupported(in.Byte() % 4 != 0); break;
            case 7: {
                const int channel = in.Byte() % 2;
                const std::vector<std::string>& variants = ConfigReplyVariants(channel);
                device.SetConfigReply(channel, variants[in.Byte() % variants.size()]);
                break;
            }
            case 8: {
                const int channel = in.Byte() % 2;
                const std::vector<std::string>& variants = CapsReplyVariants(channel);
                device.SetCapsReply(channel, variants[in.Byte() % variants.size()]);
                break;
            }
            case 9: device.SetFillOversized(in.Byte() % 2 != 0); break;
            default: FacadeCall(in, facades, answers); break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFuzzInput in(data, size);
    UseBuiltInDevice(in.Byte() % 4 == 1 ? Camera::Whole : Camera::Compact);
    RunCalls(in);
    // Nothing of this run stays behind (see ItemObjectsFuzzer.cpp).
    FakeDevice().Reset();
    return 0;
}
