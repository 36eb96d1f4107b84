/*
 * Turns requests into JSON answers over one shared device session. Handle takes the mutex, Route
 * picks the function for the path, and exceptions thrown anywhere below come back to Handle, which
 * maps them to a status. Reading routes build documents straight from the session; changing routes
 * first pass CheckRevision, and their answers go through Advanced, which moves the revision on.
 * The private functions expect the mutex to be held already and do not take it themselves. Open is
 * the one place that replaces the session.
 */
#include "serve/WebApi.h"

#include <algorithm>
#include <stdexcept>

#include "ConfigDevice.h"
#include "DeviceNetSdk.h"
#include "serve/ItemLabels.h"
#include "session/ItemValues.h"
#include "session/RunPolicy.h"
#include "session/ValueInput.h"
#include "common/JsonText.h"

namespace kxconfig {

namespace {

// These words are the "kind" of a row in the JSON, so they are part of the API and not just
// display text. The switch has no default, which lets the compiler warn when a new ValueKind lacks
// a case; the empty text after it satisfies the paths the switch does not return from.
const char* KindName(ValueKind kind) {
    switch (kind) {
        case ValueKind::Choice: return "choice";
        case ValueKind::Number: return "number";
        case ValueKind::Control: return "control";
        case ValueKind::Flag: return "flag";
        case ValueKind::Ability: return "ability";
        case ValueKind::Frequency: return "frequency";
    }
    return "";
}

Json::Value Strings(std::initializer_list<const char*> texts) {
    Json::Value list(Json::arrayValue);
    for (const char* text : texts) list.append(text);
    return list;
}

// What the page needs to show an item and to offer only what the device
// reported: its value, its choices or limits; and its label, unit and
// group, and the frame size of each resolution offered, for people who do
// not know the item names.
Json::Value Row(const ItemInfo& info, const Json::Value& item, bool readBeforeEdits, int videoStandard) {
    Json::Value row;
    row["name"] = info.name;
    row["kind"] = KindName(info.kind);
    row["stream"] = StreamName(info.stream);
    const ItemLabel label = LabelOf(info.name, StreamName(info.stream));
    row["group"] = label.group;
    row["label"] = label.label;
    row["unit"] = label.unit;
    row["settable"] = CanSet(info);
    const Json::Value value = CurrentValue(info, item);
    row["value"] = value;
    row["display"] = DisplayValue(value);
    row["limits"] = LimitsText(info, item);
    row["readBeforeEdits"] = readBeforeEdits;
    // The choices come from the item's own answer, in the device's order, so the page offers
    // nothing the device did not list. A size is added only where ResolutionSize returns a text,
    // so a choice may well be absent from "sizes".
    if (info.kind == ValueKind::Choice) {
        row["choices"] = Json::Value(Json::arrayValue);
        for (const Json::Value& entry : ChoiceEntries(PathOf(item, {info.parent})))
            row["choices"].append(entry["value"]);
        if (info.sizeText) {
            row["sizes"] = Json::Value(Json::objectValue);
            for (const Json::Value& choice : row["choices"]) {
                const std::string size = ResolutionSize(choice.asString(), videoStandard);
                if (!size.empty()) row["sizes"][choice.asString()] = size;
            }
        }
    }
    if (info.kind == ValueKind::Control) row["choices"] = Strings({"CBR", "VBR"});
    // Texts, not JSON booleans: the page can send the chosen one back as it stands, since
    // ValueText passes a text through unchanged.
    if (info.kind == ValueKind::Flag) row["choices"] = Strings({"true", "false"});
    if (info.kind == ValueKind::Number || info.kind == ValueKind::Frequency) {
        const NumberRange range = RangeOf(info, item);
        row["min"] = static_cast<Json::Int64>(range.min);
        // "max" is left out when the range has no upper limit, so a reader must take a missing
        // "max" as unlimited and not as 0.
        if (range.hasMax) row["max"] = static_cast<Json::Int64>(range.max);
    }
    return row;
}

// A change asked from a page that has not seen the session as it is now.
class StaleView : public std::runtime_error {
public:
    // Has a type of its own so that Handle can answer 409, which tells a page to load again, apart
    // from the 400 of a malformed request.
    StaleView() : std::runtime_error("another page changed this since you loaded it") {}
};

Json::Value Refusal(const std::string& message) {
    Json::Value body;
    body["error"] = message;
    return body;
}

// The value of a set request as `kxconfig set` takes it: a text as it is,
// a number or boolean as written, an object as its JSON text.
std::string ValueText(const Json::Value& value) {
    if (value.isString()) return value.asString();
    // A const lookup of a missing member yields null in JsonCpp, so a request without "value" ends
    // here too.
    if (value.isNull() || value.isArray()) throw UsageError("the request needs \"value\": the new value of the item");
    return kxcommon::CompactJson(value);
}

// Turns the null of FindItem into a UsageError, so callers can use the reference without a check
// and an unknown name is answered with 400.
const ItemInfo& KnownItem(const std::string& name) {
    const ItemInfo* info = FindItem(name);
    if (info == nullptr) throw UsageError("unknown item \"" + name + "\"");
    return *info;
}

// Paths below /api/ and the one method each takes.
struct RouteInfo {
    const char* path;  // "items/" takes an item name after it
    const char* method;
};
// A path appears once, with its single method. A new POST route also needs its own branch in
// Route, because whatever falls through to the end there is handled as "channel".
const RouteInfo kRoutes[] = {
    {"session", "GET"}, {"items", "GET"},   {"items/", "GET"},  {"diff", "GET"},
    {"set", "POST"},    {"commit", "POST"}, {"reload", "POST"}, {"channel", "POST"},
};

const RouteInfo* FindRoute(const std::string& path) {
    for (const RouteInfo& route : kRoutes) {
        const std::string name = route.path;
        // A name ending in "/" matches as a prefix and needs at least one more character; the
        // others must match whole. So "items/BitRate" finds "items/", "items" finds "items", and
        // "items/" alone finds nothing and becomes a 404.
        if (name.back() == '/' ? path.size() > name.size() && path.compare(0, name.size(), name) == 0 : path == name) {
            return &route;
        }
    }
    return nullptr;
}

}  // namespace

// Opens the session at once, so a device that cannot be logged into or read makes the constructor
// throw and no API object without a session exists.
WebApi::WebApi(DeviceConnection& connection, const StreamArgs& args) : m_connection(connection), m_args(args) {
    Open(args.channel);
}

WebApi::~WebApi() = default;

// Takes no lock: SessionJson calls it while Handle holds the mutex, and locking a std::mutex again
// in the same thread is undefined.
std::string WebApi::DeviceName() const { return m_connection.Name(); }

// Locks for itself, so it is for callers outside Handle; a call from within a route would lock the
// mutex twice.
std::string WebApi::Uncommitted() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_session->EditNames();
}

