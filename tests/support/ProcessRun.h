// Starting a program with its standard streams on files, on POSIX and on
// Windows.
#ifndef TESTS_SUPPORT_PROCESSRUN_H
#define TESTS_SUPPORT_PROCESSRUN_H

#include <string>
#include <vector>

namespace testsupport {

// Runs `program` with `args`, standard input read from `in` and standard
// output and error written to `out` and `err`, and waits for it, at most
// `timeoutSeconds`. Returns its exit status (128 + the signal when a signal
// ended it), or -1 when it could not be started or did not end in time
// (then it is killed).
int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& in,
               const std::string& out, const std::string& err, int timeoutSeconds);

#if defined(_WIN32)
// One argument of a Windows command line as the C runtime's parser reads it
// back: quoted, with the backslashes before a quote doubled.
std::string Quoted(const std::string& arg);
#endif

// What a program wrote to `text` as a file of text output. A Windows program
// ends its lines with CR LF; they are read as LF there.
std::string TextOutput(const std::string& text);

}  // namespace testsupport

#endif
