// What each command shows: the results of the session's commands on the
// output stream (tables in TextPrinter, JSON in JsonPrinter), and notices
// for the person running the tool on the error stream.
#ifndef KXCONFIG_PRINTER_H
#define KXCONFIG_PRINTER_H

#include <ostream>
#include <string>
#include <vector>

#include "session/Results.h"

namespace kxconfig {

class Printer {
public:
    virtual ~Printer() = default;
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // items: every item of the tool, its direction and stream.
    virtual void ItemNames() = 0;
    // info: the device's model, channels and format entries.
    virtual void Info(const InfoResult& info) = 0;
    // channel N: the commands after it work on channel N (UseChannel too).
    virtual void Channel(int channel) = 0;
    // get: the items read.
    virtual void Items(const ItemList& items) = 0;
    // dump: every queryable item.
    virtual void Dump(const ItemList& items) = 0;
    // set: the change the session now holds.
    virtual void Set(const SetResult& result) = 0;
    // diff, and a dry-run commit: what a commit would change, channel by
    // channel.
    virtual void Diff(const std::vector<ChannelDiff>& diffs, bool dryRun) = 0;
    // commit: for each channel sent, what the device answered and, when
    // verified, what it kept; no channel when nothing was edited.
    virtual void Commit(const std::vector<CommitResult>& results) = 0;
    // capture: the profile written (its notice goes to the error stream).
    virtual void Captured(const CaptureResult& result) = 0;
    // A run over an --inventory: its one result, `work` ("audit", "change"
    // or "restore") with the devices' outcomes. The tables of such a run are
    // printed by the fleet itself.
    virtual void Fleet(const char* work, const Json::Value& result) = 0;
    // discover: the devices that answered. Its table is printed by the
    // command itself.
    virtual void Discovered(const Json::Value& result) = 0;
    // The end of the run, once, after every result: `error` is the message
    // that ends a failed run with `status`, or "" after a successful one.
    virtual void End(const std::string& error, int status) = 0;

    // The channel that the results from now on belong to.
    void UseChannel(int channel) { m_channel = channel; }

    // "kxconfig: TEXT" on the error stream, after what the output stream
    // has been given so far, whatever the output mode.
    void Notice(const std::string& text);

protected:
    Printer(std::ostream& out, std::ostream& err) : m_out(out), m_err(err) {}

    std::ostream& m_out;
    int m_channel = 0;

private:
    std::ostream& m_err;
};

}  // namespace kxconfig

#endif
