// Starting, watching and stopping a child program on POSIX: the pieces the
// tests and benchmarks that run kxdevice and kxconfig share. Bounded
// everywhere: every wait takes a time limit.
#ifndef TESTS_SUPPORT_CHILDPROCESS_H
#define TESTS_SUPPORT_CHILDPROCESS_H

#include <cstddef>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "KxdeviceLines.h"

namespace testsupport {

// This process's environment without the variables named in `set`, then
// each of them as NAME=value whose value is not null.
std::vector<std::string> Environment(const std::vector<std::pair<std::string, const char*>>& set);

// Where a child's standard streams go.
struct ChildStreams {
    int inFd = -1;                  // standard input from this descriptor when it is >= 0,
    std::string in = "/dev/null";   // else from this file
    int outFd = -1;                 // standard output on this descriptor when it is >= 0 (inFd's too: a terminal),
    std::string out = "/dev/null";  // else on this file, created or truncated
    std::string err = "/dev/null";  // standard error on this file, created or truncated
    int closeFd = -1;               // a descriptor the child must not keep (a pipe's read end)
};

// Starts `words` (the program's path first) with `env` ("NAME=value" each)
// and `streams`. Returns its process id, or -1 when it cannot start. This
// is the one way the tests and benchmarks start a program on POSIX.
pid_t SpawnChild(const std::vector<std::string>& words, const std::vector<std::string>& env,
                 const ChildStreams& streams);

// SpawnChild with standard output on a new pipe and standard error on the
// file `errPath`: the process id, or -1 when it cannot start, and in
// `readFd` the pipe's end to read (-1 then too), which the caller closes.
pid_t SpawnReadingOutput(const std::vector<std::string>& words, const std::vector<std::string>& env,
                         const std::string& errPath, int& readFd);

// SpawnChild, then waits for the child at most `timeoutMs`: its exit status
// (128 + the signal that ended it), or -1 when it could not start or did
// not end in time (then it is killed).
int RunChild(const std::vector<std::string>& words, const std::vector<std::string>& env, const ChildStreams& streams,
             int timeoutMs);

// Waits for the child at most `timeoutMs` (0: only looks): its exit status
// (128 + the signal that ended it), or -1 when it still runs.
int WaitFor(pid_t pid, int timeoutMs);

// Sends `signal` to the child, then waits for it as WaitFor.
int SignalAndWait(pid_t pid, int signal, int timeoutMs);

// Reads lines from `fd` until `count` came, it ended or `timeoutMs` passed;
// the lines without their line ends.
std::vector<std::string> ReadLines(int fd, std::size_t count, int timeoutMs);

// Reads `fd` until what came holds `marker` and ends a line, it ended or
// `timeoutMs` passed; all that came.
std::string ReadThrough(int fd, const std::string& marker, int timeoutMs);

// The ports of the lines of `text` that start with kListeningPrefix, in order.
std::vector<int> ListeningPorts(const std::string& text);

}  // namespace testsupport

#endif
