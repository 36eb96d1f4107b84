/*
 * Times a fixed list of kxconfig commands against one kxdevice and renders the medians as a
 * Markdown table. RunCommands starts the device, adds a route to the relay and only then starts
 * it: the route needs the device's port, and a running relay takes no new routes. Measure runs one
 * command at a time, alternating relayed and direct runs, so a change in the relay's totals
 * belongs to a single run.
 */
#include "CommandBench.h"

#include <algorithm>
#include <stdexcept>

#include "ChildProcess.h"
#include "KxdeviceServer.h"
#include "MarkdownTable.h"

namespace netbench {

namespace {

const int kCommandMs = 600000;  // one kxconfig run at most

const std::vector<std::vector<std::string>> kCommands = {
    {"get", "BitRate"}, {"dump"}, {"set", "BitRate", "2048", "commit"}};

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// One kxconfig run against 127.0.0.1:port: its wall time in milliseconds.
double RunKxconfig(int port, const std::vector<std::string>& command, const testsupport::TempDir& dir) {
    // The password travels in the child's environment, not among these words.
    std::vector<std::string> words{KXCONFIG_PATH, "--device", "http://127.0.0.1:" + std::to_string(port), "--user",
                                   kUser};
    words.insert(words.end(), command.begin(), command.end());
    testsupport::ChildStreams streams;
    streams.err = dir.Path("kxconfig.err");
    // The clock spans the whole child, so process start and exit count in the relayed and the
    // direct figure alike.
    const Clock::time_point start = Clock::now();
    const int status = testsupport::RunChild(words, PasswordEnvironment(), streams, kCommandMs);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (status != 0)
        throw std::runtime_error("kxconfig " + Joined(command) + " failed: " + testsupport::ReadFile(streams.err));
    return ms;
}

// Sorts its own copy, so the caller's run order survives. An even number gives the upper middle
// value: four values give index 2, the third smallest. It needs at least one value.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool SameCounts(const RouteCounts& a, const RouteCounts& b) {
    return a.connections == b.connections && a.replies == b.replies && a.challenges == b.challenges && a.ok == b.ok;
}

CommandFigures Measure(DelayRelay& relay, int relayPort, int devicePort, const std::vector<std::string>& command,
                       int repeats, const testsupport::TempDir& dir) {
    CommandFigures figures;
    figures.command = Joined(command);
    std::vector<double> walls;
    std::vector<double> direct;
    std::vector<RouteCounts> counts;
    for (int i = 0; i < repeats; ++i) {
        const RouteCounts before = relay.Total();
        walls.push_back(RunKxconfig(relayPort, command, dir));
        counts.push_back(relay.Total() - before);
        direct.push_back(RunKxconfig(devicePort, command, dir));
    }
    figures.wallMs = Median(walls);
    figures.directMs = Median(direct);
    // Median returns one of the values unchanged, not a mean, so an exact comparison finds its
    // run. Walls of 30, 10 and 20 ms give 20 at index 2, and counts[2] is reported; equal times
    // take the earliest run.
    const auto median = std::find(walls.begin(), walls.end(), figures.wallMs) - walls.begin();
    figures.counts = counts[static_cast<std::size_t>(median)];
    for (const RouteCounts& c : counts) figures.countsVary = figures.countsVary || !SameCounts(c, counts.front());
    return figures;
}

}  // namespace

std::vector<CommandFigures> RunCommands(const LinkSettings& link, int repeats, const testsupport::TempDir& dir) {
    KxdeviceServer device({}, dir.Path("kxdevice.err"));
    DelayRelay relay(link);
    const int relayPort = relay.AddRoute(device.Ports().at(0));
    relay.Start();
    std::vector<CommandFigures> all;
    for (const auto& command : kCommands)
        all.push_back(Measure(relay, relayPort, device.Ports()[0], command, repeats, dir));
    return all;
}

std::string CommandTable(const std::vector<CommandFigures>& figures, const LinkSettings& link) {
    MarkdownTable table({"kxconfig command", "HTTP exchanges", "of them 401", "TCP connections", "JSON-RPC calls",
                         "wall, " + std::to_string(link.rttMs) + " ms RTT", "ideal: calls × RTT", "wall / ideal",
                         "wall, no link"});
    for (const CommandFigures& f : figures) {
        // The ideal counts 2xx replies alone: three at 20 ms make 60 ms, and a wall time of 90 ms
        // then shows as 1.50 ×.
        table.Row({"`" + f.command + "`", std::to_string(f.counts.replies) + (f.countsVary ? " (varies)" : ""),
                   std::to_string(f.counts.challenges), std::to_string(f.counts.connections),
                   std::to_string(f.counts.ok), Format("%.0f ms", f.wallMs), Format("%.0f ms", f.IdealMs(link)),
                   Format("%.2f ×", f.wallMs / f.IdealMs(link)), Format("%.0f ms", f.directMs)});
    }
    return table.Text();
}

}  // namespace netbench
