/*
 * Renders the results of commands on m_out, as aligned tables or lines of text for a person, or as
 * JSON documents when m_json is set. Each public method picks the form itself; the JSON paths end
 * in Write, the tabular ones in a TextTable that is filled first and printed last. Tables pass
 * values through DisplayValue, while JSON carries the Json::Value unchanged, so its numbers and
 * objects keep their types.
 */
#include "Printer.h"

#include <memory>

#include "ItemValues.h"
#include "TextTable.h"

namespace kxconfig {

namespace {

std::string Change(const Json::Value& from, const Json::Value& to) {
    return DisplayValue(from) + " -> " + DisplayValue(to);
}

}  // namespace

// Without a default case, a compiler that checks switches over enums can point here when a Verdict
// is added. The empty string is reached only by a value outside the listed ones.
const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Applied: return "applied";
        case Verdict::Adapted: return "adapted";
        case Verdict::NotApplied: return "not applied";
    }
    return "";
}

void Printer::Write(const Json::Value& document) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    // newStreamWriter hands over ownership, hence the unique_ptr. The writer adds no line end of
    // its own, so the newline below keeps consecutive documents apart.
    const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(document, &m_out);
    m_out << "\n";
}

void Printer::Table(const ItemList& items) {
    TextTable table({"ITEM", "VALUE", "CHOICES/LIMITS"});
    for (const auto& entry : items) {
        table.Add({entry.first->name, DisplayValue(CurrentValue(*entry.first, entry.second)),
                   LimitsText(*entry.first, entry.second)});
    }
    table.Print(m_out);
}

void Printer::ItemNames() {
    Json::Value list(Json::arrayValue);
    TextTable table({"ITEM", "DIRECTION", "STREAM"});
    // One pass fills both forms, in the order of g_items; only one of them is printed afterwards.
    for (std::size_t i = 0; i < g_itemCount; ++i) {
        const ItemInfo& info = g_items[i];
        Json::Value entry;
        entry["name"] = info.name;
        entry["direction"] = DirectionName(info.direction);
        entry["stream"] = StreamName(info.stream);
        list.append(entry);
        table.Add({info.name, DirectionName(info.direction), StreamName(info.stream)});
    }
    if (m_json) {
        Write(list);
    } else {
        table.Print(m_out);
    }
}

void Printer::Items(const ItemList& items) {
    if (!m_json) return Table(items);
    // Each item becomes a document of its own: a get of two items writes two documents, and an
    // empty list writes none.
    for (const auto& entry : items) Write(entry.second);
}

void Printer::Dump(const ItemList& items) {
    if (!m_json) return Table(items);
    Json::Value all(Json::objectValue);
    // Item names are the keys, so a name that came twice would keep only its last object. JsonCpp
    // orders members by key, not by the order of the list.
    for (const auto& entry : items) all[entry.first->name] = entry.second;
    Write(all);
}

void Printer::Set(const SetResult& result) {
    // JSON output stays one document per command that reads something; a
    // set shows in the following get, dump or diff.
    if (m_json) return;
    m_out << result.info->name << ": " << Change(result.before, result.after) << " (not committed yet)\n";
}

void Printer::Diff(const std::vector<DiffEntry>& diff, int channel, bool dryRun) {
    if (m_json) {
        Json::Value document;
        document["channel"] = channel;
        if (dryRun) document["dryRun"] = true;
        // Set before the loop so that an empty diff still shows "changes": {} instead of lacking
        // the member.
        document["changes"] = Json::Value(Json::objectValue);
        for (const DiffEntry& entry : diff) {
            Json::Value& change = document["changes"][entry.info->name];
            change["old"] = entry.device;
            change["new"] = entry.session;
        }
        return Write(document);
    }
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

void Printer::Commit(const CommitResult& result) {
    if (m_json) {
        Json::Value document;
        // Stays an empty array when nothing was sent, so a reader can always iterate over
        // "channels". "verify", by contrast, is present only when it has entries.
        document["channels"] = Json::Value(Json::arrayValue);
        if (result.sentAnything) {
            Json::Value channel;
            channel["channel"] = result.channel;
            channel["accepted"] = result.accepted;
            if (!result.accepted) channel["error"] = result.errorCode;
            document["channels"].append(channel);
        }
        if (!result.verify.empty()) {
            document["verify"] = Json::Value(Json::arrayValue);
            for (const VerifyEntry& entry : result.verify) {
                Json::Value check;
                check["item"] = entry.info->name;
                check["sent"] = entry.sent;
                check["device"] = entry.device;
                check["result"] = VerdictName(entry.verdict);
                document["verify"].append(check);
            }
        }
        return Write(document);
    }
    if (!result.sentAnything) {
        m_out << "nothing to commit\n";
        return;
    }
    // With channel 0 and error code 7 a refusal reads "channel 0 sent: refused by the device
    // (error 7)".
    m_out << "channel " << result.channel << " sent: "
          << (result.accepted ? std::string("accepted")
                              : "refused by the device (error " + std::to_string(result.errorCode) + ")")
          << "\n";
    // Stops before the table, which would otherwise be printed with headings and no rows.
    if (result.verify.empty()) return;
    TextTable table({"ITEM", "SENT", "DEVICE", "RESULT"});
    for (const VerifyEntry& entry : result.verify) {
        table.Add({entry.info->name, DisplayValue(entry.sent), DisplayValue(entry.device), VerdictName(entry.verdict)});
    }
    table.Print(m_out);
}

}  // namespace kxconfig
