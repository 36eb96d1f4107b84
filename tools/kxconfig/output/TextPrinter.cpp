#include "output/TextPrinter.h"

#include <string>

#include "core/DisplayText.h"
#include "session/ItemValues.h"
#include "output/TextTable.h"
#include "session/RunPolicy.h"

namespace kxconfig {

namespace {

// Values may hold what the device sent: each change stays one line.
std::string Change(const Json::Value& from, const Json::Value& to) {
    return Printable(DisplayValue(from)) + " -> " + Printable(DisplayValue(to));
}

}  // namespace

void TextPrinter::Table(const ItemList& items) {
    TextTable table({"ITEM", "VALUE", "CHOICES/LIMITS"});
    for (const auto& entry : items) {
        table.Add({entry.first->name, DisplayValue(CurrentValue(*entry.first, entry.second)),
                   LimitsText(*entry.first, entry.second)});
    }
    table.Print(m_out);
}

void TextPrinter::ItemNames() {
    TextTable table({"ITEM", "DIRECTION", "STREAM"});
    for (const ItemInfo& info : g_items) {
        table.Add({info.name, DirectionName(info.direction), StreamName(info.stream)});
    }
    table.Print(m_out);
}

void TextPrinter::Info(const InfoResult& info) {
    m_out << "model: " << Printable(info.model) << "\n";
    TextTable table({"CHANNEL", "MAIN FORMATS", "EXTRA FORMATS"});
    for (const InfoResult::Channel& channel : info.channels) {
        table.Add({std::to_string(channel.channel), std::to_string(channel.mainFormats),
                   std::to_string(channel.extraFormats)});
    }
    table.Print(m_out);
    for (const std::string& service : info.services) m_out << "service: " << Printable(service) << "\n";
}

void TextPrinter::Channel(int) {}

void TextPrinter::Items(const ItemList& items) { Table(items); }

void TextPrinter::Dump(const ItemList& items) { Table(items); }

void TextPrinter::Set(const SetResult& result) {
    if (!result.changed) {
        m_out << result.info->name << ": " << Printable(DisplayValue(result.after)) << " (unchanged)\n";
        return;
    }
    m_out << result.info->name << ": " << Change(result.before, result.after) << " (not committed yet)\n";
    for (const FollowedChange& followed : result.followers) {
        m_out << followed.info->name << ": " << Change(followed.before, followed.after) << " (follows "
              << result.info->name << ")\n";
    }
}

void TextPrinter::Diff(const std::vector<ChannelDiff>& diffs, bool dryRun) {
    for (const ChannelDiff& diff : diffs) ChannelDiffText(diff, dryRun);
}

void TextPrinter::ChannelDiffText(const ChannelDiff& diff, bool dryRun) {
    const std::string lead = dryRun ? "dry run, nothing committed: " : "";
    if (diff.entries.empty()) {
        m_out << lead << "no changes on channel " << diff.channel << "\n";
        return;
    }
    m_out << lead << "channel " << diff.channel << (dryRun ? " would change:\n" : " changes (not committed yet):\n");
    TextTable table({"ITEM", "DEVICE -> SESSION"});
    for (const DiffEntry& entry : diff.entries) table.Add({entry.info->name, Change(entry.device, entry.session)});
    table.Print(m_out);
}

void TextPrinter::Commit(const std::vector<CommitResult>& results) {
    bool sent = false;
    for (const CommitResult& result : results) {
        if (!result.sentAnything) continue;
        sent = true;
        CommitText(result);
    }
    if (!sent) m_out << "nothing to commit\n";
}

void TextPrinter::CommitText(const CommitResult& result) {
    const std::string error = " (error " + std::to_string(result.errorCode) + ")";
    m_out << "channel " << result.channel << " sent: "
          << (result.accepted ? std::string("accepted")
              : RunPolicy::Unconfirmed(result.errorCode)
                  ? "no answer that says how it went" + error + (result.verify.empty() ? "" : "; read back")
                  : "refused by the device" + error)
          << "\n";
    if (result.verify.empty()) return;
    TextTable table({"ITEM", "SENT", "DEVICE", "RESULT"});
    for (const VerifyEntry& entry : result.verify) {
        table.Add({entry.info->name, DisplayValue(entry.sent), DisplayValue(entry.device), VerdictName(entry.verdict)});
    }
    table.Print(m_out);
}

void TextPrinter::Captured(const CaptureResult&) {}

void TextPrinter::Fleet(const char*, const Json::Value&) {}

void TextPrinter::Discovered(const Json::Value&) {}

void TextPrinter::End(const std::string&, int) {}

}  // namespace kxconfig
