#include "output/JsonPrinter.h"

#include <memory>
#include <sstream>

#include "core/DisplayText.h"
#include "output/ResultJson.h"

namespace kxconfig {

namespace {

// `value` as indented JSON, every line after the first indented by `indent`
// more, to sit inside the document.
std::string Indented(const Json::Value& value, const std::string& indent) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    std::ostringstream text;
    const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(ReadableJson(value), &text);
    std::string indented;
    for (char c : text.str()) {
        indented += c;
        // JSON strings hold no raw line breaks: each one ends a line.
        if (c == '\n') indented += indent;
    }
    return indented;
}

}  // namespace

void JsonPrinter::Open() {
    if (m_open) return;
    m_out << "{\n  \"results\" : [";
    m_open = true;
}

void JsonPrinter::Result(const char* command, Json::Value result) {
    Open();
    result["command"] = command;
    m_out << (m_empty ? "\n    " : ",\n    ") << Indented(result, "    ");
    m_empty = false;
}

void JsonPrinter::ItemNames() {
    Json::Value result;
    result["items"] = ItemNamesJson();
    Result("items", result);
}

void JsonPrinter::Info(const InfoResult& info) { Result("info", InfoJson(info)); }

void JsonPrinter::Channel(int channel) {
    Json::Value result;
    result["channel"] = channel;
    Result("channel", result);
}

void JsonPrinter::Items(const ItemList& items) {
    Json::Value result;
    result["channel"] = m_channel;
    result["items"] = DumpJson(items);
    Result("get", result);
}

void JsonPrinter::Dump(const ItemList& items) {
    Json::Value result;
    result["channel"] = m_channel;
    result["items"] = DumpJson(items);
    Result("dump", result);
}

void JsonPrinter::Set(const SetResult& set) {
    Json::Value result = SetJson(set);
    result["channel"] = m_channel;
    Result("set", result);
}

void JsonPrinter::Diff(const std::vector<ChannelDiff>& diffs, bool dryRun) {
    Result(dryRun ? "commit" : "diff", DiffJson(diffs, dryRun));
}

void JsonPrinter::Commit(const std::vector<CommitResult>& results) { Result("commit", CommitJson(results)); }

void JsonPrinter::Captured(const CaptureResult& result) { Result("capture", CaptureJson(result)); }

void JsonPrinter::Fleet(const char* work, const Json::Value& result) { Result(work, result); }

void JsonPrinter::Discovered(const Json::Value& result) { Result("discover", result); }

void JsonPrinter::End(const std::string& error, int status) {
    Open();
    m_out << (m_empty ? "]" : "\n  ]");
    if (!error.empty()) {
        Json::Value failure;
        failure["message"] = error;
        failure["status"] = status;
        m_out << ",\n  \"error\" : " << Indented(failure, "  ");
    }
    m_out << "\n}\n";
    m_out.flush();
}

}  // namespace kxconfig
