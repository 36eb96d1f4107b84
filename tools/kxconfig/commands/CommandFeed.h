// The commands of a run, all read and checked before the first one runs,
// then handed out one at a time. A script's commands are not kept: each
// script is copied, as it is read, into a temporary file that no other
// process can open, and read again from there while the run goes on, so
// that a run's memory does not grow with the length of its scripts (and a
// script that changes after the check does not change the run).
#ifndef KXCONFIG_COMMANDFEED_H
#define KXCONFIG_COMMANDFEED_H

#include <cstddef>
#include <cstdio>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "commands/CommandList.h"

namespace kxconfig {

class CommandFeed {
public:
    // Reads the commands after the options and the scripts that "run"
    // names ("-": `input`). Throws UsageError for the first fault in any
    // of them (see ReadCommands and ReadScript), or for a script that
    // cannot be read or copied.
    CommandFeed(const std::vector<std::string>& words, std::istream& input);

    // Calls `run` with each command in order, a script's commands read
    // from its copy one at a time. Stops at what `run` throws.
    void ForEach(const std::function<void(const Command&)>& run) const;

    // The number of commands of the run, a script's lines counted in place
    // of its "run".
    std::size_t Size() const { return m_size; }
    // True when any of them is "serve".
    bool Serves() const { return m_serves; }
    // True when any of them is "discover".
    bool Discovers() const { return m_discovers; }
    // True when any of them is "commit".
    bool Commits() const { return m_commits; }

private:
    struct Script {
        std::string name;  // as messages name it
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> copy;
    };
    Script Copy(const std::string& path, std::istream& input) const;
    void Count(const Command& command);

    std::vector<Command> m_commands;  // the command line's, each "run" in its place
    std::vector<Script> m_scripts;    // one per "run", in order
    std::size_t m_size = 0;
    bool m_serves = false;
    bool m_discovers = false;
    bool m_commits = false;
};

}  // namespace kxconfig

#endif
