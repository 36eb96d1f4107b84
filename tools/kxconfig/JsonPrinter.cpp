#include "JsonPrinter.h"

#include <memory>

#include "ResultJson.h"

namespace kxconfig {

void JsonPrinter::Write(const Json::Value& document) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(document, &m_out);
    m_out << "\n";
}

void JsonPrinter::ItemNames() { Write(ItemNamesJson()); }

void JsonPrinter::Items(const ItemList& items) {
    for (const auto& entry : items) Write(entry.second);
}

void JsonPrinter::Dump(const ItemList& items) { Write(DumpJson(items)); }

// The output stays one document per command that reads something, so that
// a run's output parses as a sequence of documents.
void JsonPrinter::Set(const SetResult&) {}

void JsonPrinter::Diff(const std::vector<DiffEntry>& diff, int channel, bool dryRun) {
    Write(DiffJson(diff, channel, dryRun));
}

void JsonPrinter::Commit(const CommitResult& result) { Write(CommitJson(result)); }

}  // namespace kxconfig
