// What the session's commands produce, as plain data: the printers show it
// as tables or JSON (ResultJson.h), the runner judges a commit by it.
#ifndef KXCONFIG_RESULTS_H
#define KXCONFIG_RESULTS_H

#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "session/ItemTable.h"

namespace kxconfig {

// Items with their item objects, in the order read.
using ItemList = std::vector<std::pair<const ItemInfo*, Json::Value>>;

// An item that the library's writer of another item changed with it (the
// I-frame interval follows the frame rate).
struct FollowedChange {
    const ItemInfo* info;
    Json::Value before;         // its value before the set
    Json::Value after;          // its value now
    bool replacesEdit = false;  // it had been set earlier in the session
};

struct SetResult {
    const ItemInfo* info;
    Json::Value before;                     // value before the set
    Json::Value after;                      // value the session now holds
    Json::Value item;                       // the item object handed to SetConfig
    std::vector<FollowedChange> followers;  // the other items that the set changed
    bool changed = true;                    // false: the session held the value already (it is still an edit)
};

struct DiffEntry {
    const ItemInfo* info;
    Json::Value device;   // the device's current value
    Json::Value session;  // the value the session would commit
};

// What the edits of one channel change.
struct ChannelDiff {
    int channel;
    std::vector<DiffEntry> entries;
};

// ChangedByOther: the device holds another value than the one sent, and
// items that the commit did not touch changed too: another client wrote.
enum class Verdict { Applied, Adapted, NotApplied, ChangedByOther };

struct VerifyEntry {
    const ItemInfo* info;
    Json::Value sent;    // the value the session committed
    Json::Value before;  // the device's value before the commit
    Json::Value device;  // the device's value read back after the commit
    Verdict verdict;
};

// A channel's commit; a commit command gives one for each edited channel.
struct CommitResult {
    bool sentAnything = false;  // false: no edits, nothing was sent
    int channel = 0;
    bool accepted = false;
    int errorCode = 0;                // the device's error code when refused (0: none given)
    std::vector<VerifyEntry> verify;  // empty when not verified
};

// capture: the profile written and the channels in it.
struct CaptureResult {
    std::string path;
    std::string model;
    std::vector<int> channels;
};

// info: what the device is.
struct InfoResult {
    struct Channel {
        int channel;
        int mainFormats;   // format entries of the main stream
        int extraFormats;  // format entries of the extra stream
    };
    std::string model;
    std::vector<Channel> channels;      // ascending
    std::vector<std::string> services;  // the device's protocol services, where the connection knows them
};

// "applied", "adapted" or "not applied".
const char* VerdictName(Verdict verdict);

}  // namespace kxconfig

#endif
