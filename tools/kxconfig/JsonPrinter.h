// The results as JSON documents (ResultJson.h), one per command that reads
// something, for programs.
#ifndef KXCONFIG_JSONPRINTER_H
#define KXCONFIG_JSONPRINTER_H

#include <json/json.h>

#include "Printer.h"

namespace kxconfig {

class JsonPrinter : public Printer {
public:
    JsonPrinter(std::ostream& out, std::ostream& err) : Printer(out, err) {}

    void ItemNames() override;
    // get: each item object as its own document.
    void Items(const ItemList& items) override;
    // dump: one object keyed by item name.
    void Dump(const ItemList& items) override;
    // Prints nothing: a set shows in the following get, dump or diff.
    void Set(const SetResult& result) override;
    void Diff(const std::vector<DiffEntry>& diff, int channel, bool dryRun) override;
    void Commit(const CommitResult& result) override;

private:
    void Write(const Json::Value& document);
};

}  // namespace kxconfig

#endif
