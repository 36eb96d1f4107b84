#include "commands/CommandList.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "core/DisplayText.h"
#include "core/Errors.h"
#include "core/FileAccess.h"
#include "session/ItemTable.h"
#include "session/ValueInput.h"

namespace kxconfig {

namespace {

// The number of letters to insert, delete or replace to make `a` into `b`,
// in any letter case.
std::size_t Distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Names the item within two letters of `name`, the nearest, when there is one.
std::string UnknownItem(const std::string& name) {
    const ItemInfo* nearest = nullptr;
    std::size_t best = 3;
    for (const ItemInfo& info : g_items) {
        // The distance is at least the difference of the lengths: a name far
        // longer than any item's (a pasted value, say) costs nothing here.
        const std::size_t length = std::strlen(info.name);
        const std::size_t apart = name.size() > length ? name.size() - length : length - name.size();
        if (apart >= best) continue;
        const std::size_t distance = Distance(name, info.name);
        if (distance < best) {
            best = distance;
            nearest = &info;
        }
    }
    if (nearest != nullptr) return "unknown item " + Excerpt(name) + "; did you mean " + nearest->name + "?";
    return "unknown item " + Excerpt(name) + " (kxconfig items lists them)";
}

const ItemInfo& KnownItem(const std::string& name) {
    const ItemInfo* info = FindItem(name);
    if (info == nullptr) throw UsageError(UnknownItem(name));
    return *info;
}

// The checks that need no device: item names, directions, JSON syntax.
void Check(const Command& command) {
    if (command.kind == CommandKind::Get) {
        for (const std::string& name : command.args) {
            const ItemInfo& info = KnownItem(name);
            if (!CanQuery(info)) throw UsageError(name + " cannot be queried; it is set-only");
        }
    }
    if (command.kind == CommandKind::Channel) ChannelNumber(command.args[0]);
    if (command.kind == CommandKind::Help) throw UsageError("help goes alone: kxconfig help COMMAND");
    if (command.kind == CommandKind::Restore)
        throw UsageError("restore DIR goes alone, with --inventory FILE: it puts back a fleet's backup");
    if (command.kind == CommandKind::Set) {
        const ItemInfo& info = KnownItem(command.args[0]);
        if (!CanSet(info)) throw UsageError(command.args[0] + " cannot be set; it is query-only");
        if (LooksLikeObject(command.args[1])) ParseJsonObject(command.args[1], "the value of " + command.args[0]);
    }
}

Command Build(const CommandInfo& info, std::vector<std::string> args, const std::string& where) {
    const int count = static_cast<int>(args.size());
    if (count < info.minArgs || (info.maxArgs >= 0 && count > info.maxArgs)) {
        throw UsageError(std::string(info.name) + " takes " +
                         (info.arguments[0] != '\0' ? info.arguments : "no arguments") + "; see kxconfig " + info.name +
                         " --help");
    }
    Command command{info.kind, std::move(args), where};
    Check(command);
    return command;
}

const char* const kByteOrderMark = "\xEF\xBB\xBF";

std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// `line` up to the comment that a "#" after a blank starts. Quotes are
// followed so that a JSON string in a value may hold " #".
std::string WithoutComment(const std::string& line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '\\') {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '#' && i > 0 && (line[i - 1] == ' ' || line[i - 1] == '\t')) {
            return line.substr(0, i);
        }
    }
    return line;
}

}  // namespace

