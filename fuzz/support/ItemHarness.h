// Runs the item operations of the QueryConfig and SetConfig tables on a
// worker of its own and checks, after every call, what the call did to the
// channel configuration cache:
// - every cached text parses, or is exactly what the device delivered;
// - a reader leaves every entry as it was, except that the queried channel
//   may now hold the device's latest text;
// - a writer changes at most the entry of its channel, never inserts one,
//   leaves it byte for byte unchanged when it refuses, stores a text that
//   parses and ends within the buffer, and lets no format array grow;
// - a commit sends the cached tables in ascending channel order, stops at a
//   text it cannot send, reports true only when every channel was accepted,
//   and leaves the cache unchanged.
#ifndef FUZZ_SUPPORT_ITEMHARNESS_H
#define FUZZ_SUPPORT_ITEMHARNESS_H

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <json/json.h>

#include "worker/EncodeConfigConvert.h"
#include "FakeSdk.h"

namespace fuzzsupport {

// Arguments of one item call, as QueryConfig and SetConfig receive them.
struct ItemArgs {
    int channel = 0;
    int mainFormat = 0;
    int extraFormat = 0;
    int videoStandard = 0;
    int allFormats = 0;
    std::string mainMode = "H.264";
    std::string extraMode = "H.264";
};

constexpr std::size_t kNoRow = static_cast<std::size_t>(-1);
std::size_t QueryRowOf(const std::string& name);
std::size_t SetRowOf(const std::string& name);

// Every row of g_queryItems, those whose readers fetch the channel anew
// last, so that the others read what writers stored before them.
const std::vector<std::size_t>& QueryRowsRefetchingLast();

// The parse the library applies to a cached text; false also when the
// parser gives up with an exception.
bool ConfigTextParses(const std::string& buffer, Json::Value& doc);

class CItemHarness {
public:
    explicit CItemHarness(long loginID = kLoginID);

    // The reader of g_queryItems[row]; its result.
    bool Query(std::size_t row, const ItemArgs& args, Json::Value& item);
    // The writer of g_setItems[row] on a copy of `item`; its result.
    bool Set(std::size_t row, const ItemArgs& args, const Json::Value& item);
    // Fetches a channel into the cache as a first query would.
    void Prime(int channel);
    bool Commit();
    bool CommitByLoginID(long loginID);

    CEncodeConfigConvert& Worker() { return m_worker; }

private:
    using Snapshot = std::map<int, std::string>;  // channel -> the whole buffer

    // A checked text's parse: the document, and whether it parsed. Shared,
    // because the parses of the device's own texts are kept for every run.
    struct ParsedText {
        bool parses = false;
        Json::Value doc;
    };
    using ParsedPtr = std::shared_ptr<const ParsedText>;

    static ParsedPtr Parse(const std::string& text);
    // The parse of a text the device delivered, made once per process.
    static ParsedPtr DeviceTextParse(const std::string& text);

    Snapshot Take();
    void CheckTexts(const Snapshot& cache);
    // The parse of the channel's cached `text`, made once per text.
    const ParsedText& Parsed(int channel, const std::string& text);
    void CheckCommit(const Snapshot& cache, long loginID, bool result);

    CEncodeConfigConvert m_worker;
    std::set<int> m_channels;         // every channel a call has named
    Snapshot m_checked;               // the last text of each channel that CheckTexts passed
    std::map<int, ParsedPtr> m_docs;  // their parses, made when first needed
};

}  // namespace fuzzsupport

#endif
