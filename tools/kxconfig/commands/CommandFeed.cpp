#include "commands/CommandFeed.h"

#include <sstream>
#include <streambuf>

#include "core/DisplayText.h"
#include "core/Errors.h"
#include "core/FileAccess.h"
#include "platform/Platform.h"

namespace kxconfig {

namespace {

// Reads a C stream through a buffer of its own, from where the stream is.
class FileReadBuffer : public std::streambuf {
public:
    explicit FileReadBuffer(std::FILE* file) : m_file(file) {}

protected:
    int_type underflow() override {
        const std::size_t count = std::fread(m_chunk, 1, sizeof m_chunk, m_file);
        if (count == 0) return traits_type::eof();
        setg(m_chunk, m_chunk, m_chunk + count);
        return traits_type::to_int_type(m_chunk[0]);
    }

private:
    std::FILE* m_file;
    char m_chunk[64 * 1024];
};

// Reads the script in `file` from its start, handing each command to
// `take`. The file stays open for the next pass.
void ReadCopy(std::FILE* file, const std::string& name, const std::function<void(Command)>& take) {
    std::rewind(file);
    FileReadBuffer buffer(file);
    std::istream script(&buffer);
    ReadScript(script, name, take);
    if (std::ferror(file)) throw UsageError("cannot read the copy of script " + Excerpt(name));
}

}  // namespace

CommandFeed::CommandFeed(const std::vector<std::string>& words, std::istream& input) {
    m_commands = ReadCommands(words);
    for (const Command& command : m_commands) {
        if (command.kind != CommandKind::Run) {
            Count(command);
            continue;
        }
        m_scripts.push_back(Copy(command.args[0], input));
        const Script& script = m_scripts.back();
        ReadCopy(script.copy.get(), script.name, [&](const Command& line) { Count(line); });
    }
}

void CommandFeed::Count(const Command& command) {
    ++m_size;
    if (command.kind == CommandKind::Serve) m_serves = true;
    if (command.kind == CommandKind::Discover) m_discovers = true;
    if (command.kind == CommandKind::Commit) m_commits = true;
}

CommandFeed::Script CommandFeed::Copy(const std::string& path, std::istream& input) const {
    Script script{path == "-" ? "standard input" : path, {nullptr, &std::fclose}};
    // A regular file of bounded size, read whole; a pipe goes to "run -".
    std::istringstream file(path == "-" ? std::string() : ReadTextFile(path, "script"));
    std::istream& source = path == "-" ? input : file;
    script.copy.reset(platform::OpenPrivateTemporary());
    const std::string cannotCopy = "cannot make a temporary copy of script " + Excerpt(script.name);
    if (!script.copy) throw UsageError(cannotCopy);
    char chunk[64 * 1024];
    while (source.read(chunk, sizeof chunk) || source.gcount() > 0) {
        const std::size_t count = static_cast<std::size_t>(source.gcount());
        if (std::fwrite(chunk, 1, count, script.copy.get()) != count) throw UsageError(cannotCopy);
    }
    if (source.bad()) throw UsageError("cannot read script " + Excerpt(script.name));
    if (std::fflush(script.copy.get()) != 0) throw UsageError(cannotCopy);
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
        ReadCopy(script.copy.get(), script.name, [&](const Command& line) { run(line); });
    }
}

}  // namespace kxconfig
