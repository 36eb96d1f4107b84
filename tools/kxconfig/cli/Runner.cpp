#include "cli/Runner.h"

#include "device/ChannelLayout.h"
#include "device/DeviceInfo.h"
#include "DeviceNetSdk.h"
#include "core/DisplayText.h"
#include "core/Errors.h"
#include "core/FileAccess.h"
#include "session/ItemValues.h"
#include "device/ProfileCapture.h"
#include "session/RunPolicy.h"
#include "core/SdkFailure.h"
#include "common/JsonText.h"

namespace kxconfig {

namespace {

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
      m_login(connection.Login()),
      m_channel(options.stream.channel),
      m_channelNamed(options.channelGiven) {
    m_printer.UseChannel(m_channel);
}

void Runner::UseChannel(int channel) {
    m_channel = channel;
    m_channelNamed = true;
    m_printer.UseChannel(channel);
}

// On first use of a channel: the channel is the device's first when the
// run has named none, and the format indexes must be entries of it.
Session& Runner::CurrentSession() {
    const auto found = m_sessions.find(m_channel);
    if (found != m_sessions.end()) return *found->second;
    StreamArgs args = m_options.stream;
    args.channel = m_channel;
    FormatCounts counts;
    TableRead read = TableRead::Unknown;
    // Format indexes other than the first are checked against the
    // channel's table; a channel that nobody named is taken on trust, and
    // only a first command that meets no such channel looks for the
    // device's first (MovedToFirstChannel), so that a run pays no extra
    // call for what nearly every device has.
    // A channel that the run named is read too: one that the device does
    // not have is refused with those it has, before any command acts on it.
    if (m_channelNamed || args.mainFormat != 0 || args.extraFormat != 0)
        read = ReadFormatCounts(m_login, args.channel, counts);
    if (read == TableRead::NoChannel && m_channelNamed) {
        // A device that gives no channel at all fails the command itself.
        const std::vector<int> channels = ChannelsOf(m_login);
        if (!channels.empty()) throw UsageError(ChannelFault(m_channelOption, args.channel, channels));
    }
    if (read == TableRead::NoChannel && !m_channelNamed) {
        const int first = FirstChannel(m_login, args.channel + 1);
        if (first >= 0) {
            NoticeFirstChannel(args.channel, first);
            args.channel = first;
            read = ReadFormatCounts(m_login, first, counts);
        }
    }
    m_channelTrusted = !m_channelNamed && read != TableRead::Read;
    if (read == TableRead::Read) {
        for (const std::string& fault :
             {FormatFault("--main-format", "main", args.mainFormat, counts.main, args.channel),
              FormatFault("--extra-format", "extra", args.extraFormat, counts.extra, args.channel)}) {
            if (!fault.empty()) throw UsageError(fault);
        }
    }
    // The channel is settled from here on: a later "channel N" of the same
    // number finds this session.
    m_channelNamed = true;
    if (args.channel != m_channel) UseChannel(args.channel);
    std::unique_ptr<Session>& session = m_sessions[args.channel];
    session = std::make_unique<Session>(m_login, args);
    return *session;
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
    if (sessions.empty()) sessions.push_back(&CurrentSession());
    std::vector<ChannelDiff> diffs;
    for (Session* session : sessions) diffs.push_back(ChannelDiff{session->Channel(), session->Diff()});
    return diffs;
}

void Runner::NoticeFirstChannel(int missing, int first) {
    m_printer.Notice("the device has no channel " + std::to_string(missing) + "; using channel " +
                     std::to_string(first) + ", its first");
}

// After the first command on a channel taken on trust failed: when the
// device has no such channel, the run moves to its first one, once.
bool Runner::MovedToFirstChannel(const DeviceError& error) {
    if (!m_channelTrusted) return false;
    m_channelTrusted = false;
    if (error.SdkError() != SDK_ERR_BAD_CHANNEL && error.SdkError() != SDK_ERR_DEVICE_ERROR) return false;
    if (!m_sessions.at(m_channel)->EditNames().empty()) return false;
    FormatCounts counts;
    if (ReadFormatCounts(m_login, m_channel, counts) != TableRead::NoChannel) return false;
    const int first = FirstChannel(m_login, m_channel + 1);
    if (first < 0) return false;
    NoticeFirstChannel(m_channel, first);
    m_sessions.erase(m_channel);
    UseChannel(first);
    return true;
}

void Runner::Run(const CommandFeed& commands) {
    commands.ForEach([&](const Command& command) {
        At(command.where, [&] {
            try {
                InConnectionWords([&] {
                    try {
                        Execute(command);
                    } catch (const DeviceError& error) {
                        if (!MovedToFirstChannel(error)) throw;
                        Execute(command);
                    }
                    m_channelTrusted = false;
                });
            } catch (const UsageError& error) {
                throw UsageError(Shortened(error.what(), command.args));
            } catch (const DeviceError& error) {
                throw DeviceError(Shortened(error.what(), command.args), error.SdkError(), error.Doing());
            }
        });
    });
}

template <typename Step>
void Runner::InConnectionWords(Step step) {
    try {
        step();
    } catch (const DeviceError& error) {
        const std::string explained = RunPolicy(m_connection).Explained(error);
        if (explained == error.what()) throw;
        throw DeviceError(explained, error.SdkError(), error.Doing());
    }
}

void Runner::Execute(const Command& command) {
    switch (command.kind) {
        case CommandKind::Items: return m_printer.ItemNames();
        case CommandKind::Info: {
            InfoResult info = ReadDeviceInfo(m_login, m_connection.Name());
            info.services = m_connection.Services();
            return m_printer.Info(info);
        }
        case CommandKind::Channel:
            UseChannel(ChannelNumber(command.args[0]));
            m_channelOption = "channel";
            return m_printer.Channel(m_channel);
        case CommandKind::Get: {
            ItemList items;
            for (const std::string& name : command.args) {
                const ItemInfo& info = *FindItem(name);
                if (m_options.force && CurrentSession().WouldReload(info)) {
                    m_printer.Notice(
                        std::string(info.name) + " reloads channel " + std::to_string(CurrentSession().Channel()) +
                        " from the device; dropped the uncommitted edits: " + CurrentSession().EditNames());
                }
                items.emplace_back(&info, CurrentSession().Get(info, m_options.force));
            }
            return m_printer.Items(items);
        }
        case CommandKind::Dump: return m_printer.Dump(CurrentSession().Dump());
        case CommandKind::Set: return Set(command.args[0], command.args[1]);
        case CommandKind::Diff: return m_printer.Diff(Diffs(), false);
        case CommandKind::Commit: return Commit();
        case CommandKind::Capture: return Capture(command.args[0]);
        case CommandKind::Run: break;       // scripts are read in before the run starts
        case CommandKind::Help: break;      // answered before the commands are read
        case CommandKind::Serve: break;     // main serves the page in place of a runner
        case CommandKind::Restore: break;   // refused without --inventory, which runs no runner
        case CommandKind::Discover: break;  // main probes the network in place of a runner
    }
}

// A set that overrode an earlier edit of another item says so, whatever
// the output mode: the run does not commit what the person wrote.
void Runner::Set(const std::string& name, const std::string& value) {
    const SetResult result = CurrentSession().Set(*FindItem(name), value, m_options.force);
    m_printer.Set(result);
    for (const FollowedChange& followed : result.followers) {
        if (!followed.replacesEdit) continue;
        m_printer.Notice(std::string("set ") + result.info->name + " " + Printable(DisplayValue(result.after)) +
                         " replaced " + followed.info->name + " " + Printable(DisplayValue(followed.before)) +
                         ", set earlier, with " + Printable(DisplayValue(followed.after)) + " (" + followed.info->name +
                         " follows " + result.info->name + " at twice its value; set " + followed.info->name +
                         " after it to keep another)");
    }
}

// Sends each edited channel in turn and stops at one that the device
// refuses: the channels after it keep their edits. The state is saved when
// any channel was taken. The current channel's checks come first, as for
// any command that works on items.
void Runner::Commit() {
    CurrentSession();
    if (m_options.dryRun) return m_printer.Diff(Diffs(), true);
    std::vector<CommitResult> results;
    {
        const CommitWindow window(m_connection);
        for (Session* session : Edited()) {
            results.push_back(session->Commit(!m_options.noVerify, m_options.force));
            if (!results.back().accepted) break;
        }
        // The state is kept before the result is shown: a commit that
        // cannot be kept is reported as failed, never as applied and then
        // lost.
        if (!results.empty() && results.front().accepted) m_connection.SaveState();
    }
    for (const std::string& notice : m_connection.TakeNotices()) m_printer.Notice("warning: " + Printable(notice));
    if (results.empty()) return m_printer.Commit(results);
    m_printer.Commit(results);
    const CommitResult& result = results.back();
    if (!result.accepted) throw DeviceError(RunPolicy(m_connection).CommitRefusal(result));
    std::string faults;
    for (const CommitResult& sent : results) {
        const std::string channelFaults = RunPolicy::VerifyFaults(sent);
        if (channelFaults.empty()) continue;
        faults += (faults.empty() ? "" : "; ") +
                  (results.size() > 1 ? "channel " + std::to_string(sent.channel) + ": " : std::string()) +
                  channelFaults;
    }
    if (!faults.empty()) throw DeviceError("commit verification: " + faults);
}

void Runner::Capture(const std::string& path) {
    const CapturedProfile captured = CaptureProfile(m_connection.Login(), m_connection.Name());
    WriteFileAtomically(path, kxcommon::StyledJson(captured.profile), "profile file");
    std::string channels;
    for (int channel : captured.channels) channels += (channels.empty() ? "" : ", ") + std::to_string(channel);
    m_printer.Captured(CaptureResult{path, m_connection.Name(), captured.channels});
    m_printer.Notice("captured channel" + std::string(captured.channels.size() == 1 ? " " : "s ") + channels + " of " +
                     m_connection.Name() + " into " + path);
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
