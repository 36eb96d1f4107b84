#include "Runner.h"

#include "DeviceInfo.h"
#include "DeviceNetSdk.h"
#include "DisplayText.h"
#include "Errors.h"
#include "ItemValues.h"
#include "ProfileCapture.h"
#include "SdkFailure.h"
#include "StateFile.h"

namespace kxconfig {

namespace {

// The items that the device did not store as sent, for the message that
// ends the run.
std::string VerifyFaults(const CommitResult& result) {
    std::string faults;
    for (const VerifyEntry& entry : result.verify) {
        if (entry.verdict == Verdict::Applied) continue;
        if (!faults.empty()) faults += "; ";
        faults += std::string(entry.info->name) + " " + VerdictName(entry.verdict) +
                  (entry.verdict == Verdict::Adapted ? " by the device" : "") + " (sent " + DisplayValue(entry.sent) +
                  ", device holds " + DisplayValue(entry.device) + ")";
    }
    return faults;
}

// `message` with each argument of the command that is long or holds
// control characters named by its excerpt: the checks quote values whole.
std::string Shortened(std::string message, const std::vector<std::string>& args) {
    for (const std::string& arg : args) {
        const std::string excerpt = Excerpt(arg);
        if (arg.empty() || excerpt == arg) continue;
        for (std::size_t at = message.find(arg); at != std::string::npos; at = message.find(arg, at + excerpt.size())) {
            message.replace(at, arg.size(), excerpt);
        }
    }
    return message;
}

}  // namespace

Runner::Runner(const RunOptions& options, DeviceConnection& connection, Printer& printer)
    : m_options(options),
      m_connection(connection),
      m_printer(printer),
      m_login(connection.Login()) {
    UseChannel(options.stream.channel);
}

void Runner::UseChannel(int channel) {
    std::unique_ptr<Session>& session = m_sessions[channel];
    if (!session) {
        StreamArgs args = m_options.stream;
        args.channel = channel;
        session = std::make_unique<Session>(m_login, args);
    }
    m_session = session.get();
    m_printer.UseChannel(channel);
}

std::vector<Session*> Runner::Edited() const {
    std::vector<Session*> edited;
    for (const auto& entry : m_sessions) {
        if (!entry.second->EditNames().empty()) edited.push_back(entry.second.get());
    }
    return edited;
}

// Each edited channel's changes; the current channel's (none) when no
// channel was edited.
std::vector<ChannelDiff> Runner::Diffs() {
    std::vector<Session*> sessions = Edited();
    if (sessions.empty()) sessions.push_back(m_session);
    std::vector<ChannelDiff> diffs;
    for (Session* session : sessions) diffs.push_back(ChannelDiff{session->Channel(), session->Diff()});
    return diffs;
}

void Runner::Run(const std::vector<Command>& commands) {
    for (const Command& command : commands) {
        At(command.where, [&] {
            try {
                Explained([&] { Execute(command); });
            } catch (const UsageError& error) {
                throw UsageError(Shortened(error.what(), command.args));
            } catch (const DeviceError& error) {
                throw DeviceError(Shortened(error.what(), command.args), error.SdkError(), error.Doing());
            }
        });
    }
}

template <typename Step>
void Runner::Explained(Step step) {
    try {
        step();
    } catch (const DeviceError& error) {
        const std::string reason = error.SdkError() != 0 ? m_connection.Explain(error.SdkError()) : "";
        if (reason.empty()) throw;
        throw DeviceError(error.Doing() + ": " + reason, error.SdkError(), error.Doing());
    }
}

void Runner::Execute(const Command& command) {
    switch (command.kind) {
        case CommandKind::Items: return m_printer.ItemNames();
        case CommandKind::Info: return m_printer.Info(ReadDeviceInfo(m_login, m_connection.Name()));
        case CommandKind::Channel:
            UseChannel(ChannelNumber(command.args[0]));
            return m_printer.Channel(m_session->Channel());
        case CommandKind::Get: {
            ItemList items;
            for (const std::string& name : command.args) {
                const ItemInfo& info = *FindItem(name);
                if (m_options.force && m_session->WouldReload(info)) {
                    m_printer.Notice(name + " reloads channel " + std::to_string(m_session->Channel()) +
                                     " from the device; dropped the uncommitted edits: " + m_session->EditNames());
                }
                items.emplace_back(&info, m_session->Get(info, m_options.force));
            }
            return m_printer.Items(items);
        }
        case CommandKind::Dump: return m_printer.Dump(m_session->Dump());
        case CommandKind::Set:
            return m_printer.Set(m_session->Set(*FindItem(command.args[0]), command.args[1], m_options.force));
        case CommandKind::Diff: return m_printer.Diff(Diffs(), false);
        case CommandKind::Commit: return Commit();
        case CommandKind::Capture: return Capture(command.args[0]);
        case CommandKind::Run: break;    // scripts are read in before the run starts
        case CommandKind::Help: break;   // answered before the commands are read
        case CommandKind::Serve: break;  // main serves the page in place of a runner
    }
}

// Sends each edited channel in turn and stops at one that the device
// refuses: the channels after it keep their edits. The state is saved when
// any channel was taken.
void Runner::Commit() {
    if (m_options.dryRun) return m_printer.Diff(Diffs(), true);
    std::vector<CommitResult> results;
    for (Session* session : Edited()) {
        results.push_back(session->Commit(!m_options.noVerify));
        if (!results.back().accepted) break;
    }
    if (results.empty()) return m_printer.Commit(results);
    // The state is kept before the result is shown: a commit that cannot be
    // kept is reported as failed, never as applied and then lost.
    if (results.front().accepted) m_connection.SaveState();
    m_printer.Commit(results);
    const CommitResult& result = results.back();
    if (!result.accepted) {
        const std::string channel = std::to_string(result.channel);
        const std::string reason = result.errorCode != 0 ? m_connection.Explain(result.errorCode) : "";
        if (reason.empty()) {
            throw DeviceError("commit refused by the device on channel " + channel + " (error code " +
                              std::to_string(result.errorCode) + ")");
        }
        // The request may have reached the device before its reply was lost.
        const bool unknown = result.errorCode == SDK_ERR_TIMEOUT || result.errorCode == SDK_ERR_CONNECTION_LOST;
        throw DeviceError("commit of channel " + channel + ": " + reason +
                          (unknown ? "; whether the device took the edits is unknown" : ""));
    }
    std::string faults;
    for (const CommitResult& sent : results) {
        const std::string channelFaults = VerifyFaults(sent);
        if (channelFaults.empty()) continue;
        faults += (faults.empty() ? "" : "; ") +
                  (results.size() > 1 ? "channel " + std::to_string(sent.channel) + ": " : std::string()) +
                  channelFaults;
    }
    if (!faults.empty()) throw DeviceError("commit verification: " + faults);
}

void Runner::Capture(const std::string& path) {
    const CapturedProfile captured = CaptureProfile(m_connection.Login(), m_connection.Name());
    WriteFileAtomically(path, captured.profile.toStyledString(), "profile file");
    std::string channels;
    for (int channel : captured.channels) channels += (channels.empty() ? "" : ", ") + std::to_string(channel);
    m_printer.Captured(CaptureResult{path, m_connection.Name(), captured.channels});
    m_printer.Notice("captured channel" + std::string(captured.channels.size() == 1 ? " " : "s ") + channels +
                     " of " + m_connection.Name() + " into " + path);
}

std::string Runner::Uncommitted() const {
    const std::vector<Session*> edited = Edited();
    if (edited.size() == 1) return edited.front()->EditNames();
    std::string names;
    for (const Session* session : edited) {
        names += (names.empty() ? "" : "; ") + std::string("channel ") + std::to_string(session->Channel()) + ": " +
                 session->EditNames();
    }
    return names;
}

}  // namespace kxconfig
