#include "session/Session.h"

#include <algorithm>

#include "DeviceNetSdk.h"

#include "core/Errors.h"
#include "session/ItemValues.h"
#include "session/RunPolicy.h"
#include "core/SdkFailure.h"
#include "session/ValueInput.h"

namespace kxconfig {

namespace {

// The readers that take the encode-mode texts (the resolutions').
bool NeedsModes(const ItemInfo& info) {
    return (info.queryArgs & (configdevice::kArgMainEncodeMode | configdevice::kArgExtraEncodeMode)) != 0;
}

// For an item, or for the whole channel when `item` is "". The cause in
// parentheses is the SDK's, when a call failed, else the usual ones.
DeviceError NoAnswer(const std::string& item, int channel, int sdkError) {
    const std::string where = (item.empty() ? "" : "for " + item + " ") + "on channel " + std::to_string(channel);
    const std::string cause = sdkError != 0 ? SdkErrorText(sdkError) : "device unreachable, or no such channel";
    return DeviceError("no answer from the device " + where + " (" + cause + ")", sdkError,
                       "reading " + (item.empty() ? "" : item + " ") + "on channel " + std::to_string(channel));
}

// The name of the choice that a choice item object selects, looking the key
// up among the offered entries when the object gives the key alone.
std::string ChosenName(const ItemInfo& info, const Json::Value& item, const Json::Value& current) {
    std::string name = SelectedName(item, info.parent);
    if (!name.empty()) return name;
    const Json::Value& key = PathOf(item, {info.parent, "Select", "key"});
    for (const Json::Value& entry : ChoiceEntries(current[info.parent])) {
        if (entry["key"] == key) return entry["value"].asString();
    }
    return "";
}

// A value that the device kept as it was is not applied, unless it is the
// limit nearest to a sent value beyond that limit: then the device adapted
// the value to a limit that it already held.
Verdict VerdictOn(const ItemInfo& info, const Json::Value& sent, const Json::Value& beforeItem,
                  const Json::Value& device) {
    if (SameValue(device, sent)) return Verdict::Applied;
    if (!SameValue(device, CurrentValue(info, beforeItem))) return Verdict::Adapted;
    if (info.kind == ValueKind::Number && sent.isIntegral() && device.isIntegral()) {
        const NumberRange range = RangeOf(info, beforeItem);
        const long long value = sent.asLargestInt();
        const long long held = device.asLargestInt();
        if (range.hasMax && ((value > range.max && held == range.max) || (value < range.min && held == range.min))) {
            return Verdict::Adapted;
        }
    }
    return Verdict::NotApplied;
}

// Whether reading `items` needs the extra stream's encode mode.
bool NeedsExtraMode(const std::vector<const ItemInfo*>& items) {
    return std::any_of(items.begin(), items.end(),
                       [](const ItemInfo* info) { return NeedsModes(*info) && info->stream == Stream::Extra; });
}

}  // namespace

// The resolutions offered depend on the encode mode; a refused resolution
// names the mode its choices belong to.
template <typename Make>
Json::Value Session::ForModes(const ItemInfo& info, Make make) {
    try {
        return make();
    } catch (const UsageError& error) {
        if (!NeedsModes(info)) throw;
        const EncodeModes modes = Modes();
        const std::string& mode = info.stream == Stream::Main ? modes.main : modes.extra;
        throw UsageError(std::string(error.what()) + " (the choices of encode mode " + mode + ")");
    }
}

Session::Session(long loginHandle, const StreamArgs& args)
    : m_login(loginHandle), m_args(args), m_device(loginHandle), m_reader(m_device, m_args) {}

EncodeModes Session::Modes() {
    EncodeModes modes{m_setModes.main, m_setModes.extra};
    if (modes.main.empty()) modes.main = m_args.mainMode;
    if (modes.extra.empty()) modes.extra = m_args.extraMode;
    const ItemInfo& main = ModeItemOf(Stream::Main);
    const ItemInfo& extra = ModeItemOf(Stream::Extra);
    if (modes.main.empty()) modes.main = SelectedName(View(main), main.parent);
    if (modes.extra.empty()) modes.extra = SelectedName(View(extra), extra.parent);
    return modes;
}

Json::Value Session::View(const ItemInfo& info) {
    if (m_reloadDue) {
        // After a commit: the device's own values, not those sent.
        m_reloadDue = false;
        m_reader.ReloadModes(false);
    }
    if (info.refetches || info.kind == ValueKind::Frequency) return ViewOfReloading(info);
    return m_reader.Read(info, NeedsModes(info) ? Modes() : EncodeModes());
}

Json::Value Session::ViewOfReloading(const ItemInfo& info) {
    if (info.kind == ValueKind::Frequency) {
        return FrequencyView(ViewOfReloading(FrequencyItemOf(Stream::Main)),
                             ViewOfReloading(FrequencyItemOf(Stream::Extra)));
    }
    if (!Changed()) {
        // No edits to lose: read the device, and keep the reading for later.
        Json::Value item = m_reader.Query(info.name, EncodeModes());
        m_snapshot[info.name] = item;
        return item;
    }
    auto it = m_snapshot.find(info.name);
    if (it == m_snapshot.end()) it = m_snapshot.emplace(info.name, ReadForSnapshot(info)).first;
    return it->second;
}

// A reloading item first asked for after a change: read through a scratch
// object on the same login, which leaves this session's cache and edits as
// they are, with the session's writes carried onto the reading.
Json::Value Session::ReadForSnapshot(const ItemInfo& info) {
    CKXConfigDevice scratch(m_login);
    ItemReader reader(scratch, m_args);
    Json::Value item = reader.Query(info.name, EncodeModes());
    if (IsEmptyItem(item)) return Json::Value(Json::objectValue);
    m_snapshot[info.name] = item;
    for (const Write& write : m_writes) ApplyToSnapshot(*write.info, write.item);
    return m_snapshot[info.name];
}

// Brings the readings of the snapshot up to the write of `item`; a reading
// not taken yet gets the write when it is (ReadForSnapshot).
void Session::ApplyToSnapshot(const ItemInfo& info, const Json::Value& item) {
    if (info.kind == ValueKind::Frequency) {
        for (const Stream stream : {Stream::Main, Stream::Extra}) {
            const ItemInfo& encode = FrequencyItemOf(stream);
            const Json::Value& value = PathOf(item, {encode.frequencyMember, "Select", "value"});
            const auto reading = m_snapshot.find(encode.name);
            if (!value.isNull() && reading != m_snapshot.end()) {
                reading->second[encode.frequencyMember]["Select"]["value"] = value;
            }
        }
        return;
    }
    const auto reading = m_snapshot.find(info.name);
    if (!info.refetches || reading == m_snapshot.end()) return;
    Json::Value& select = reading->second[info.parent]["Select"];
    select = item[info.parent]["Select"];
    if (!select["value"].isString()) select["value"] = ChosenName(info, item, reading->second);
}

void Session::Forget() {
    m_snapshot.clear();
    m_before.clear();
    m_writes.clear();
    m_setModes = EncodeModes();
    m_edits.clear();
}

// `before` and `now` are the item as the session read it before and after
// the write of `item`.
void Session::CheckTaken(const ItemInfo& info, const Json::Value& before, const Json::Value& item,
                         const Json::Value& now) {
    const Json::Value intended = CurrentValue(info, item);
    const Json::Value held = CurrentValue(info, now);
    if (SameValue(intended, held)) return;
    const Json::Value& key = PathOf(item, {info.parent, "Select", "key"});
    if (info.kind == ValueKind::Choice) {
        // The reader names a stored choice its own way (a size by the name
        // of its row, a key by its choice), so only a choice left as it was
        // while another was asked for shows that the write was dropped.
        if (!SameValue(held, CurrentValue(info, before))) return;
        if (intended.isNull() && key == PathOf(before, {info.parent, "Select", "key"})) return;
    }
    const std::string asked = intended.isNull() ? "key " + DisplayValue(key) : DisplayValue(intended);
    throw DeviceError(std::string("SetConfig did not take ") + info.name + " " + asked + " (the session still holds " +
                      DisplayValue(held) + ")");
}

// A resolution edit made under the old mode must be one that `mode` offers
// too, as a resolution set after the mode change must.
void Session::CheckSizeUnderMode(const ItemInfo& modeInfo, const std::string& mode) {
    const ItemInfo* size = ChoicesFollowerOf(modeInfo);
    if (size == nullptr || mode.empty() || !IsEdited(*size)) return;
    EncodeModes modes = Modes();
    (size->stream == Stream::Main ? modes.main : modes.extra) = mode;
    const Json::Value item = m_reader.Read(*size, modes);
    const std::string held = SelectedName(item, size->parent);
    for (const Json::Value& entry : ChoiceEntries(item[size->parent])) {
        if (entry["value"].asString() == held) return;
    }
    throw UsageError(std::string(size->name) + " " + held + ", set earlier, is not among the choices of encode mode " +
                     mode + ": " + ChoiceNames(item[size->parent]) + " (set " + size->name +
                     " again, or --force keeps it)");
}

bool Session::IsEdited(const ItemInfo& info) const {
    return std::find(m_edits.begin(), m_edits.end(), info.name) != m_edits.end();
}

bool Session::WouldReload(const ItemInfo& info) const { return info.refetches && Changed(); }

Json::Value Session::Get(const ItemInfo& info, bool force) {
    if (WouldReload(info)) {
        if (!force) {
            throw UsageError(std::string(info.name) + " reloads channel " + std::to_string(m_args.channel) +
                             " from the device and would drop this session's uncommitted edits (" + EditNames() +
                             "); commit first, or use --force to reload and drop them");
        }
        Forget();
    }
    const SdkFailureWatch watch;
    Json::Value item = View(info);
    if (IsEmptyItem(item)) throw NoAnswer(info.name, m_args.channel, watch.Code());
    return item;
}

ItemList Session::Dump() {
    ItemList items;
    bool answered = false;
    const SdkFailureWatch watch;
    for (const ItemInfo& info : g_items) {
        if (!CanQuery(info)) continue;
        Json::Value item = View(info);
        if (info.kind != ValueKind::Ability && !IsEmptyItem(item)) answered = true;
        items.emplace_back(&info, item);
    }
    if (!answered) throw NoAnswer("", m_args.channel, watch.Code());
    return items;
}

// The name of the offered choice whose size `text` is, in the run's video
// standard, or `text` as it is. The library names a stored size by its row
// of the resolution table: a write of the size through a scratch object on
// the same login, which is never committed, gives that name.
std::string Session::NamedSize(const ItemInfo& info, const Json::Value& current, const std::string& text) {
    const std::string size = TrimBlanks(text);
    if (!info.sizeText || !IsSizeText(size)) return text;
    const std::vector<Json::Value> choices = ChoiceEntries(current[info.parent]);
    for (const Json::Value& entry : choices) {
        if (entry["value"].asString() == size) return text;
    }
    CKXConfigDevice scratch(m_login);
    ItemReader reader(scratch, m_args);
    const EncodeModes modes = Modes();
    reader.Read(info, modes);  // a channel that was never read takes no write
    Json::Value item(Json::objectValue);
    item[info.parent]["Select"]["key"] = -1;
    item[info.parent]["Select"]["value"] = size;
    scratch.SetConfig(m_args.channel, m_args.mainFormat, m_args.videoStandard, m_args.extraFormat, 0, info.name, item);
    const std::string name = SelectedName(reader.Read(info, modes), info.parent);
    for (const Json::Value& entry : choices) {
        if (!name.empty() && entry["value"].asString() == name) return name;
    }
    return text;
}

SetResult Session::Set(const ItemInfo& info, const std::string& given, bool force) {
    const SdkFailureWatch watch;
    const Json::Value current = View(info);
    if (IsEmptyItem(current)) throw NoAnswer(info.name, m_args.channel, watch.Code());
    // Limits that the device failed to give are no licence for any value.
    if (!force && info.maxMember != nullptr && !RangeOf(info, current).hasMax && watch.Code() != 0) {
        throw DeviceError(std::string("the device's limits of ") + info.name + " could not be read (" +
                          SdkErrorText(watch.Code()) + "); --force sets it without them");
    }
    const std::string text = NamedSize(info, current, given);
    const Json::Value item = ForModes(info, [&] { return MakeItemObject(info, current, text, force); });
    if (!force && ChoicesFollowerOf(info) != nullptr) CheckSizeUnderMode(info, ChosenName(info, item, current));
    if (!IsEdited(info)) m_before.emplace(info.name, current);
    std::vector<FollowedChange> followers;
    std::vector<Json::Value> followerItems;
    for (const ItemInfo* follower : FollowersOf(info)) {
        followerItems.push_back(View(*follower));
        followers.push_back(FollowedChange{follower, CurrentValue(*follower, followerItems.back()), Json::Value(),
                                           IsEdited(*follower)});
    }
    try {
        m_device.SetConfig(m_args.channel, m_args.mainFormat, m_args.videoStandard, m_args.extraFormat,
                           m_args.allFormats, info.name, item);
    } catch (const Json::Exception& error) {
        // Only a forced object of the wrong shape gets here.
        throw UsageError(std::string("the value of ") + info.name + " does not fit its item object: " + error.what());
    }
    if (!IsEdited(info)) m_edits.push_back(info.name);
    m_writes.push_back(Write{&info, item});
    ApplyToSnapshot(info, item);
    if (ChoicesFollowerOf(info) != nullptr)
        (info.stream == Stream::Main ? m_setModes.main : m_setModes.extra) = ChosenName(info, item, current);
    const Json::Value now = View(info);
    if (!info.refetches && info.kind != ValueKind::Frequency) CheckTaken(info, current, item, now);
    // A value that the session held already stays an edit: it was asked
    // for, so later checks (a new encode mode's resolutions) hold it to it.
    SetResult result{&info, CurrentValue(info, current), CurrentValue(info, now), item, {}, !(now == current)};
    for (std::size_t i = 0; i < followers.size(); ++i) {
        FollowedChange& followed = followers[i];
        followed.after = CurrentValue(*followed.info, View(*followed.info));
        if (SameValue(followed.before, followed.after)) continue;
        // The commit sends the follower's new value: it is an edit, and
        // the commit checks it.
        if (!IsEdited(*followed.info)) {
            m_edits.push_back(followed.info->name);
            m_before.emplace(followed.info->name, followerItems[i]);
        }
        result.followers.push_back(followed);
    }
    return result;
}

std::vector<DiffEntry> Session::Diff() {
    std::vector<DiffEntry> diff;
    // In the order of the item table, as a dump shows them.
    for (const ItemInfo& info : g_items) {
        if (!IsEdited(info)) continue;
        const Json::Value old = CurrentValue(info, m_before.at(info.name));
        const Json::Value now = CurrentValue(info, View(info));
        if (!SameValue(old, now)) diff.push_back(DiffEntry{&info, old, now});
    }
    return diff;
}

// The channel as the device holds it now, with this session's writes
// carried onto it: the reload drops the cached edits, and the same writes
// made again change only the items this session set. Throws DeviceError,
// the edits kept, when the channel cannot be read or (unless `force`) the
// device changed an item that this session set since it read it.
std::vector<Json::Value> Session::ReadAgain(const std::vector<const ItemInfo*>& items,
                                            const std::vector<Json::Value>& sent, bool force) {
    const SdkFailureWatch watch;
    const EncodeModes modes = m_reader.ReloadModes(NeedsExtraMode(items));
    std::vector<Json::Value> now;
    for (const ItemInfo* info : items) now.push_back(m_reader.Read(*info, modes));
    for (const Write& write : m_writes) {
        m_device.SetConfig(m_args.channel, m_args.mainFormat, m_args.videoStandard, m_args.extraFormat,
                           m_args.allFormats, write.info->name, write.item);
    }
    const std::string channel = std::to_string(m_args.channel);
    std::string changed;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (IsEmptyItem(now[i])) {
            const int code = watch.Code();
            throw DeviceError("cannot read channel " + channel + " again before its commit (" +
                                  (code != 0 ? SdkErrorText(code) : "no answer") + "); nothing was sent",
                              code, "reading channel " + channel + " again before its commit (nothing was sent)");
        }
        const Json::Value read = CurrentValue(*items[i], m_before.at(items[i]->name));
        const Json::Value held = CurrentValue(*items[i], now[i]);
        // A device that holds what this session sends already (a commit
        // whose answer was lost) changed nothing that this session set.
        if (SameValue(read, held) || SameValue(sent[i], held)) continue;
        changed += (changed.empty() ? "" : "; ") + std::string(items[i]->name) + " (" + DisplayValue(read) +
                   " when this run read it, now " + DisplayValue(held) + ")";
    }
    if (!changed.empty() && !force) {
        throw DeviceError("the device's channel " + channel + " changed since this run read it: " + changed +
                          "; nothing was sent (--force sends this run's edits over it)");
    }
    return now;
}