// clang-format off
const CommandInfo g_commands[] = {
    {"items", CommandKind::Items, "", 0, 0, "list every item, its direction and stream",
     "Lists the item names that get and set take, with their direction (query, set,\n"
     "both) and stream. An item of direction \"query\" can only be read, one of\n"
     "direction \"set\" only written (AudioSF: its frequencies are read with\n"
     "AudioEncode and Sub1AudioEncode).\n"
     "\n"
     "Example:\n"
     "  kxconfig --table items"},
    {"info", CommandKind::Info, "", 0, 0, "show the model, channels and format entries",
     "Prints the model and, for each channel, how many format entries its main and\n"
     "extra streams have (what --main-format and --extra-format choose among). The\n"
     "device is read as it is now.\n"
     "\n"
     "Example:\n"
     "  kxconfig --device http://cam:80 --user admin info"},
    {"get", CommandKind::Get, "ITEM...", 1, -1, "show items as the device and the edits have them",
     "Prints each item object (the JSON that set also takes), or a table on a\n"
     "terminal. EncodeMode, AudioEncode and Sub1AudioEncode reload the channel from\n"
     "the device: after a set they are refused, since the reload would drop the\n"
     "uncommitted edits (--force reloads and drops them).\n"
     "\n"
     "Examples:\n"
     "  kxconfig get BitRate Frame\n"
     "  kxconfig --channel 1 --json get Resolution"},
    {"dump", CommandKind::Dump, "", 0, 0, "show every queryable item of the channel",
     "Prints one JSON object keyed by item name, or a table on a terminal.\n"
     "\n"
     "Examples:\n"
     "  kxconfig dump\n"
     "  kxconfig --inventory fleet.csv dump"},
    {"set", CommandKind::Set, "ITEM VALUE", 2, 2, "change an item (kept until commit)",
     "VALUE is a whole item object in JSON, or a plain value: a choice by name or key\n"
     "(720P, H.265, AAC), a number, true/false, or CBR/VBR. AudioSF takes a frequency\n"
     "or MAIN,EXTRA (16000,8000). The value must be among the choices and within the\n"
     "limits that the device reports (--force sends it anyway). After set\n"
     "EncodeMode, resolutions are read for the new encode mode.\n"
     "\n"
     "Examples:\n"
     "  kxconfig set BitRate 2048 diff\n"
     "  kxconfig set Resolution 720P set Frame 15 commit"},
    {"diff", CommandKind::Diff, "", 0, 0, "show what the edits change, without committing",
     "Shows each edited item's value before and after, channel by channel.\n"
     "\n"
     "Example:\n"
     "  kxconfig set BitRate 2048 diff"},
    {"commit", CommandKind::Commit, "", 0, 0, "send the edited channels and verify them",
     "Prints the channels sent and the error code of any the device refused. Then\n"
     "reads every item set back through a new connection and reports it applied,\n"
     "adapted (the device stored another value) or not applied (ignored); an adapted\n"
     "or ignored item makes the exit status 1. --no-verify skips the reading back,\n"
     "--dry-run prints the diff instead of committing.\n"
     "\n"
     "Examples:\n"
     "  kxconfig --state cam.json set GOP 50 commit\n"
     "  kxconfig --dry-run set BitRate 2048 commit"},
    {"channel", CommandKind::Channel, "N", 1, 1, "work on channel N from here on",
     "The commands after it read and edit channel N, each channel in its own\n"
     "session, until the next channel command; --channel chooses the first. diff\n"
     "shows, and commit sends, every channel edited so far, in the order of their\n"
     "numbers; a commit that the device refuses stops there. A channel that the\n"
     "device does not have is refused with those it has.\n"
     "\n"
     "Example:\n"
     "  kxconfig set BitRate 2048 channel 1 set BitRate 1024 commit"},
    {"capture", CommandKind::Capture, "FILE", 1, 1, "write the configuration as a device profile",
     "Writes a device profile (the format that --profile reads) holding each\n"
     "channel's Encode table and capabilities exactly as the device sends them, and\n"
     "which of the three configuration methods it supports; kxconfig --profile FILE\n"
     "then works on a simulated copy of the device. Channels are probed from 0\n"
     "upward until the device has no more (at most 64). The configuration is read as\n"
     "it is now: uncommitted edits are not in it. FILE is replaced whole, or left as\n"
     "it was.\n"
     "\n"
     "Example:\n"
     "  kxconfig --device http://cam:80 --user admin capture cam.json"},
    {"run", CommandKind::Run, "FILE|-", 1, 1, "run the commands of a script (- : standard input)",
     "One command a line, as on the command line; blank lines and lines starting\n"
     "with # are skipped, and a # after a blank starts a comment (not inside a quoted\n"
     "JSON string). The value of set is the rest of its line. A UTF-8 byte-order mark\n"
     "before the first line is skipped; a NUL byte is refused. Every line is checked\n"
     "before the first command runs.\n"
     "\n"
     "Examples:\n"
     "  kxconfig run night.kx\n"
     "  printf 'set Frame 10\\ncommit\\n' | kxconfig run -"},
    {"restore", CommandKind::Restore, "DIR", 1, 1, "with --inventory: put back a backup",
     "Sets every device of the --inventory back to the values that a change saved in\n"
     "DIR (--backup, or the dated folder next to its report) before it changed the\n"
     "device, and verifies them. A device that DIR holds no backup of is left\n"
     "unchanged. It goes alone, without other commands; --only, --jobs, --report,\n"
     "--retry and --resume work as for a change.\n"
     "\n"
     "Examples:\n"
     "  kxconfig --inventory fleet.csv restore backup\n"
     "  kxconfig --inventory fleet.csv --only cam1,cam2 restore backup"},
    {"help", CommandKind::Help, "[COMMAND]", 0, 1, "describe the program, or one command",
     "kxconfig help is kxconfig --help; kxconfig help COMMAND is kxconfig COMMAND\n"
     "--help. It goes alone.\n"
     "\n"
     "Example:\n"
     "  kxconfig help set"},
    {"serve", CommandKind::Serve, "", 0, 0, "configure the device in a browser page",
     "Serves a page at http://127.0.0.1:PORT/ (--port, default 8088; 0 picks a free\n"
     "port; --bind for another address of this machine) until interrupted. The page\n"
     "shows every item of a channel with its choices or limits, sets, diffs and\n"
     "commits them with the checks and the verification of set and commit, and\n"
     "reloads from the device. It runs alone, without other commands; the first line\n"
     "printed is \"serving http://ADDRESS:PORT/\". Only the page it serves can change\n"
     "anything.\n"
     "\n"
     "Examples:\n"
     "  kxconfig --state cam.json serve\n"
     "  kxconfig --device http://cam:80 --user admin serve --port 0"},
    {"discover", CommandKind::Discover, "", 0, 0, "find the ONVIF cameras on the network",
     "Sends a WS-Discovery Probe for ONVIF cameras to the multicast group on every\n"
     "interface (--interface NAME: one; --address HOST: one host by unicast),\n"
     "repeated as SOAP-over-UDP says, collects the answers for --wait MS (3000) and\n"
     "prints each device once: its name, hardware and location from its scopes,\n"
     "the addresses it answered from and its ONVIF service URLs. --any-type asks\n"
     "every device, not only cameras. --inventory-out FILE writes them as an\n"
     "inventory (onvif:// URLs; the user and password_file columns empty unless\n"
     "--user NAME and --password-file FILE are given), which --inventory reads.\n"
     "It runs alone, without other commands.\n"
     "\n"
     "Examples:\n"
     "  kxconfig discover --wait 2000\n"
     "  kxconfig discover --inventory-out site.csv --user admin --password-file pw"},
};
// clang-format on
const std::size_t g_commandCount = sizeof(g_commands) / sizeof(g_commands[0]);