// The new session reads the whole channel before it replaces the old one:
// a device that does not answer leaves the session, and its edits, as the
// pages show them.
void WebApi::Open(int channel) {
    StreamArgs args = m_args;
    args.channel = channel;
    auto session = std::make_unique<Session>(m_connection.Login(), args);
    session->Dump();
    m_session = std::move(session);
    // Stored only after the read succeeded, so that a failed change of channel does not make a
    // later reload open the channel that failed.
    m_args = args;
}

ApiReply WebApi::Handle(const std::string& method, const std::string& path, const std::string& body) {
    // Held for the whole request, device traffic included: a slow device makes the other pages'
    // requests wait, but none sees a session half changed.
    std::lock_guard<std::mutex> lock(m_mutex);
    try {
        return Route(method, path, body);
    } catch (const StaleView& error) {
        // This handler has to stand before the one for std::exception, which would also match a
        // StaleView and report it as a device failure with 502.
        return ApiReply{409, Refusal(error.what())};
    } catch (const UsageError& error) {
        return ApiReply{400, Refusal(error.what())};
    } catch (const DeviceError& error) {
        return ApiReply{502, Refusal(RunPolicy(m_connection).Explained(error))};
    } catch (const std::exception& error) {
        // Catches what the other handlers do not, such as the exception JsonCpp throws when a
        // value has another type than the one asked for.
        return ApiReply{502, Refusal(std::string("the device's answer could not be used: ") + error.what())};
    }
}

