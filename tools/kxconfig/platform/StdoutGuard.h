// Keeps what the library prints off the tool's output. The library prints a
// failed commit's error code with printf on the process's standard output,
// from whichever thread commits. The guard, made once at start-up before any
// session runs, keeps a private duplicate of file descriptor 1 for the
// tool's own output and points descriptor 1 at a sink (/dev/null, NUL on
// Windows) for the rest of the run: whatever any thread prints to the
// process's standard output goes to the sink, and only what the tool writes
// to Out() reaches the place standard output pointed to.
#ifndef KXCONFIG_STDOUTGUARD_H
#define KXCONFIG_STDOUTGUARD_H

#include <ext/stdio_filebuf.h>

#include <memory>
#include <ostream>
#include <string>

#include "platform/Platform.h"

namespace kxconfig {

class StdoutGuard {
public:
    // Flushes what was printed so far, then redirects. When descriptor 1
    // cannot be duplicated or the sink cannot be opened, nothing is
    // redirected and Out() is std::cout.
    explicit StdoutGuard(const std::string& sink = platform::NullDevice());
    // Flushes Out() and points descriptor 1 back where it was.
    ~StdoutGuard();
    StdoutGuard(const StdoutGuard&) = delete;
    StdoutGuard& operator=(const StdoutGuard&) = delete;

    // The tool's output: where standard output pointed when the guard was
    // made. On a terminal every write is flushed at once, as stdio does
    // line by line.
    std::ostream& Out();

    // True when the tool's output is a terminal.
    bool IsTerminal() const { return m_terminal; }

private:
    int m_restore = -1;  // descriptor 1 as it was, -1 when nothing was redirected
    bool m_terminal = false;
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> m_buffer;  // owns its own duplicate
    std::unique_ptr<std::ostream> m_out;
};

}  // namespace kxconfig

#endif
