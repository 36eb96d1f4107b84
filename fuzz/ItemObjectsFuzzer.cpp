// Item objects: on the built-in camera (mostly its compact form, see
// BuiltInDevice.h), one writer of the SetConfig table
// gets the input's item object. The input's front is the object in JSON (or,
// when it does not parse, one text); its last bytes choose the writer, its
// arguments (channels and format indexes inside and outside the device's),
// which channels are cached first, and whether the channel is committed and
// one reader then answers from the edited cache and the channel is committed
// again. The committed tables must hold exactly the device's format entries.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "ArgChoices.h"
#include "BuiltInDevice.h"
#include "FakeSdk.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "device/ItemDispatch.h"
#include "ItemHarness.h"

using namespace fuzzsupport;

namespace {

bool ParseItem(const std::string& text, Json::Value& item) {
    static const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &item, nullptr);
    } catch (const std::exception&) {
        return false;
    }
}

void CheckCommittedTables(Camera camera) {
    for (const SentTable& sent : FakeDevice().Commits()) {
        for (const ChannelDocuments& device : CameraDocuments(camera)) {
            if (device.channel != sent.channel) continue;
            for (const char* stream : {"MainFormat", "ExtraFormat"}) {
                FUZZ_CHECK(sent.table.isObject() && sent.table[stream].isArray() &&
                               sent.table[stream].size() == device.table[stream].size(),
                           std::string("committed ") + stream + " differs in size: " + CompactJson(sent.table));
            }
        }
    }
}

void CommitAndCheck(CItemHarness& harness, Camera camera) {
    FUZZ_CHECK(harness.Commit(), "the built-in camera refused a commit");
    CheckCommittedTables(camera);
}

enum Steps : std::uint8_t {
    kPrimeMain = 1,   // channel 0 is cached before the write
    kPrimeOther = 2,  // channel 1 is cached before the write
    kCommit = 4,      // the write is committed
    kQueryAfter = 8,  // then one reader answers and the channel is committed again
    // These two bits as 01: the whole camera, otherwise its compact form,
    // so that most runs are cheap and a quarter of mutated ones reach the
    // later format entries.
    kCameraBits = 0x30,
    kWholeCamera = 0x10,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFuzzInput in(data, size);
    const std::size_t row = in.Below(configdevice::g_setItemCount);
    const std::uint8_t steps = in.Byte();
    const std::size_t queryRow = in.Below(configdevice::g_queryItemCount);
    const ItemArgs args = PickArgs(in);
    Json::Value item;
    const std::string text = in.Rest();
    if (!ParseItem(text, item)) item = Json::Value(text);

    const Camera camera = (steps & kCameraBits) == kWholeCamera ? Camera::Whole : Camera::Compact;
    UseBuiltInDevice(camera);
    {
        CItemHarness harness;
        if (steps & kPrimeMain) harness.Prime(0);
        if (steps & kPrimeOther) harness.Prime(1);
        harness.Set(row, args, item);
        if (steps & (kCommit | kQueryAfter)) CommitAndCheck(harness, camera);
        if (steps & kQueryAfter) {
            Json::Value answer;
            harness.Query(queryRow, args, answer);
            CommitAndCheck(harness, camera);
        }
    }
    // Nothing of this run stays behind, so that libFuzzer's leak check,
    // which runs after an input that allocated more than it freed, stays idle.
    FakeDevice().Reset();
    return 0;
}
