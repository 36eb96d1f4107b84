#include "TextPrinter.h"

#include <string>

#include "ItemValues.h"
#include "TextTable.h"

namespace kxconfig {

namespace {

std::string Change(const Json::Value& from, const Json::Value& to) {
    return DisplayValue(from) + " -> " + DisplayValue(to);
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
    for (std::size_t i = 0; i < g_itemCount; ++i) {
        const ItemInfo& info = g_items[i];
        table.Add({info.name, DirectionName(info.direction), StreamName(info.stream)});
    }
    table.Print(m_out);
}

void TextPrinter::Items(const ItemList& items) { Table(items); }

void TextPrinter::Dump(const ItemList& items) { Table(items); }

void TextPrinter::Set(const SetResult& result) {
    if (!result.changed) {
        m_out << result.info->name << ": " << DisplayValue(result.after) << " (unchanged)\n";
        return;
    }
    m_out << result.info->name << ": " << Change(result.before, result.after) << " (not committed yet)\n";
    for (const FollowedChange& followed : result.followers) {
        m_out << followed.info->name << ": " << Change(followed.before, followed.after) << " (follows "
              << result.info->name << ")\n";
    }
}

void TextPrinter::Diff(const std::vector<DiffEntry>& diff, int channel, bool dryRun) {
    const std::string lead = dryRun ? "dry run, nothing committed: " : "";
    if (diff.empty()) {
        m_out << lead << "no changes on channel " << channel << "\n";
        return;
    }
    m_out << lead << "channel " << channel << (dryRun ? " would change:\n" : " changes (not committed yet):\n");
    TextTable table({"ITEM", "DEVICE -> SESSION"});
    for (const DiffEntry& entry : diff) table.Add({entry.info->name, Change(entry.device, entry.session)});
    table.Print(m_out);
}

void TextPrinter::Commit(const CommitResult& result) {
    if (!result.sentAnything) {
        m_out << "nothing to commit\n";
        return;
    }
    m_out << "channel " << result.channel << " sent: "
          << (result.accepted ? std::string("accepted")
                              : "refused by the device (error " + std::to_string(result.errorCode) + ")")
          << "\n";
    if (result.verify.empty()) return;
    TextTable table({"ITEM", "SENT", "DEVICE", "RESULT"});
    for (const VerifyEntry& entry : result.verify) {
        table.Add({entry.info->name, DisplayValue(entry.sent), DisplayValue(entry.device), VerdictName(entry.verdict)});
    }
    table.Print(m_out);
}

}  // namespace kxconfig
