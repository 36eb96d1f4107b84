// kxconfig's network path, one command at a time: each command a fresh
// kxconfig process against kxdevice through the delay relay, with its HTTP
// exchanges, connections and JSON-RPC calls counted by the relay, its wall
// time, and the ideal: one round trip per call.
#ifndef BENCH_NETWORK_COMMANDBENCH_H
#define BENCH_NETWORK_COMMANDBENCH_H

#include <string>
#include <vector>

#include "DelayRelay.h"
#include "LinkSettings.h"
#include "TestFiles.h"

namespace netbench {

struct CommandFigures {
    std::string command;
    RouteCounts counts;       // of the run of median wall time
    bool countsVary = false;  // the runs did not all count the same
    double wallMs = 0;        // median through the link
    double directMs = 0;      // median straight to kxdevice, no link
    double IdealMs(const LinkSettings& link) const { return static_cast<double>(counts.ok) * link.rttMs; }
};

// Runs each command `repeats` times through the link and as often without it.
std::vector<CommandFigures> RunCommands(const LinkSettings& link, int repeats, const testsupport::TempDir& dir);

std::string CommandTable(const std::vector<CommandFigures>& figures, const LinkSettings& link);

}  // namespace netbench

#endif
