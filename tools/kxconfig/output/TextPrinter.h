// The results as aligned tables and lines, for people.
#ifndef KXCONFIG_TEXTPRINTER_H
#define KXCONFIG_TEXTPRINTER_H

#include "output/Printer.h"

namespace kxconfig {

class TextPrinter : public Printer {
public:
    TextPrinter(std::ostream& out, std::ostream& err) : Printer(out, err) {}

    void ItemNames() override;
    // "model: NAME", then a table of the channels and their format entries.
    void Info(const InfoResult& info) override;
    // Prints nothing: the lines after it name their channel where it matters.
    void Channel(int channel) override;
    // get and dump alike: one table of values with their choices or limits.
    void Items(const ItemList& items) override;
    void Dump(const ItemList& items) override;
    void Set(const SetResult& result) override;
    void Diff(const std::vector<ChannelDiff>& diffs, bool dryRun) override;
    void Commit(const std::vector<CommitResult>& results) override;
    // Prints nothing: the notice on the error stream says it.
    void Captured(const CaptureResult& result) override;
    // Prints nothing: the error goes to the error stream alone.
    // Nothing: the fleet prints its own tables.
    void Fleet(const char* work, const Json::Value& result) override;
    void Discovered(const Json::Value& result) override;
    void End(const std::string& error, int status) override;

private:
    void Table(const ItemList& items);
    void ChannelDiffText(const ChannelDiff& diff, bool dryRun);
    void CommitText(const CommitResult& result);
};

}  // namespace kxconfig

#endif
