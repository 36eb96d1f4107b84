// Runs the commands of one kxconfig run, in order: on one session for each
// channel that the run works on ("channel N" moves to another), all on one
// login.
#ifndef KXCONFIG_RUNNER_H
#define KXCONFIG_RUNNER_H

#include <map>
#include <memory>
#include <vector>

#include "CommandList.h"
#include "DeviceConnection.h"
#include "Options.h"
#include "Printer.h"
#include "Session.h"

namespace kxconfig {

class Runner {
public:
    // Logs into `connection` for the sessions of the run; the first works
    // on the channel of the options.
    Runner(const RunOptions& options, DeviceConnection& connection, Printer& printer);

    // Stops at the first command that fails, with its UsageError or
    // DeviceError; the message names the script line it came from.
    void Run(const std::vector<Command>& commands);

    // Names the edits that no commit sent, or "" when there are none; with
    // their channels when several channels hold some.
    std::string Uncommitted() const;

private:
    void Execute(const Command& command);
    // Runs `step`; an SDK failure in it that the connection can name is
    // thrown again in the connection's words.
    template <typename Step>
    void Explained(Step step);
    void Commit();
    void Capture(const std::string& path);
    void UseChannel(int channel);
    // The sessions that hold edits, by channel number.
    std::vector<Session*> Edited() const;
    std::vector<ChannelDiff> Diffs();

    const RunOptions& m_options;
    DeviceConnection& m_connection;
    Printer& m_printer;
    long m_login;
    std::map<int, std::unique_ptr<Session>> m_sessions;
    Session* m_session = nullptr;  // the session of the current channel
};

}  // namespace kxconfig

#endif
