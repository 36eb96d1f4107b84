// The network benchmark: kxconfig's commands against kxdevice through a
// delayed link the program makes itself (a relay on loopback), counting
// the HTTP exchanges, connections and JSON-RPC calls of each against the
// ideal of one round trip per call; and the requests per second kxdevice
// answers beside a bare HTTP server. Prints Markdown tables. `--smoke`
// runs everything briefly and checks that it worked; its figures mean
// nothing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommandBench.h"
#include "LinkSettings.h"
#include "TestFiles.h"
#include "ThroughputBench.h"

namespace {

using netbench::CommandFigures;
using netbench::ThroughputFigures;

struct Settings {
    netbench::LinkSettings link;
    int repeats = 3;
    netbench::ThroughputSettings throughput;
    bool commands = true;
    bool requests = true;
    bool smoke = false;
};

std::vector<int> Numbers(const std::string& list) {
    std::vector<int> numbers;
    std::istringstream parts(list);
    std::string part;
    while (std::getline(parts, part, ',')) numbers.push_back(std::atoi(part.c_str()));
    return numbers;
}

const char* const kUsage =
    "network_bench [--smoke] [--rtt MS] [--no-handshake] [--repeats N] [--seconds S] [--clients N,N,...]\n"
    "              [--server-threads N] [--only commands|requests]";

Settings ParseArgs(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto next = [&]() -> std::string {
            if (i + 1 >= argc) throw std::runtime_error(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--smoke") {
            s.smoke = true;
            s.link.rttMs = 4;
            s.repeats = 1;
            s.throughput.seconds = 0.2;
            s.throughput.warmupSeconds = 0.1;
        } else if (arg == "--rtt") {
            s.link.rttMs = std::atoi(next().c_str());
        } else if (arg == "--no-handshake") {
            s.link.handshake = false;
        } else if (arg == "--repeats") {
            s.repeats = std::max(1, std::atoi(next().c_str()));
        } else if (arg == "--seconds") {
            s.throughput.seconds = std::atof(next().c_str());
        } else if (arg == "--clients") {
            s.throughput.clients = Numbers(next());
        } else if (arg == "--server-threads") {
            s.throughput.serverThreads = std::max(1, std::atoi(next().c_str()));
        } else if (arg == "--only") {
            const std::string which = next();
            s.commands = which == "commands";
            s.requests = which == "requests";
        } else {
            throw std::runtime_error("unknown argument " + arg + "\nusage: " + kUsage);
        }
    }
    return s;
}

// What a smoke run checks: every command made calls, every load was answered.
bool Worked(const std::vector<CommandFigures>& commands, const std::vector<ThroughputFigures>& loads) {
    bool worked = true;
    for (const CommandFigures& c : commands) {
        if (c.counts.ok <= 0 || c.counts.connections <= 0 || c.counts.unparsed != 0) {
            std::fprintf(stderr, "network_bench: %s: no calls counted through the relay\n", c.command.c_str());
            worked = false;
        }
    }
    for (const ThroughputFigures& l : loads) {
        if (l.device.counts.ok <= 0 || l.bare.counts.ok <= 0 || l.device.counts.failures + l.bare.counts.failures > 0) {
            std::fprintf(stderr, "network_bench: %d clients: requests failed\n", l.clients);
            worked = false;
        }
    }
    return worked;
}

void PrintCommands(const std::vector<CommandFigures>& figures, const Settings& s) {
    std::printf("kxconfig --device through a link of %d ms RTT (%d ms each way%s); median of %d runs each\n\n",
                s.link.rttMs, s.link.rttMs / 2,
                s.link.handshake ? ", a new connection's first bytes one RTT later: its handshake" : "", s.repeats);
    std::printf("%s\n", netbench::CommandTable(figures, s.link).c_str());
}

void PrintRequests(const std::vector<ThroughputFigures>& figures, const Settings& s) {
    std::printf(
        "requests/s on loopback, configManager.getConfig for %.1f s per run; each client a thread with one kept "
        "connection and one reused Digest nonce; both servers %d threads\n\n",
        s.throughput.seconds, s.throughput.serverThreads);
    std::printf("%s\n", netbench::ThroughputTable(figures).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::setvbuf(stdout, nullptr, _IOLBF, 0);
        const Settings s = ParseArgs(argc, argv);
        testsupport::TempDir dir("network-bench");
        std::vector<CommandFigures> commands;
        std::vector<ThroughputFigures> loads;
        if (s.commands) {
            commands = netbench::RunCommands(s.link, s.repeats, dir);
            PrintCommands(commands, s);
        }
        if (s.requests) {
            loads = netbench::RunThroughput(s.throughput);
            PrintRequests(loads, s);
        }
        return !s.smoke || Worked(commands, loads) ? 0 : 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "network_bench: %s\n", error.what());
        return 1;
    }
}
