// What each command prints on standard output: JSON documents, or tables
// for people.
#ifndef KXCONFIG_PRINTER_H
#define KXCONFIG_PRINTER_H

#include <ostream>
#include <utility>
#include <vector>

#include <json/json.h>

#include "ItemTable.h"
#include "Session.h"

namespace kxconfig {

using ItemList = std::vector<std::pair<const ItemInfo*, Json::Value>>;

class Printer {
public:
    Printer(bool json, std::ostream& out) : m_json(json), m_out(out) {}

    void ItemNames();
    // get: each item object as its own JSON document.
    void Items(const ItemList& items);
    // dump: one JSON object keyed by item name.
    void Dump(const ItemList& items);
    void Set(const SetResult& result);  // tables only
    void Diff(const std::vector<DiffEntry>& diff, int channel, bool dryRun);
    void Commit(const CommitResult& result);

private:
    void Write(const Json::Value& document);
    void Table(const ItemList& items);

    bool m_json;
    std::ostream& m_out;
};

const char* VerdictName(Verdict verdict);

}  // namespace kxconfig

#endif