// The library sends on this thread, and the SDK keeps the last error per
// thread: it is the refused request's. A commit that fails before sending
// anything (a cached text that does not parse) has no code.
bool Session::CommitOnce(int& errorCode) {
    const SdkFailureWatch watch;
    const bool accepted = m_device.CommitConfig();
    errorCode = accepted ? 0 : watch.Code();
    return accepted;
}

CommitResult Session::Commit(bool verify, bool force) {
    CommitResult result;
    result.channel = m_args.channel;
    if (m_edits.empty()) return result;
    const std::vector<const ItemInfo*> items = EditedItems();
    std::vector<Json::Value> sent;
    for (const ItemInfo* info : items) sent.push_back(CurrentValue(*info, View(*info)));
    // The items as the device holds them just before the commit.
    std::vector<Json::Value> before = ReadAgain(items, sent, force);
    result.sentAnything = true;
    result.accepted = CommitOnce(result.errorCode);
    if (!result.accepted && result.errorCode == SDK_ERR_CONFLICT) {
        // The device counts its writes and another client wrote between
        // the reading and the commit: read again and try once more.
        before = ReadAgain(items, sent, force);
        result.accepted = CommitOnce(result.errorCode);
    }
    if (!result.accepted) {
        // Whether the device took the edits is unknown: what it holds now
        // says, read without this session's cache, which keeps the edits.
        if (verify && RunPolicy::Unconfirmed(result.errorCode)) {
            const std::vector<Json::Value> after = ReadWithoutCache(items);
            for (std::size_t i = 0; i < items.size(); ++i) {
                const Json::Value now = CurrentValue(*items[i], after[i]);
                if (IsEmptyItem(after[i])) continue;
                result.verify.push_back(VerifyEntry{items[i], sent[i], CurrentValue(*items[i], before[i]), now,
                                                    VerdictOn(*items[i], sent[i], before[i], now)});
            }
        }
        return result;
    }
    // The device holds the edits now: read back without this session's
    // cache, which holds what was sent, and reload it before its next read.
    Forget();
    if (verify) {
        const std::vector<Json::Value> after = ReadWithoutCache(items);
        bool taken = true;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Json::Value now = CurrentValue(*items[i], after[i]);
            const Verdict verdict = VerdictOn(*items[i], sent[i], before[i], now);
            taken = taken && verdict == Verdict::Applied;
            result.verify.push_back(VerifyEntry{items[i], sent[i], CurrentValue(*items[i], before[i]), now, verdict});
        }
        if (!taken && OthersWrote(items)) {
            for (VerifyEntry& entry : result.verify) {
                if (entry.verdict != Verdict::Applied) entry.verdict = Verdict::ChangedByOther;
            }
        }
    }
    m_reloadDue = true;
    return result;
}

