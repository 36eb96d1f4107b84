// The results as one JSON document a run, for programs:
//   {"results": [{"command": "get", ...}, {"command": "set", ...}, ...],
//    "error": {"message", "status"}}
// with one result for each command, in order, each naming its command, and
// "error" only when the run failed. The document is written as the run
// goes, so that a long run keeps no results in memory, and is closed by End.
#ifndef KXCONFIG_JSONPRINTER_H
#define KXCONFIG_JSONPRINTER_H

#include <json/json.h>

#include "output/Printer.h"

namespace kxconfig {

class JsonPrinter : public Printer {
public:
    JsonPrinter(std::ostream& out, std::ostream& err) : Printer(out, err) {}

    // items: {"items": [{"name", "direction", "stream"}, ...]}.
    void ItemNames() override;
    // info: InfoJson.
    void Info(const InfoResult& info) override;
    // channel: {"channel"}.
    void Channel(int channel) override;
    // get: {"channel", "items": {name: item object, ...}}.
    void Items(const ItemList& items) override;
    // dump: the same, for every queryable item.
    void Dump(const ItemList& items) override;
    // set: {"channel", "item", "before", "after", "object"}.
    void Set(const SetResult& result) override;
    // diff, commit --dry-run: DiffJson.
    void Diff(const std::vector<ChannelDiff>& diffs, bool dryRun) override;
    // commit: CommitJson.
    void Commit(const std::vector<CommitResult>& results) override;
    // capture: CaptureJson.
    void Captured(const CaptureResult& result) override;
    // fleet: the result as it is, with its "command".
    void Fleet(const char* work, const Json::Value& result) override;
    void Discovered(const Json::Value& result) override;
    // Closes the document, with "error" when `error` is not empty. A run
    // that ends before any result still prints a whole document.
    void End(const std::string& error, int status) override;

protected:
    // Adds `result`, with "command" set to `command`, to the results.
    void Result(const char* command, Json::Value result);

private:
    void Open();
    bool m_open = false;
    bool m_empty = true;
};

}  // namespace kxconfig

#endif