const CommandInfo* FindCommand(const std::string& name) {
    for (const CommandInfo& info : g_commands) {
        if (name == info.name) return &info;
    }
    return nullptr;
}

int ChannelNumber(const std::string& text, const char* what) {
    const bool digits = !text.empty() && text.size() <= 9 &&
                        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digits) throw UsageError(std::string(what) + " takes a channel number (0, 1, ...), not " + Excerpt(text));
    return std::stoi(text);
}

std::string CommandHelp(const CommandInfo& info) {
    std::string text = std::string("Usage: kxconfig [OPTIONS] ") + info.name;
    if (info.arguments[0] != '\0') text += std::string(" ") + info.arguments;
    std::string summary = info.summary;
    summary[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(summary[0])));
    text += "\n\n" + summary + ".\n";
    if (info.details[0] != '\0') text += "\n" + std::string(info.details) + "\n";
    return text;
}

std::string CommandsOverview() {
    std::string text = "Commands (several may follow each other; edits accumulate until commit):\n";
    for (const CommandInfo& info : g_commands) {
        std::string usage = std::string(info.name) + " " + info.arguments;
        usage.resize(std::max<std::size_t>(usage.size(), 20), ' ');
        text += "  " + usage + "  " + info.summary + "\n";
    }
    text += "kxconfig help COMMAND (or kxconfig COMMAND --help) describes one command.";
    return text;
}

std::vector<Command> ReadCommands(const std::vector<std::string>& words) {
    std::vector<Command> commands;
    std::size_t i = 0;
    while (i < words.size()) {
        const CommandInfo* info = FindCommand(words[i]);
        if (info == nullptr) {
            throw UsageError("unknown command " + Excerpt(words[i]) + " (kxconfig --help lists them)");
        }
        ++i;
        std::vector<std::string> args;
        // A command of fixed length takes its arguments whatever they are;
        // "get" takes items up to the next command.
        while (i < words.size() &&
               (info->maxArgs < 0 ? FindCommand(words[i]) == nullptr : static_cast<int>(args.size()) < info->maxArgs)) {
            args.push_back(words[i++]);
        }
        commands.push_back(Build(*info, std::move(args), ""));
    }
    return commands;
}

void ReadScript(std::istream& script, const std::string& name, const std::function<void(Command)>& take) {
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        ++number;
        // An editor may start a UTF-8 file with a byte-order mark.
        if (number == 1 && line.compare(0, 3, kByteOrderMark) == 0) line.erase(0, 3);
        const std::string text = Trim(WithoutComment(line));
        if (text.empty() || text[0] == '#') continue;
        const std::string where = name + " line " + std::to_string(number);
        Command command{CommandKind::Items, {}, where};
        At(where, [&] {
            // The tool reads values as C strings: a NUL byte would cut them short.
            if (text.find('\0') != std::string::npos) throw UsageError("NUL byte in the line");
            std::istringstream words(text);
            std::string word;
            words >> word;
            const CommandInfo* info = FindCommand(word);
            if (info == nullptr) throw UsageError("unknown command " + Excerpt(word));
            if (info->kind == CommandKind::Run) throw UsageError("run cannot be used inside a script");
            std::vector<std::string> args;
            if (info->kind == CommandKind::Set) {
                std::string item;
                if (words >> item) args.push_back(item);
                std::string rest;
                std::getline(words, rest);
                if (!Trim(rest).empty()) args.push_back(Trim(rest));
            } else {
                while (words >> word) args.push_back(word);
            }
            command = Build(*info, std::move(args), where);
        });
        // Outside At: what `take` throws names its line itself.
        take(std::move(command));
    }
    if (script.bad()) throw UsageError("cannot read script " + Excerpt(name));
}

}  // namespace kxconfig
