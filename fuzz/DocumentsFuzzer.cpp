// Device documents: the input is the device's configuration reply and, after
// a line "---", its capability reply. Every reader of both streams answers
// from them, every writer gets the readers' answers back (and once more with
// the last offered choice of each list), then the channel is committed. Two
// passes use different format indexes, video standards and all-formats flags.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FakeSdk.h"
#include "device/ItemDispatch.h"
#include "ItemHarness.h"
#include "ItemObjects.h"

using namespace fuzzsupport;

namespace {

const char kSeparator[] = "\n---\n";

void RunPass(CItemHarness& harness, ItemArgs args) {
    ItemAnswers answers;
    for (std::size_t row = 0; row < configdevice::g_queryItemCount; ++row) {
        args.mainMode = EncodeModeOf(answers, "EncodeMode", "H.264");
        args.extraMode = EncodeModeOf(answers, "Sub1EncodeMode", "H.264");
        Json::Value item;
        harness.Query(row, args, item);
        answers[configdevice::g_queryItems[row].name] = item;
    }
    for (std::size_t row = 0; row < configdevice::g_setItemCount; ++row) {
        Json::Value item = ItemFor(answers, configdevice::g_setItems[row].name);
        harness.Set(row, args, item);
        if (ChooseLastOffered(item)) harness.Set(row, args, item);
    }
    harness.Commit();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find(kSeparator);
    CFakeDevice& device = FakeDevice();
    device.Reset();
    device.SetConfigReply(0, input.substr(0, split));
    device.SetCapsReply(0, split == std::string::npos ? std::string() : input.substr(split + sizeof kSeparator - 1));

    CItemHarness harness;
    ItemArgs first;
    first.allFormats = 1;
    RunPass(harness, first);
    ItemArgs second;
    second.mainFormat = 1;
    second.extraFormat = 1;
    second.videoStandard = 1;
    RunPass(harness, second);
    return 0;
}
