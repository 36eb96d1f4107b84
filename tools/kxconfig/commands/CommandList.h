// The commands of a kxconfig run: their table, their help, and reading them
// from the command line or from a script, checked before any of them runs.
#ifndef KXCONFIG_COMMANDLIST_H
#define KXCONFIG_COMMANDLIST_H

#include <cstddef>
#include <functional>
#include <istream>
#include <string>
#include <vector>

namespace kxconfig {

enum class CommandKind {
    Items,
    Info,
    Get,
    Dump,
    Set,
    Diff,
    Commit,
    Channel,
    Capture,
    Run,
    Help,
    Serve,
    Restore,
    Discover
};

struct CommandInfo {
    const char* name;
    CommandKind kind;
    const char* arguments;  // as the usage line shows them
    int minArgs;
    int maxArgs;  // -1: no upper end
    const char* summary;
    const char* details;
};

struct Command {
    CommandKind kind;
    std::vector<std::string> args;
    std::string where;  // "FILE line N" for messages, or "" on the command line
};

// Every command, in the order the help lists them.
extern const CommandInfo g_commands[];
extern const std::size_t g_commandCount;

const CommandInfo* FindCommand(const std::string& name);

// "Usage: kxconfig [OPTIONS] set ITEM VALUE" and what the command does.
std::string CommandHelp(const CommandInfo& info);
// The channel number of "channel N" (or of the option `what`). Throws
// UsageError when `text` is not a whole number from 0 up.
int ChannelNumber(const std::string& text, const char* what = "channel");

// One line per command, for the program's help.
std::string CommandsOverview();

// Splits the words after the options into commands; a "run" stays in the
// list for CommandFeed to read its script. Throws UsageError for an unknown
// command or item, a wrong number of arguments, a value that is malformed
// JSON, a channel that is no number, or "help" (which goes alone, and is
// answered before the commands are read).
std::vector<Command> ReadCommands(const std::vector<std::string>& words);

// The commands of a script, each handed to `take` as its line is read: one
// a line, blank lines and # comments skipped, a byte-order mark before the
// first line too. A "#" after a blank ends the command and starts a
// comment, unless it is inside a quoted JSON string. The value of "set" is
// the rest of its line, so that it may hold spaces. Throws UsageError as
// ReadCommands does, naming the line, for a line with a NUL byte, or for a
// script that cannot be read.
void ReadScript(std::istream& script, const std::string& name, const std::function<void(Command)>& take);

}  // namespace kxconfig

#endif
