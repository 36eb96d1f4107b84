// One configuration session on one login: a single CKXConfigDevice on which
// edits accumulate until commit, with the knowledge needed not to lose them.
//
// Three queries ("EncodeMode", "AudioEncode", "Sub1AudioEncode") reload the
// channel from the device and drop its uncommitted edits. The session keeps
// its readings of them, and one first asked for after a change is read
// without the session's cache; from then on it answers them from those
// readings with its own edits applied. Asking the library for them again
// after a change is refused unless forced.
#ifndef KXCONFIG_SESSION_H
#define KXCONFIG_SESSION_H

#include <map>
#include <string>
#include <vector>

#include <json/json.h>

#include "ConfigDevice.h"
#include "session/ItemReader.h"
#include "session/ItemTable.h"
#include "session/Results.h"

namespace kxconfig {

class Session {
public:
    // `loginHandle` is a login of the run's DeviceConnection (or any SDK
    // login) that outlives the session. Sessions on different logins may
    // run on different threads at once.
    Session(long loginHandle, const StreamArgs& args);

    // The item object as the session sees it. A reloading item after a
    // change is refused (UsageError) unless `force`, which reloads it and
    // drops the session's edits.
    Json::Value Get(const ItemInfo& info, bool force);

    // Every queryable item, as the session sees it now (reloading items
    // after a change from the session's own reading).
    ItemList Dump();

    // Queries the item, builds the item object from `text`, checks it
    // against the device's choices and limits (unless `force`) and writes it
    // into the session's cached configuration. A new encode mode must offer
    // the resolution that the session has set for its stream (unless
    // `force`). Throws UsageError naming what was refused. An item that the
    // library's writer changes with this one (GOP with Frame) becomes an
    // edit too, and the result names it. A size ("1280x720") stands for the
    // offered choice of that size.
    SetResult Set(const ItemInfo& info, const std::string& text, bool force);

    // What the edits change against the values that the session read
    // before them.
    std::vector<DiffEntry> Diff();

    // Reads the channel again and carries the edits onto it, sends it,
    // reloads it and, when `verify`, reads every set item back and judges
    // it against the value the device held just before and the one sent.
    // Throws DeviceError, sending nothing and keeping the edits, when the
    // channel cannot be read again or the device changed an item that this
    // session set since it read it (unless `force`). A device that refuses
    // a write made over another client's (SDK_ERR_CONFLICT) gets one more
    // reading and commit. A refused commit carries the
    // SDK's error code of the refused request (0 when none was sent) and
    // keeps the edits.
    CommitResult Commit(bool verify, bool force = false);

    // True when a query of `info` now would drop the session's edits.
    bool WouldReload(const ItemInfo& info) const;

    std::string EditNames() const;
    int Channel() const { return m_args.channel; }

private:
    template <typename Make>
    Json::Value ForModes(const ItemInfo& info, Make make);
    Json::Value View(const ItemInfo& info);
    Json::Value ViewOfReloading(const ItemInfo& info);
    EncodeModes Modes();
    Json::Value ReadForSnapshot(const ItemInfo& info);
    void ApplyToSnapshot(const ItemInfo& info, const Json::Value& item);
    void Forget();
    std::string NamedSize(const ItemInfo& info, const Json::Value& current, const std::string& text);
    void CheckSizeUnderMode(const ItemInfo& modeInfo, const std::string& mode);
    bool IsEdited(const ItemInfo& info) const;
    void CheckTaken(const ItemInfo& info, const Json::Value& before, const Json::Value& item, const Json::Value& now);
    bool CommitOnce(int& errorCode);
    std::vector<Json::Value> ReadAgain(const std::vector<const ItemInfo*>& items, const std::vector<Json::Value>& sent,
                                       bool force);
    bool OthersWrote(const std::vector<const ItemInfo*>& committed);
    std::vector<Json::Value> ReadWithoutCache(const std::vector<const ItemInfo*>& items) const;
    std::vector<const ItemInfo*> EditedItems() const;
    bool Changed() const { return !m_edits.empty(); }

    long m_login;
    StreamArgs m_args;
    CKXConfigDevice m_device;
    ItemReader m_reader;
    std::map<std::string, Json::Value> m_snapshot;  // readings of the reloading items, with the edits
    std::map<std::string, Json::Value> m_before;    // each edited item as read before its first edit
    EncodeModes m_setModes;                         // modes chosen by this session's sets
    std::vector<std::string> m_edits;               // names of the items set, in order
    struct Write {
        const ItemInfo* info;
        Json::Value item;
    };
    bool m_reloadDue = false;     // a commit went: the next read reloads the channel first
    std::vector<Write> m_writes;  // the writes made, in order, to be made again over a new reading
};

}  // namespace kxconfig

#endif
