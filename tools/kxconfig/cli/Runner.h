// Runs the commands of one kxconfig run, in order: on one session for each
// channel that the run works on ("channel N" moves to another), all on one
// login.
#ifndef KXCONFIG_RUNNER_H
#define KXCONFIG_RUNNER_H

#include <map>
#include <memory>
#include <vector>

#include "commands/CommandFeed.h"
#include "core/Errors.h"
#include "session/DeviceConnection.h"
#include "cli/Options.h"
#include "output/Printer.h"
#include "session/Session.h"

namespace kxconfig {

class Runner {
public:
    // Logs into `connection` for the sessions of the run; the first works
    // on the channel of the options (without --channel: the device's
    // first). No session is made until a command reads or writes items.
    Runner(const RunOptions& options, DeviceConnection& connection, Printer& printer);

    // Stops at the first command that fails, with its UsageError or
    // DeviceError; the message names the script line it came from.
    void Run(const CommandFeed& commands);

    // Names the edits that no commit sent, or "" when there are none; with
    // their channels when several channels hold some.
    std::string Uncommitted() const;

private:
    // The session of the current channel, made on its first use. Throws
    // UsageError for a format index that the channel does not have.
    Session& CurrentSession();
    void Execute(const Command& command);
    void NoticeFirstChannel(int missing, int first);
    bool MovedToFirstChannel(const DeviceError& error);
    // Runs `step`; an SDK failure in it that the connection can name is
    // thrown again in the connection's words.
    template <typename Step>
    void InConnectionWords(Step step);
    void Set(const std::string& name, const std::string& value);
    void Commit();
    void Capture(const std::string& path);
    // Makes `channel` the current one (its session is made by Ready).
    void UseChannel(int channel);
    // The sessions that hold edits, by channel number.
    std::vector<Session*> Edited() const;
    std::vector<ChannelDiff> Diffs();

    const RunOptions& m_options;
    DeviceConnection& m_connection;
    Printer& m_printer;
    long m_login;
    std::map<int, std::unique_ptr<Session>> m_sessions;  // each made by the first command that needs it
    int m_channel;                                       // the channel that the commands work on now
    bool m_channelNamed;                                 // --channel or "channel N" chose it, or a session settled it
    bool m_channelTrusted = false;                       // the session's channel was taken on trust, not read
    const char* m_channelOption = "--channel";           // what named the channel, for messages
};

}  // namespace kxconfig

#endif
