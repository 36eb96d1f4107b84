// Runs the commands of one kxconfig run, in order, on one session.
#ifndef KXCONFIG_RUNNER_H
#define KXCONFIG_RUNNER_H

#include <memory>

#include "CommandFeed.h"
#include "DeviceConnection.h"
#include "Options.h"
#include "Printer.h"
#include "Session.h"

namespace kxconfig {

class Runner {
public:
    // Logs into `connection` for the session of the run.
    Runner(const RunOptions& options, DeviceConnection& connection, Printer& printer);

    // Stops at the first command that fails, with its UsageError or
    // DeviceError; the message names the script line it came from.
    void Run(const CommandFeed& commands);

    // Names the edits that no commit sent, or "" when there are none.
    std::string Uncommitted() const;

private:
    // The session of the run, made on first use. Throws UsageError for a
    // format index that the channel does not have.
    Session& Ready();
    void Execute(const Command& command);
    // Runs `step`; an SDK failure in it that the connection can name is
    // thrown again in the connection's words.
    template <typename Step>
    void Explained(Step step);
    void Set(const std::string& name, const std::string& value);
    void Commit();
    void Capture(const std::string& path);

    const RunOptions& m_options;
    DeviceConnection& m_connection;
    Printer& m_printer;
    long m_login;
    std::unique_ptr<Session> m_session;  // made by the first command that reads or writes items
};

}  // namespace kxconfig

#endif