ApiReply WebApi::Route(const std::string& method, const std::string& path, const std::string& body) {
    const RouteInfo* route = FindRoute(path);
    if (route == nullptr) return ApiReply{404, Refusal("no such request: /api/" + path)};
    // The path is looked up first, so an unknown path gives 404 whatever the method, and a known
    // one with the wrong method gives 405. The match is exact: HEAD on a GET route is refused as
    // well.
    if (method != route->method) {
        return ApiReply{405, Refusal(method + " is not accepted on /api/" + path + "; it takes " + route->method)};
    }
    const std::string name = route->path;
    if (name == "session") return ApiReply{200, SessionJson()};
    if (name == "items") return ApiReply{200, ItemsJson()};
    if (name == "items/") return ApiReply{200, ItemJson(path.substr(name.size()))};
    if (name == "diff") return ApiReply{200, DiffJson()};
    // The GET routes have returned by now, so their bodies are never parsed. An empty body counts
    // as an empty object, which lets commit and reload be posted without one.
    const Json::Value request =
        body.empty() ? Json::Value(Json::objectValue) : ParseJsonObject(body, "the request body");
    // Has to come before the branches below, since each of them may change the session or the
    // device.
    CheckRevision(request);
    if (name == "reload") {
        Open(m_args.channel);
        return ApiReply{200, Advanced(SessionJson())};
    }
    // Not wrapped in Advanced like its neighbours: CommitJson moves the revision itself, and only
    // when something was sent.
    if (name == "commit") return ApiReply{200, CommitJson()};
    if (name == "set") return ApiReply{200, Advanced(SetJson(request))};
    return ApiReply{200, Advanced(ChannelJson(request))};
}

// A change that names the revision its page shows goes on only while that
// is the session's: another page's set, commit, reload or channel since
// then would otherwise be committed, or dropped, unseen.
void WebApi::CheckRevision(const Json::Value& request) const {
    // The revision is optional; a request that names none is carried out against whatever the
    // session holds now.
    if (!request.isMember("revision")) return;
    const Json::Value& revision = request["revision"];
    if (!revision.isUInt64()) throw UsageError("\"revision\" is the number the page read with the items");
    // For example, two pages read revision 4 and one sets an item, making it 5. The other page's
    // commit still names 4 and is refused with 409 until that page has read the items again.
    if (revision.asUInt64() != m_revision) throw StaleView();
}

// Called with the finished document as its argument, so a change that throws never gets here and
// leaves the revision alone. It overwrites a "revision" already in the document: SessionJson
// writes 4, and the answer to the reload carries 5.
Json::Value WebApi::Advanced(Json::Value document) {
    ++m_revision;
    document["revision"] = static_cast<Json::UInt64>(m_revision);
    return document;
}

