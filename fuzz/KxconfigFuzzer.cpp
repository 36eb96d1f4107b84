// kxconfig's script and value parsing: the input's front is a script, read
// as "kxconfig run" reads one (or, when chosen, as the words of a command
// line, "run -" reading the script from the same text); the item object of
// each "set" of it is then built from its value text against the item as
// the built-in device reports it, on channel 0 or 1 or an empty object, with
// or without --force. The last bytes of the input make these choices.
//
// Checked: only UsageError escapes; every command read is complete (known
// command and items, argument counts of its table, no "run" left); a built
// item is an object that keeps every member the value does not name, and
// without --force a plain number lies within the limits and a plain choice
// is one the device offered.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "commands/CommandFeed.h"
#include "commands/CommandList.h"
#include "ConfigDevice.h"
#include "core/Errors.h"
#include "FuzzCheck.h"
#include "FuzzInput.h"
#include "session/ItemReader.h"
#include "session/ItemTable.h"
#include "session/ItemValues.h"
#include "cli/Options.h"
#include "device/SimulatedConnection.h"
#include "session/ValueInput.h"

using namespace kxconfig;
using fuzzsupport::CFuzzInput;

namespace {

using ItemObjects = std::map<const ItemInfo*, Json::Value>;

// Every item as the built-in device reports it on `channel`, read once as
// the tool reads it.
ItemObjects ReadItems(int channel) {
    RunOptions options;
    options.stream.channel = channel;
    SimulatedConnection connection(options);
    CKXConfigDevice device(connection.Login());
    ItemReader reader(device, options.stream);
    const EncodeModes modes = reader.ReloadModes();
    ItemObjects items;
    for (const ItemInfo& info : g_items) items[&info] = reader.Read(info, modes);
    return items;
}

const Json::Value& CurrentItem(const ItemInfo& info, std::size_t source) {
    static const ItemObjects channels[2] = {ReadItems(0), ReadItems(1)};
    static const Json::Value empty(Json::objectValue);
    return source < 2 ? channels[source].at(&info) : empty;
}

const CommandInfo& InfoOf(CommandKind kind) {
    for (std::size_t i = 0; i < g_commandCount; ++i) {
        if (g_commands[i].kind == kind) return g_commands[i];
    }
    fuzzsupport::FailCheck(__FILE__, __LINE__, "InfoOf", "a command of no known kind");
}

void CheckCommands(const std::vector<Command>& commands) {
    for (const Command& command : commands) {
        const CommandInfo& info = InfoOf(command.kind);
        const int count = static_cast<int>(command.args.size());
        FUZZ_CHECK(command.kind != CommandKind::Run, "a run command was left in the list");
        FUZZ_CHECK(count >= info.minArgs && (info.maxArgs < 0 || count <= info.maxArgs),
                   std::string(info.name) + " with " + std::to_string(count) + " arguments");
        if (command.kind == CommandKind::Get) {
            for (const std::string& name : command.args)
                FUZZ_CHECK(FindItem(name) != nullptr && CanQuery(*FindItem(name)), "get of " + name);
        }
        if (command.kind == CommandKind::Set)
            FUZZ_CHECK(FindItem(command.args[0]) != nullptr && CanSet(*FindItem(command.args[0])),
                       "set of " + command.args[0]);
    }
}

// The members of the item object that setting `info` may change.
std::vector<std::string> ChangedMembers(const ItemInfo& info) {
    if (info.kind == ValueKind::Frequency)
        return {FrequencyItemOf(Stream::Main).frequencyMember, FrequencyItemOf(Stream::Extra).frequencyMember};
    return {info.parent};
}

void CheckPlainValue(const ItemInfo& info, const Json::Value& current, const Json::Value& item, bool force) {
    const std::vector<std::string> changed = ChangedMembers(info);
    for (const std::string& name : current.getMemberNames()) {
        if (std::find(changed.begin(), changed.end(), name) != changed.end()) continue;
        FUZZ_CHECK(item[name] == current[name], std::string(info.name) + " changed member " + name);
    }
    if (force) return;
    if (info.kind == ValueKind::Number) {
        const Json::Value& value = PathOf(item, {info.parent, info.valueMember});
        const NumberRange range = RangeOf(info, current);
        FUZZ_CHECK(value.isInt() && value.asInt() >= range.min && (!range.hasMax || value.asInt() <= range.max),
                   std::string(info.name) + " outside its limits: " + value.toStyledString());
    }
    if (info.kind == ValueKind::Choice) {
        const Json::Value& select = PathOf(item, {info.parent, "Select"});
        bool offered = false;
        for (const Json::Value& entry : ChoiceEntries(PathOf(current, {info.parent})))
            offered = offered || (entry["key"] == select["key"] && entry["value"] == select["value"]);
        FUZZ_CHECK(offered,
                   std::string(info.name) + " chose what the device did not offer: " + select.toStyledString());
    }
}

// `source`: 0 and 1 the device's channel, 2 an empty object.
void BuildItems(const std::vector<Command>& commands, std::size_t source, bool force) {
    for (const Command& command : commands) {
        if (command.kind != CommandKind::Set) continue;
        const ItemInfo& info = *FindItem(command.args[0]);
        const Json::Value& current = CurrentItem(info, source);
        const std::string& text = command.args[1];
        try {
            const Json::Value item = MakeItemObject(info, current, text, force);
            FUZZ_CHECK(item.isObject(), std::string(info.name) + " built no object");
            if (!LooksLikeObject(text)) CheckPlainValue(info, current, item, force);
        } catch (const UsageError&) {
        }
    }
}

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// A "run" of anything but "-" would read a file.
bool ReadsOnlyInput(const std::vector<std::string>& words) {
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == "run" && words[i + 1] != "-") return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFuzzInput in(data, size);
    const bool commandLine = in.Byte() % 4 == 0;
    const std::size_t firstLine = in.Byte();  // the command line's length
    const std::size_t source = in.Below(3);
    const bool force = in.Byte() % 2 != 0;
    const std::string text = in.Rest();
    std::vector<Command> commands;
    try {
        if (commandLine) {
            const std::vector<std::string> words = Words(text.substr(0, firstLine));
            if (!ReadsOnlyInput(words)) return 0;
            std::istringstream script(text.substr(std::min(firstLine, text.size())));
            const CommandFeed feed(words, script);
            feed.ForEach([&](const Command& command) { commands.push_back(command); });
        } else {
            std::istringstream script(text);
            ReadScript(script, "fuzz", [&](Command command) { commands.push_back(std::move(command)); });
        }
    } catch (const UsageError&) {
        return 0;
    }
    CheckCommands(commands);
    BuildItems(commands, source, force);
    return 0;
}
