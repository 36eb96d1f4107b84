// The results as aligned tables and lines, for people.
#ifndef KXCONFIG_TEXTPRINTER_H
#define KXCONFIG_TEXTPRINTER_H

#include "Printer.h"

namespace kxconfig {

class TextPrinter : public Printer {
public:
    TextPrinter(std::ostream& out, std::ostream& err) : Printer(out, err) {}

    void ItemNames() override;
    // get and dump alike: one table of values with their choices or limits.
    void Items(const ItemList& items) override;
    void Dump(const ItemList& items) override;
    void Set(const SetResult& result) override;
    void Diff(const std::vector<DiffEntry>& diff, int channel, bool dryRun) override;
    void Commit(const CommitResult& result) override;

private:
    void Table(const ItemList& items);
};

}  // namespace kxconfig

#endif