// The names of the items set, in the order the session took them.
Json::Value WebApi::EditsJson() const {
    Json::Value edits(Json::arrayValue);
    const std::string names = m_session->EditNames();
    std::size_t start = 0;
    while (!names.empty()) {
        const std::size_t comma = names.find(", ", start);
        // With "BitRate, EncodeMode" the first comma is at 7, giving "BitRate" and a start of 9.
        // No comma follows, so the length is huge and substr cuts it at the end of the text,
        // giving "EncodeMode".
        edits.append(names.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 2;
    }
    return edits;
}

// The channels the device has, probed from 0 as a capture does: missing
// ones before the first found are skipped, the first missing one after it
// ends the probe. Each probe reads through its own object, so the
// session's edits stay untouched.
const std::vector<int>& WebApi::Channels() {
    // The probe costs a device query per channel, so its result is kept for the life of the API,
    // across reloads and channel changes.
    if (!m_channels.empty()) return m_channels;
    const long login = m_connection.Login();
    for (int channel = 0; channel < 64; ++channel) {
        StreamArgs args = m_args;
        args.channel = channel;
        CKXConfigDevice probe(login);
        ItemReader reader(probe, args);
        // An empty EncodeMode answer marks a channel as missing. If 0 is missing, 1 and 2 answer
        // and 3 is missing, the list is 1, 2 and channels from 4 on are not tried.
        if (IsEmptyItem(reader.Query("EncodeMode", EncodeModes()))) {
            if (m_channels.empty()) continue;
            break;
        }
        m_channels.push_back(channel);
    }
    // When no channel answered the probe, the one the session is on is still offered, so the list
    // is never empty.
    if (m_channels.empty()) m_channels.push_back(m_args.channel);
    return m_channels;
}

Json::Value WebApi::SessionJson() {
    Json::Value document;
    document["device"] = DeviceName();
    document["channel"] = m_session->Channel();
    document["channels"] = Json::Value(Json::arrayValue);
    for (int channel : Channels()) document["channels"].append(channel);
    document["edits"] = EditsJson();
    document["revision"] = static_cast<Json::UInt64>(m_revision);
    return document;
}

Json::Value WebApi::ItemsJson() {
    const bool edited = !m_session->EditNames().empty();
    Json::Value document;
    document["channel"] = m_session->Channel();
    document["edits"] = EditsJson();
    document["revision"] = static_cast<Json::UInt64>(m_revision);
    document["items"] = Json::Value(Json::arrayValue);
    for (const auto& entry : m_session->Dump()) {
        // A reloading item is marked only while edits wait, because without edits the values read
        // and the session's agree.
        document["items"].append(
            Row(*entry.first, entry.second, edited && entry.first->refetches, m_args.videoStandard));
    }
    // The set-only items show what they write, as the session reads it.
    for (const ItemInfo& info : g_items) {
        if (!CanQuery(info))
            document["items"].append(Row(info, m_session->Get(info, false), edited, m_args.videoStandard));
    }
    return document;
}

Json::Value WebApi::ItemJson(const std::string& name) {
    const ItemInfo& info = KnownItem(name);
    const bool edited = !m_session->EditNames().empty();
    Json::Value document;
    document["item"] =
        Row(info, m_session->Get(info, false), edited && (info.refetches || !CanQuery(info)), m_args.videoStandard);
    return document;
}

Json::Value WebApi::DiffJson() {
    Json::Value document;
    document["channel"] = m_session->Channel();
    document["revision"] = static_cast<Json::UInt64>(m_revision);
    document["changes"] = Json::Value(Json::arrayValue);
    // Compares without sending anything, so the revision is reported as it is and not moved on.
    for (const DiffEntry& entry : m_session->Diff()) {
        Json::Value change;
        change["item"] = entry.info->name;
        change["old"] = DisplayValue(entry.device);
        change["new"] = DisplayValue(entry.session);
        document["changes"].append(change);
    }
    return document;
}

Json::Value WebApi::SetJson(const Json::Value& request) {
    const Json::Value& item = request["item"];
    // A missing member reads as null, so this one test covers both an absent "item" and one of the
    // wrong type.
    if (!item.isString()) throw UsageError("the request needs \"item\": the name of the item to set");
    const ItemInfo& info = KnownItem(item.asString());
    if (!CanSet(info)) throw UsageError(item.asString() + " cannot be set; it is query-only");
    const Json::Value& force = request.get("force", false);
    if (!force.isBool()) throw UsageError("\"force\" is true or false");
    const SetResult result = m_session->Set(info, ValueText(request["value"]), force.asBool());
    Json::Value document;
    document["item"] = info.name;
    document["before"] = DisplayValue(result.before);
    document["after"] = DisplayValue(result.after);
    return document;
}

Json::Value WebApi::CommitJson() {
    // Lives until the function returns, so it spans the commit, a refusal thrown below and the
    // saving of the state.
    const CommitWindow window(m_connection);
    const CommitResult result = m_session->Commit(true);
    if (result.sentAnything && !result.accepted) {
        // Thrown before Advanced, so a refused commit answers 502, keeps the edits and leaves the
        // revision as the pages know it.
        throw DeviceError(RunPolicy(m_connection).CommitRefusal(result) + "; the edits are kept");
    }
    if (result.sentAnything) m_connection.SaveState();
    Json::Value document;
    document["channel"] = result.channel;
    document["sent"] = result.sentAnything;
    document["accepted"] = result.accepted;
    document["verify"] = Json::Value(Json::arrayValue);
    for (const VerifyEntry& entry : result.verify) {
        Json::Value check;
        check["item"] = entry.info->name;
        check["sent"] = DisplayValue(entry.sent);
        check["device"] = DisplayValue(entry.device);
        check["result"] = VerdictName(entry.verdict);
        document["verify"].append(check);
    }
    // A commit with nothing to send changed nothing, so its answer has no "revision" and other
    // pages stay up to date.
    return result.sentAnything ? Advanced(document) : document;
}

Json::Value WebApi::ChannelJson(const Json::Value& request) {
    const Json::Value& channel = request["channel"];
    if (!channel.isInt()) throw UsageError("the request needs \"channel\": a channel number");
    const std::vector<int>& channels = Channels();
    // Only channels found by the probe are accepted, so a mistyped number is refused with 400
    // before Open replaces anything.
    if (std::find(channels.begin(), channels.end(), channel.asInt()) == channels.end()) {
        throw UsageError("the device has no channel " + std::to_string(channel.asInt()));
    }
    if (channel.asInt() != m_session->Channel() && !m_session->EditNames().empty()) {
        throw UsageError("channel " + std::to_string(m_session->Channel()) + " has edits not committed (" +
                         m_session->EditNames() + "); commit them or reload before changing the channel");
    }
    Open(channel.asInt());
    // Built after Open, so channel and edits are those of the new session.
    return SessionJson();
}

}  // namespace kxconfig