std::vector<Json::Value> Session::ReadWithoutCache(const std::vector<const ItemInfo*>& items) const {
    CKXConfigDevice scratch(m_login);
    ItemReader reader(scratch, m_args);
    const EncodeModes modes = reader.ReloadModes(NeedsExtraMode(items));
    std::vector<Json::Value> read;
    for (const ItemInfo* info : items) read.push_back(reader.Read(*info, modes));
    return read;
}

// Whether an item that this session did not set differs between what it
// sent (its cache) and what the device holds: then another client wrote
// since the commit. Costs a reading of the channel: only for a commit whose
// read-back differs.
bool Session::OthersWrote(const std::vector<const ItemInfo*>& committed) {
    // Items read from the cache alone: a reloading item, or one that needs
    // the encode modes, would reload it.
    std::vector<const ItemInfo*> others;
    for (const ItemInfo& info : g_items) {
        const bool cached = CanQuery(info) && info.kind != ValueKind::Ability && info.kind != ValueKind::Frequency &&
                            !info.refetches && !NeedsModes(info);
        if (cached && std::find(committed.begin(), committed.end(), &info) == committed.end()) others.push_back(&info);
    }
    const std::vector<Json::Value> device = ReadWithoutCache(others);
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (IsEmptyItem(device[i])) continue;
        if (!SameValue(CurrentValue(*others[i], View(*others[i])), CurrentValue(*others[i], device[i]))) return true;
    }
    return false;
}

std::vector<const ItemInfo*> Session::EditedItems() const {
    std::vector<const ItemInfo*> items;
    for (const std::string& name : m_edits) items.push_back(FindItem(name));
    return items;
}

std::string Session::EditNames() const {
    std::string names;
    for (const std::string& name : m_edits) names += (names.empty() ? "" : ", ") + name;
    return names;
}

}  // namespace kxconfig
