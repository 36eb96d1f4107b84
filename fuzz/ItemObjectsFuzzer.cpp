// Item objects: on the built-in camera, the input, parsed as JSON (or taken
// as one text when it does not parse), is handed to every writer of the
// SetConfig table under several format indexes and flags, inside and outside
// the format arrays. Both channels are committed, every reader answers from
// the edited cache, and they are committed again; the committed tables must
// hold exactly the device's format entries.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "BuiltInDevice.h"
#include "FakeSdk.h"
#include "FuzzCheck.h"
#include "device/ItemDispatch.h"
#include "ItemHarness.h"

using namespace fuzzsupport;

namespace {

bool ParseItem(const std::string& text, Json::Value& item) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    try {
        return reader->parse(text.data(), text.data() + text.size(), &item, nullptr);
    } catch (const std::exception&) {
        return false;
    }
}

ItemArgs Args(int channel, int mainFormat, int extraFormat, int videoStandard, int allFormats) {
    ItemArgs args;
    args.channel = channel;
    args.mainFormat = mainFormat;
    args.extraFormat = extraFormat;
    args.videoStandard = videoStandard;
    args.allFormats = allFormats;
    return args;
}

void CheckCommittedTables() {
    for (const SentTable& sent : FakeDevice().Commits()) {
        for (const ChannelDocuments& device : BuiltInDocuments()) {
            if (device.channel != sent.channel) continue;
            for (const char* stream : {"MainFormat", "ExtraFormat"}) {
                FUZZ_CHECK(sent.table.isObject() && sent.table[stream].isArray() &&
                               sent.table[stream].size() == device.table[stream].size(),
                           std::string("committed ") + stream + " differs in size: " + CompactJson(sent.table));
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::size_t>& queryRows = QueryRowsRefetchingLast();
    const std::string input(reinterpret_cast<const char*>(data), size);
    Json::Value item;
    if (!ParseItem(input, item)) item = Json::Value(input);

    UseBuiltInDevice();
    CItemHarness harness;
    harness.Prime(0);
    harness.Prime(1);
    const ItemArgs passes[] = {
        Args(0, 0, 0, 0, 0),
        Args(0, 0, 0, 1, 1),
        Args(1, 2, 2, 0, 1),
        Args(0, 3, -1, 0, 1),
    };
    for (const ItemArgs& args : passes)
        for (std::size_t row = 0; row < configdevice::g_setItemCount; ++row) harness.Set(row, args, item);
    FUZZ_CHECK(harness.Commit(), "the built-in camera refused a commit");
    CheckCommittedTables();
    for (std::size_t row : queryRows) {
        Json::Value answer;
        harness.Query(row, passes[0], answer);
    }
    FUZZ_CHECK(harness.Commit(), "the built-in camera refused a commit");
    CheckCommittedTables();
    return 0;
}
