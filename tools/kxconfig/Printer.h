// What each command shows: the results of the session's commands on the
// output stream (tables in TextPrinter, JSON in JsonPrinter), and notices
// for the person running the tool on the error stream.
#ifndef KXCONFIG_PRINTER_H
#define KXCONFIG_PRINTER_H

#include <ostream>
#include <string>
#include <vector>

#include "Results.h"

namespace kxconfig {

class Printer {
public:
    virtual ~Printer() = default;
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // items: every item of the tool, its direction and stream.
    virtual void ItemNames() = 0;
    // get: the items read.
    virtual void Items(const ItemList& items) = 0;
    // dump: every queryable item.
    virtual void Dump(const ItemList& items) = 0;
    // set: the change the session now holds.
    virtual void Set(const SetResult& result) = 0;
    // diff, and a dry-run commit: what a commit would change.
    virtual void Diff(const std::vector<DiffEntry>& diff, int channel, bool dryRun) = 0;
    // commit: what the device answered and, when verified, what it kept.
    virtual void Commit(const CommitResult& result) = 0;

    // "kxconfig: TEXT" on the error stream, after what the output stream
    // has been given so far, whatever the output mode.
    void Notice(const std::string& text);

protected:
    Printer(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    std::ostream& m_out;

private:
    std::ostream& m_err;
};

}  // namespace kxconfig

#endif
