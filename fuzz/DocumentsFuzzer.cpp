// Device documents: the input's front is the device's configuration reply
// and, after a line "---", its capability reply, both for channel 0. Its
// last bytes choose one to three calls on them: a reader of the QueryConfig
// table, or a writer of the SetConfig table that gets back what the reader
// of its name answers (as is, or with the last offered choice of each list),
// each under chosen format indexes, video standard, all-formats flag and
// encode modes; then, if chosen, the channel is committed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ArgChoices.h"
#include "FakeSdk.h"
#include "FuzzInput.h"
#include "device/ItemDispatch.h"
#include "ItemHarness.h"
#include "ItemObjects.h"

using namespace fuzzsupport;

namespace {

const char kSeparator[] = "\n---\n";

// The writer of `row` on what the reader of its name answers; a writer
// without one (AudioSF) gets the answer of the reader `other`, from which it
// reads its own members.
void Write(CItemHarness& harness, std::size_t row, std::size_t other, const ItemArgs& args, bool lastOffered) {
    const std::string name = configdevice::g_setItems[row].name;
    ItemAnswers answers;
    std::size_t reader = QueryRowOf(name);
    if (reader == kNoRow) reader = other;
    harness.Query(reader, args, answers[configdevice::g_queryItems[reader].name]);
    Json::Value item = ItemFor(answers, name);
    if (lastOffered) ChooseLastOffered(item);
    harness.Set(row, args, item);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFuzzInput in(data, size);
    const int calls = 1 + static_cast<int>(in.Below(3));
    struct Call {
        std::uint8_t kind;
        std::size_t row;
        std::size_t other;
        ItemArgs args;
    };
    Call chosen[3];
    for (int i = 0; i < calls; ++i) {
        Call& call = chosen[i];
        call.kind = in.Byte();
        call.row = call.kind & 1 ? in.Below(configdevice::g_setItemCount) : in.Below(configdevice::g_queryItemCount);
        call.other = in.Below(configdevice::g_queryItemCount);
        call.args = PickArgs(in);
        call.args.channel = 0;  // the only channel of the device
    }
    const bool commit = in.Byte() % 2 != 0;

    const std::string input = in.Rest();
    const std::size_t split = input.find(kSeparator);
    CFakeDevice& device = FakeDevice();
    device.Reset();
    device.SetConfigReply(0, input.substr(0, split));
    device.SetCapsReply(0, split == std::string::npos ? std::string() : input.substr(split + sizeof kSeparator - 1));
    {
        CItemHarness harness;
        for (int i = 0; i < calls; ++i) {
            const Call& call = chosen[i];
            if (call.kind & 1) {
                Write(harness, call.row, call.other, call.args, call.kind & 2);
            } else {
                Json::Value item;
                harness.Query(call.row, call.args, item);
            }
        }
        if (commit) harness.Commit();
    }
    // Nothing of this run stays behind (see ItemObjectsFuzzer.cpp).
    device.Reset();
    return 0;
}
