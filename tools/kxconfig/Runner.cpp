/*
 * Carries out a run's commands one after another against a single Session and hands each result to
 * the Printer. Run passes every command through At and Explained to Execute, which does the work
 * or forwards it to Set, Commit or Capture. The Session is made by Ready on the first command that
 * needs it and then kept, so edits from one set are still there for a later diff or commit.
 * Failures leave as exceptions, with the connection's explanation of the SDK error added where it
 * has one.
 */
#include "Runner.h"

#include "ChannelLayout.h"
#include "DeviceNetSdk.h"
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
    // Stays empty when every entry was applied and also when nothing was verified, so the caller
    // can treat empty as no fault. Several faults are joined as "A ...; B ...".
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

}  // namespace

Runner::Runner(const RunOptions& options, DeviceConnection& connection, Printer& printer)
    : m_options(options),
      m_connection(connection),
      m_printer(printer),
      m_login(connection.Login()) {}

void Runner::Run(const CommandFeed& commands) {
    commands.ForEach([&](const Command& command) {
        // Explained sits inside At, so a device error already carries its reason when it reaches
        // At.
        At(command.where, [&] { Explained([&] { Execute(command); }); });
    });
}

// On first use: the channel is the device's first when the run names none,
// and the format indexes must be entries of that channel.
Session& Runner::Ready() {
    if (m_session) return *m_session;
    // A copy, because the channel may be replaced below while the options stay as given.
    StreamArgs args = m_options.stream;
    FormatCounts counts;
    TableRead read = TableRead::Unknown;
    // The counts are read only when they can matter: with a named channel and both format indexes
    // 0 there is nothing to check, and the read is skipped.
    if (!m_options.channelGiven || args.mainFormat != 0 || args.extraFormat != 0) {
        read = ReadFormatCounts(m_login, args.channel, counts);
    }
    if (read == TableRead::NoChannel && !m_options.channelGiven) {
        // The search is given the number after the missing channel. A negative result leaves the
        // channel as it was, and the Session is made with it.
        const int first = FirstChannel(m_login, args.channel + 1);
        if (first >= 0) {
            m_printer.Notice("the device has no channel " + std::to_string(args.channel) + "; using channel " +
                             std::to_string(first) + ", its first");
            args.channel = first;
            // The counts belong to one channel, so they are read again before the indexes are
            // judged against them.
            read = ReadFormatCounts(m_login, first, counts);
        }
    }
    // Only a table that was really read can refute an index; after any other outcome the indexes
    // go to the Session unchecked.
    if (read == TableRead::Read) {
        for (const std::string& fault :
             {FormatFault("--main-format", "main", args.mainFormat, counts.main, args.channel),
              FormatFault("--extra-format", "extra", args.extraFormat, counts.extra, args.channel)}) {
            if (!fault.empty()) throw UsageError(fault);
        }
    }
    m_session = std::make_unique<Session>(m_login, args);
    return *m_session;
}

// Runs `step` and rewrites a DeviceError whose SDK code the connection can explain. The new error
// keeps the code and the description of the action. With code 0 or no explanation, the bare throw
// passes the original on unchanged.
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
        case CommandKind::Get: {
            // The items are gathered before printing, so when the second of two fails, the first
            // is not printed either.
            ItemList items;
            for (const std::string& name : command.args) {
                const ItemInfo& info = *FindItem(name);
                // Asked and announced before Get, since the reload drops the edits and EditNames
                // could no longer list them.
                if (m_options.force && Ready().WouldReload(info)) {
                    m_printer.Notice(std::string(info.name) + " reloads channel " +
                                     std::to_string(Ready().Channel()) +
                                     " from the device; dropped the uncommitted edits: " + Ready().EditNames());
                }
                items.emplace_back(&info, Ready().Get(info, m_options.force));
            }
            return m_printer.Items(items);
        }
        case CommandKind::Dump: return m_printer.Dump(Ready().Dump());
        case CommandKind::Set: return Set(command.args[0], command.args[1]);
        case CommandKind::Diff: return m_printer.Diff(Ready().Diff(), Ready().Channel(), false);
        case CommandKind::Commit: return Commit();
        case CommandKind::Capture: return Capture(command.args[0]);
        case CommandKind::Run: break;  // scripts are read in before the run starts
    }
}

// A set that overrode an earlier edit of another item says so, whatever
// the output mode: the run does not commit what the person wrote.
void Runner::Set(const std::string& name, const std::string& value) {
    const SetResult result = Ready().Set(*FindItem(name), value, m_options.force);
    m_printer.Set(result);
    for (const FollowedChange& followed : result.followers) {
        // Followers that held no earlier edit change without a notice. For one that did, setting
        // the leading item to 25 moves the follower to 50, and the notice names the value that 50
        // replaced.
        if (!followed.replacesEdit) continue;
        m_printer.Notice(std::string("set ") + result.info->name + " " + DisplayValue(result.after) + " replaced " +
                         followed.info->name + " " + DisplayValue(followed.before) + ", set earlier, with " +
                         DisplayValue(followed.after) + " (" + followed.info->name + " follows " +
                         result.info->name + " at twice its value; set " + followed.info->name +
                         " after it to keep another)");
    }
}

void Runner::Commit() {
    if (m_options.dryRun) return m_printer.Diff(Ready().Diff(), Ready().Channel(), true);
    const CommitResult result = Ready().Commit(!m_options.noVerify);
    // Printed before any of the throws below, so a refusal or a failed verification still shows
    // its full result on the output.
    m_printer.Commit(result);
    if (!result.sentAnything) return;
    if (!result.accepted) {
        const std::string channel = std::to_string(result.channel);
        const std::string reason = result.errorCode != 0 ? m_connection.Explain(result.errorCode) : "";
        // Without an explanation the bare code is all there is to report, even when it is 0.
        if (reason.empty()) {
            throw DeviceError("commit refused by the device on channel " + channel + " (error code " +
                              std::to_string(result.errorCode) + ")");
        }
        // The request may have reached the device before its reply was lost.
        const bool unknown = result.errorCode == SDK_ERR_TIMEOUT || result.errorCode == SDK_ERR_CONNECTION_LOST;
        throw DeviceError("commit of channel " + channel + ": " + reason +
                          (unknown ? "; whether the device took the edits is unknown" : ""));
    }
    // Saved once the device has accepted, and ahead of the verification check, whose throw would
    // otherwise skip it.
    m_connection.SaveState();
    const std::string faults = VerifyFaults(result);
    if (!faults.empty()) throw DeviceError("commit verification: " + faults);
}

// Works from the connection's login and does not call Ready, so a capture by itself creates no
// Session.
void Runner::Capture(const std::string& path) {
    const CapturedProfile captured = CaptureProfile(m_connection.Login(), m_connection.Name());
    WriteFileAtomically(path, captured.profile.toStyledString(), "profile file");
    std::string channels;
    for (int channel : captured.channels) channels += (channels.empty() ? "" : ", ") + std::to_string(channel);
    // Reached only after the write has returned. Channels 0 and 1 read "captured channels 0, 1 of
    // ...", a single one "captured channel 0 of ...".
    m_printer.Notice("captured channel" + std::string(captured.channels.size() == 1 ? " " : "s ") + channels +
                     " of " + m_connection.Name() + " into " + path);
}

// Without a Session no set has taken place, so there are no edits to name.
std::string Runner::Uncommitted() const { return m_session ? m_session->EditNames() : ""; }

}  // namespace kxconfig
