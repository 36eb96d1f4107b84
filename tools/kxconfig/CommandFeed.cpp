#include "CommandFeed.h"

#include <ext/stdio_filebuf.h>

#include <fstream>

#include "Errors.h"

namespace kxconfig {

namespace {

// Reads the script in `file` from its start, handing each command to
// `take`.
void ReadCopy(std::FILE* file, const std::string& name, const std::function<void(Command)>& take) {
    std::rewind(file);
    // The buffer reads through the stream's own descriptor; it is left
    // open for the next pass.
    __gnu_cxx::stdio_filebuf<char> buffer(file, std::ios::in);
    std::istream script(&buffer);
    ReadScript(script, name, take);
}

}  // namespace

CommandFeed::CommandFeed(const std::vector<std::string>& words, std::istream& input) {
    m_commands = ReadCommands(words);
    for (const Command& command : m_commands) {
        if (command.kind != CommandKind::Run) continue;
        m_scripts.push_back(Copy(command.args[0], input));
        const Script& script = m_scripts.back();
        ReadCopy(script.copy.get(), script.name, [](Command) {});
    }
}

CommandFeed::Script CommandFeed::Copy(const std::string& path, std::istream& input) const {
    Script script{path == "-" ? "standard input" : path, {nullptr, &std::fclose}};
    std::ifstream file;
    if (path != "-") {
        file.open(path, std::ios::binary);
        if (!file) throw UsageError("cannot read script " + path);
    }
    std::istream& source = path == "-" ? input : file;
    // Removed from its directory as it is made: it goes when the run ends,
    // however it ends.
    script.copy.reset(std::tmpfile());
    if (!script.copy) throw UsageError("cannot make a temporary copy of script " + script.name);
    char chunk[64 * 1024];
    while (source.read(chunk, sizeof chunk) || source.gcount() > 0) {
        const std::size_t count = static_cast<std::size_t>(source.gcount());
        if (std::fwrite(chunk, 1, count, script.copy.get()) != count) {
            throw UsageError("cannot make a temporary copy of script " + script.name);
        }
    }
    if (source.bad()) throw UsageError("cannot read script " + script.name);
    if (std::fflush(script.copy.get()) != 0) {
        throw UsageError("cannot make a temporary copy of script " + script.name);
    }
    return script;
}

void CommandFeed::ForEach(const std::function<void(const Command&)>& run) const {
    std::size_t next = 0;
    for (const Command& command : m_commands) {
        if (command.kind != CommandKind::Run) {
            run(command);
            continue;
        }
        const Script& script = m_scripts[next++];
        ReadCopy(script.copy.get(), script.name, [&](Command line) { run(line); });
    }
}

}  // namespace kxconfig
