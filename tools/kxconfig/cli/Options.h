// The options of a kxconfig run, read from the command line with CLI11.
#ifndef KXCONFIG_OPTIONS_H
#define KXCONFIG_OPTIONS_H

#include "settings/RunOptions.h"

namespace kxconfig {

// What parsing the command line asks for.
struct ParsedLine {
    bool exit = false;  // help or version was printed, or the line was wrong
    int status = 0;     // the exit status then
    RunOptions options;
};

// Parses argv. Prints help, the version or a one-line error itself.
ParsedLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace kxconfig

#endif
