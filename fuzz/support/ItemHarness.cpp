/*
 * Brackets each reader, writer and commit of the worker between two snapshots of its cache and
 * aborts on a difference the operation may not cause. A channel must be in m_channels before a
 * snapshot is taken, because Take looks up just those and compares their number with the worker's
 * own count. FakeDevice's log decides whether a text came from the device and so may fail to
 * parse. m_checked and m_docs belong together: a channel's parse is dropped or replaced whenever
 * its checked text changes, so a document is not used for another text.
 */
#include "ItemHarness.h"

#include <cstring>
#include <exception>
#include <vector>

#include "BuiltInDevice.h"
#include "FuzzCheck.h"
#include "device/ItemDispatch.h"

namespace fuzzsupport {
namespace {

const char* const kStreams[] = {"MainFormat", "ExtraFormat"};

// params.table of a document, or null when it has no such object.
const Json::Value* TableOf(const Json::Value& doc) {
    // Each level is tested before it is indexed, because jsoncpp does not allow a member lookup on
    // an array, text or number. The result points into `doc` and is valid only as long as that
    // lives.
    if (!doc.isObject()) return nullptr;
    const Json::Value& params = doc["params"];
    if (!params.isObject()) return nullptr;
    const Json::Value& table = params["table"];
    return table.isObject() ? &table : nullptr;
}

// A missing or non-array stream counts as 0, so a writer that turns one into a filled array is
// seen as growing it.
Json::ArrayIndex FormatCount(const Json::Value& doc, const char* stream) {
    const Json::Value* table = TableOf(doc);
    if (table == nullptr) return 0;
    const Json::Value& entries = (*table)[stream];
    return entries.isArray() ? entries.size() : 0;
}

// c_str() cuts the text at its first zero byte; a buffer without one ends at std::string's own
// terminator.
std::string Printable(const std::string& buffer) { return std::string(buffer.c_str()).substr(0, 2000); }

bool IsAscii(const std::string& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Equal values, texts and names byte for byte. Integers compare by value:
// parsers differ in whether a large positive integer is signed or
// unsigned, which Json::Value's == tells apart.
bool SameJson(const Json::Value& a, const Json::Value& b) {
    // Booleans are kept out so that true does not equal 1. isIntegral also accepts a real with a
    // whole value, so 25 and 25.0 are equal here.
    if (a.isIntegral() && b.isIntegral() && !a.isBool() && !b.isBool()) {
        // A signed 5 and an unsigned 5 both fit Int64 and compare as 5 == 5. 2^63 does not fit, so
        // it differs from every value that does and is otherwise compared as UInt64.
        if (a.isInt64() != b.isInt64()) return false;
        return a.isInt64() ? a.asInt64() == b.asInt64() : a.asUInt64() == b.asUInt64();
    }
    if (a.type() != b.type()) return false;
    if (a.isArray()) {
        if (a.size() != b.size()) return false;
        for (Json::ArrayIndex i = 0; i < a.size(); ++i)
            if (!SameJson(a[i], b[i])) return false;
        return true;
    }
    if (a.isObject()) {
        // With equal sizes and unique names, finding every member of `a` in `b` proves that `b`
        // has no others.
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const std::string name = it.name();
            // Searched by pointer range, so that a name holding a zero byte is not cut short.
            const Json::Value* other = b.find(name.data(), name.data() + name.size());
            if (other == nullptr || !SameJson(*it, *other)) return false;
        }
        return true;
    }
    return a == b;
}

// What a writer left of the device's own texts: every member name is still
// there, and every text that is not ASCII is kept byte for byte, unless a
// writer put one of its own (ASCII) names in its place.
void CheckTextsKept(const Json::Value& before, const Json::Value& after, const std::string& path) {
    if (before.isString()) {
        const std::string text = before.asString();
        // A non-ASCII text may become \"H.264\", but not another non-ASCII text, as a wrong
        // re-encoding would produce. A text that was ASCII may change freely.
        FUZZ_CHECK(IsAscii(text) || !after.isString() || after.asString() == text || IsAscii(after.asString()),
                   "the text at " + path + " was rewritten");
        return;
    }
    if (before.isArray() && after.isArray()) {
        // Only the indexes both arrays have are compared, since a writer may shorten an array.
        for (Json::ArrayIndex i = 0; i < before.size() && i < after.size(); ++i)
            CheckTextsKept(before[i], after[i], path + "[" + std::to_string(i) + "]");
        return;
    }
    // A container replaced by another type passes here, and so do members that only `after` has.
    if (!before.isObject() || !after.isObject()) return;
    for (auto it = before.begin(); it != before.end(); ++it) {
        const std::string name = it.name();
        const Json::Value* kept = after.find(name.data(), name.data() + name.size());
        FUZZ_CHECK(kept != nullptr, "the member " + path + "." + name + " is gone or renamed");
        CheckTextsKept(*it, *kept, path + "." + name);
    }
}

}  // namespace

// Gives kNoRow for an unknown name. Callers must test for it, because Query indexes the table
// without a range check.
std::size_t QueryRowOf(const std::string& name) {
    for (std::size_t i = 0; i < configdevice::g_queryItemCount; ++i)
        if (name == configdevice::g_queryItems[i].name) return i;
    return kNoRow;
}

// The same search over the writers' table; its rows are for Set and do not match those of
// g_queryItems.
std::size_t SetRowOf(const std::string& name) {
    for (std::size_t i = 0; i < configdevice::g_setItemCount; ++i)
        if (name == configdevice::g_setItems[i].name) return i;
    return kNoRow;
}

// Worked out once per process by trying every reader. The trials reset the shared device, so its
// state is saved first and put back afterwards, which lets a run call this midway.
const std::vector<std::size_t>& QueryRowsRefetchingLast() {
    static const std::vector<std::size_t> rows = [] {
        // Each reader runs on a cached text while the device holds another:
        // a reader that fetches anew leaves the device's text in the cache.
        const CFakeDevice saved = FakeDevice();
        std::vector<std::size_t> cached;
        std::vector<std::size_t> refetching;
        for (std::size_t row = 0; row < configdevice::g_queryItemCount; ++row) {
            CFakeDevice& device = FakeDevice();
            device.Reset();
            device.SetConfigReply(0, "{\"params\":{\"table\":{}}}");
            CEncodeConfigConvert worker(kLoginID);
            worker.LookUpOrFetch(0);
            device.SetConfigReply(0, "{\"params\":{\"table\":{\"MainFormat\":[]}}}");
            Json::Value item;
            std::string strMode = "H.264";
            const configdevice::QueryCall call{0, 0, strMode, 0, 0, strMode, item};
            configdevice::g_queryItems[row].call(worker, call);
            // The log is a set of distinct buffers: the first fetch makes it 1, and a fetch of the
            // second text makes it 2. This works only because the two scripted texts differ.
            const bool refetched = FakeDevice().DeliveredConfigs(0).size() > 1;
            (refetched ? refetching : cached).push_back(row);
        }
        FakeDevice() = saved;
        // Both groups keep their table order.
        cached.insert(cached.end(), refetching.begin(), refetching.end());
        return cached;
    }();
    return rows;
}

bool ConfigTextParses(const std::string& buffer, Json::Value& doc) {
    try {
        // No length is passed, so a buffer the device filled without a zero byte relies on the
        // terminator std::string keeps after its data.
        return CEncodeConfigConvert::ParseConfigText(buffer.data(), doc);
    } catch (const std::exception&) {
        return false;
    }
}

CItemHarness::CItemHarness(long loginID) : m_worker(loginID) {}

// Never returns null: a text that does not parse gives an object with `parses` false, so callers
// test that flag.
CItemHarness::ParsedPtr CItemHarness::Parse(const std::string& text) {
    auto parsed = std::make_shared<ParsedText>();
    parsed->parses = ConfigTextParses(text, parsed->doc);
    return parsed;
}

CItemHarness::ParsedPtr CItemHarness::DeviceTextParse(const std::string& text) {
    // The scripted replies are few and the same in every run, so nearly
    // every run finds its device texts here. The number kept is bounded for
    // targets whose replies come from the input: once it is reached, nothing
    // more stays behind after a run, and libFuzzer's leak check stays idle.
    static std::map<std::string, ParsedPtr> kept;
    const std::size_t kMaxKept = 256;
    auto it = kept.find(text);
    if (it != kept.end()) return it->second;
    ParsedPtr parsed = Parse(text);
    if (kept.size() < kMaxKept) kept.emplace(text, parsed);
    return parsed;
}

CItemHarness::Snapshot CItemHarness::Take() {
    Snapshot cache;
    for (int channel : m_channels) {
        const char* buffer = m_worker.LookUp(channel);
        // Copies the full buffer instead of stopping at the first zero byte, so that changes
        // behind the text are noticed as well.
        if (buffer != nullptr) cache[channel] = std::string(buffer, CEncodeConfigConvert::kConfigBufferSize);
    }
    // Each named channel found adds one entry, so a higher count in the worker means an entry for
    // a channel no call has named.
    FUZZ_CHECK(cache.size() == m_worker.CachedChannelCount(), "the cache holds a channel no call named");
    return cache;
}

void CItemHarness::CheckTexts(const Snapshot& cache) {
    for (const auto& entry : cache) {
        std::string& checked = m_checked[entry.first];
        if (checked == entry.second) continue;
        checked = entry.second;
        // The old parse must go with the old text: Parsed trusts a stored document as soon as
        // m_checked matches.
        m_docs.erase(entry.first);
        // The device's own text needs no parse: most runs fetch it once.
        if (FakeDevice().DeliveredConfigs(entry.first).count(entry.second) != 0) continue;
        ParsedPtr parsed = Parse(entry.second);
        FUZZ_CHECK(parsed->parses,
                   "channel " + std::to_string(entry.first) +
                       " holds a text that neither parses nor came from the device: " + Printable(entry.second));
        m_docs[entry.first] = std::move(parsed);
    }
}

// Unlike CheckTexts, this does not abort on a text that fails to parse; the caller decides. The
// reference lasts while the parse is held, so replacing the channel's entry in m_docs can end it.
const CItemHarness::ParsedText& CItemHarness::Parsed(int channel, const std::string& text) {
    std::string& checked = m_checked[channel];
    if (checked != text) {
        checked = text;
        m_docs.erase(channel);
    }
    auto it = m_docs.find(channel);
    if (it != m_docs.end()) return *it->second;
    const bool delivered = FakeDevice().DeliveredConfigs(channel).count(text) != 0;
    ParsedPtr& parsed = m_docs[channel];
    // Only delivered texts go into the process-wide store; texts made by writers would use up its
    // limited places.
    parsed = delivered ? DeviceTextParse(text) : Parse(text);
    return *parsed;
}

// The fetch may fail: the channel then has no entry, and the checks still pass.
void CItemHarness::Prime(int channel) {
    m_channels.insert(channel);
    m_worker.LookUpOrFetch(channel);
    CheckTexts(Take());
}

bool CItemHarness::Query(std::size_t row, const ItemArgs& args, Json::Value& item) {
    m_channels.insert(args.channel);
    const Snapshot before = Take();
    const configdevice::QueryCall call{args.channel,     args.mainFormat, args.mainMode, args.videoStandard,
                                       args.extraFormat, args.extraMode,  item};
    const bool result = configdevice::g_queryItems[row].call(m_worker, call);
    const Snapshot after = Take();
    const std::string name = configdevice::g_queryItems[row].name;

    for (const auto& entry : before) FUZZ_CHECK(after.count(entry.first) != 0, name + " removed a cache entry");
    for (const auto& entry : after) {
        auto old = before.find(entry.first);
        // Entries that are new or changed go on to the two checks below.
        if (old != before.end() && old->second == entry.second) continue;
        // Only a fetch may change the cache, and only for the queried channel.
        FUZZ_CHECK(entry.first == args.channel, name + " changed the entry of another channel");
        // The latest delivery is required, not just any, so putting an older device text back is
        // caught.
        FUZZ_CHECK(entry.second == FakeDevice().LastDeliveredConfig(entry.first),
                   name + " left a text in the cache that is not the device's latest: " + Printable(entry.second));
    }
    CheckTexts(after);
    return result;
}

bool CItemHarness::Set(std::size_t row, const ItemArgs& args, const Json::Value& item) {
    m_channels.insert(args.channel);
    const Snapshot before = Take();
    // The writer gets this copy, so that the comparison after the call can show whether it altered
    // its argument.
    Json::Value copy = item;
    const configdevice::SetCall call{args.channel,     args.mainFormat, args.videoStandard,
                                     args.extraFormat, args.allFormats, copy};
    const bool result = configdevice::g_setItems[row].call(m_worker, call);
    const Snapshot after = Take();
    const std::string name = configdevice::g_setItems[row].name;

    FUZZ_CHECK(copy == item, name + " changed the item object it was given");
    // Equal sizes, together with the lookup of each later entry among the earlier ones, prove that
    // the set of channels is unchanged.
    FUZZ_CHECK(after.size() == before.size(), name + " inserted or removed a cache entry");
    for (const auto& entry : after) {
        auto old = before.find(entry.first);
        FUZZ_CHECK(old != before.end(), name + " inserted a cache entry");
        if (old->second == entry.second) continue;
        FUZZ_CHECK(entry.first == args.channel, name + " changed the entry of another channel");
        // The reverse is allowed: a writer may report true and leave the text as it was.
        FUZZ_CHECK(result, name + " refused the change but rewrote the entry");
        const std::string& text = entry.second;
        // strlen stops at std::string's own terminator at the latest, so a length equal to the
        // size means the buffer holds no zero byte.
        const std::size_t length = std::strlen(text.c_str());
        FUZZ_CHECK(length < text.size(), name + " stored a text without its terminating zero byte");
        // Catches remains of a longer earlier text behind a shorter new one.
        FUZZ_CHECK(text.find_first_not_of('\0', length) == std::string::npos,
                   name + " left bytes after the stored text");
        const ParsedText& oldText = Parsed(entry.first, old->second);
        FUZZ_CHECK(oldText.parses, name + " rewrote a text that does not parse");
        ParsedPtr newText = Parse(text);
        FUZZ_CHECK(newText->parses, name + " stored a text that does not parse: " + Printable(text));
        CheckTextsKept(oldText.doc, newText->doc, name + ": document");
        for (const char* stream : kStreams)
            FUZZ_CHECK(FormatCount(newText->doc, stream) <= FormatCount(oldText.doc, stream),
                       name + " grew " + stream + ": " + Printable(text));
        // Recording the text as checked spares CheckTexts below a second parse of it.
        m_checked[entry.first] = text;
        // Must follow the last use of oldText, which refers to the parse this assignment may free.
        m_docs[entry.first] = std::move(newText);
    }
    CheckTexts(after);
    return result;
}

bool CItemHarness::Commit() {
    const Snapshot before = Take();
    // Emptied so that the log holds only what this commit sends.
    FakeDevice().Commits().clear();
    const bool result = m_worker.Commit();
    CheckCommit(before, m_worker.LoginID(), result);
    return result;
}

bool CItemHarness::CommitByLoginID(long loginID) {
    const Snapshot before = Take();
    FakeDevice().Commits().clear();
    const bool result = m_worker.CommitByLoginID(loginID);
    CheckCommit(before, loginID, result);
    return result;
}

void CItemHarness::CheckCommit(const Snapshot& cache, long loginID, bool result) {
    FUZZ_CHECK(Take() == cache, "a commit changed the cache");
    const std::vector<SentTable>& sent = FakeDevice().Commits();
    // Walk the cache as the commit must: ascending channels, stop at a text
    // without a table to send.
    bool expected = true;
    std::size_t next = 0;
    for (const auto& entry : cache) {
        const ParsedText& text = Parsed(entry.first, entry.second);
        const Json::Value* table = text.parses ? TableOf(text.doc) : nullptr;
        // With channels 0, 1 and 2 and no table in 1, exactly one send and the result false are
        // expected; a send for 2 fails the count below.
        if (table == nullptr) {
            expected = false;
            break;
        }
        FUZZ_CHECK(next < sent.size(), "channel " + std::to_string(entry.first) + " was not sent");
        const SentTable& s = sent[next++];
        FUZZ_CHECK(s.channel == entry.first && s.loginID == loginID,
                   "sent channel " + std::to_string(s.channel) + " instead of " + std::to_string(entry.first));
        FUZZ_CHECK(SameJson(s.table, *table), "the sent table differs from the cached one");
        // A refusal does not end the walk: if 0 is refused and 1 accepted, both must have been
        // sent and the result must be false.
        if (!s.accepted) expected = false;
    }
    FUZZ_CHECK(next == sent.size(), "the commit sent more than the cache holds");
    // An empty cache expects no sends and the result true.
    FUZZ_CHECK(result == expected, std::string("commit reported ") + (result ? "true" : "false"));
}

}  // namespace fuzzsupport
