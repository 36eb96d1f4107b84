/*
 * Registers two families of benchmarks and prints a table with a verdict for each. The thread
 * family runs every reader and writer on 1 to 8 threads beside a floor of the same work; the size
 * family runs three chosen calls over each scenario. Registration only stores pointers and
 * arguments, so the benchmarks must run between registering and printing. Both sides build or
 * share the same benchmark names, and the results are found by them.
 */
#include "ScalingBenchmarks.h"

#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "DeviceCalls.h"
#include "ItemFloors.h"

namespace bench {
namespace {

const int kThreadCounts[] = {1, 2, 4, 8};
const char* const kThreadBench = "threads/every-item/library";
const char* const kThreadFloorBench = "threads/every-item/floor";

// Every reader and writer once per iteration, on the thread's own device.
void EveryItemOnOwnDevice(benchmark::State& state, long firstLoginID,
                          const std::map<std::string, Json::Value>* written) {
    // Runs once in each thread, so no two threads share a device; `written` is shared and only
    // read.
    CKXConfigDevice device(firstLoginID + state.thread_index());
    // One untimed round first, so that first-use work on the new device is not timed.
    CallEveryItem(device, *written);
    for (auto _ : state) CallEveryItem(device, *written);
}

// The floor of every reader and writer once per iteration.
void EveryItemFloor(benchmark::State& state, const std::vector<FloorWork>* works, const DeviceReplies* replies) {
    // Warmed up like the library's benchmark, to keep the two comparable.
    for (const FloorWork& w : *works) RunFloor(w, *replies);
    for (auto _ : state)
        for (const FloorWork& w : *works) RunFloor(w, *replies);
}

struct SizeCase {
    const char* item;
    bool write;
    bool caps;  // the call handles the capability reply too
};
// A reader that asks for capabilities, one that does not, and a writer.
const SizeCase kSizeCases[] = {{"Resolution", false, true}, {"GOP", false, false}, {"BitRate", true, false}};

// Registration and lookup both use this name, so it must be unique per case and scenario:
// "size/query/GOP/" and the scenario's name, for example.
std::string SizeBenchName(const SizeCase& c, const Scenario& s) {
    return std::string("size/") + (c.write ? "set/" : "query/") + c.item + "/" + s.docs.name;
}

void SizeCall(benchmark::State& state, const Scenario* s, SizeCase c, Json::Value written) {
    CKXConfigDevice device(s->loginID);
    const std::string name = c.item;
    Json::Value item;
    // Queries once before timing, for writers too, so the loop does not measure the device's first
    // call.
    QueryItem(device, name, item);
    if (c.write) {
        for (auto _ : state) SetItem(device, name, written);
    } else {
        for (auto _ : state) {
            QueryItem(device, name, item);
            // Keeps the compiler from dropping a result that nothing reads.
            benchmark::DoNotOptimize(item);
        }
    }
}

}  // namespace

void RegisterThreadBenchmarks(long firstLoginID, const DeviceReplies* replies) {
    // Static because the benchmarks hold pointers to both objects and run after this function has
    // returned. They are filled on the first call, with that call's login ID.
    static const std::map<std::string, Json::Value> written = WrittenItems(firstLoginID);
    static const std::vector<FloorWork> works = EveryItemFloorWork(firstLoginID);
    auto* lib = benchmark::RegisterBenchmark(kThreadBench, EveryItemOnOwnDevice, firstLoginID, &written);
    auto* floor = benchmark::RegisterBenchmark(kThreadFloorBench, EveryItemFloor, &works, replies);
    for (auto* b : {lib, floor}) {
        for (int n : kThreadCounts) b->Threads(n);
        // A round takes milliseconds: runs long enough to hide the thread starts.
        b->UseRealTime()->MinTime(0.5);
    }
}

bool PrintThreadTable(const ResultTable& results, double minSpeedup) {
    std::printf("\nThreads, each on its own device object (%zu calls per round: every reader, then every writer)\n",
                CallsPerRound());
    // CPU time per round that stays level while the wall time per round
    // rises means threads waited for a core, not that they did more work.
    std::printf("%8s %14s %10s %14s %14s %14s\n", "threads", "calls/s", "speedup", "wall us/round", "CPU us/round",
                "floor speedup");
    const Summary one = results.Find(kThreadBench, 1);
    const Summary floorOne = results.Find(kThreadFloorBench, 1);
    // Stays 0 when the 8-thread or the one-thread run has no result, so a positive `minSpeedup`
    // then fails.
    double speedup8 = 0;
    for (int n : kThreadCounts) {
        const Summary s = results.Find(kThreadBench, n);
        const Summary f = results.Find(kThreadFloorBench, n);
        if (!s.found || !one.found) continue;
        // Ratio of rounds per second: 600 on 8 threads against 100 on one is a speedup of 6.
        const double speedup = s.perSecond / one.perSecond;
        const double floorSpeedup = f.found && floorOne.found ? f.perSecond / floorOne.perSecond : 0;
        if (n == 8) speedup8 = speedup;
        std::printf("%8d %14.0f %10.2f %14.1f %14.1f %14.2f\n", n, s.perSecond * CallsPerRound(), speedup, s.ns / 1000,
                    s.cpuNs / 1000, floorSpeedup);
    }
    return speedup8 >= minSpeedup;
}

// Each benchmark keeps a pointer to its element of `sizes`, so the vector must stay alive and
// unchanged until the benchmarks have run. The case and the written value are passed by value.
void RegisterSizeBenchmarks(const std::vector<Scenario>& sizes) {
    for (const Scenario& s : sizes) {
        const std::map<std::string, Json::Value> written = WrittenItems(s.loginID);
        for (const SizeCase& c : kSizeCases)
            benchmark::RegisterBenchmark(SizeBenchName(c, s).c_str(), SizeCall, &s, c,
                                         c.write ? written.at(c.item) : Json::Value());
    }
}

bool PrintSizeTable(const ResultTable& results, const std::vector<Scenario>& sizes) {
    std::printf("\nDocument size: one call against the format entries per stream\n");
    std::printf("%-16s %8s %10s %10s %10s %12s %14s\n", "call", "entries", "config B", "caps B", "ns/call",
                "ns/KB text", "marginal ns/KB");
    // Can only turn false with results for three or more sizes: two sizes give a single marginal
    // cost, which is then both first and last.
    bool linear = true;
    for (const SizeCase& c : kSizeCases) {
        double firstMarginal = 0;
        double lastMarginal = 0;
        double prevNs = 0;
        double prevBytes = 0;
        for (const Scenario& s : sizes) {
            const Summary r = results.Find(SizeBenchName(c, s));
            if (!r.found) continue;
            const bool withCaps = c.caps;
            // Counts the reply text the call handles, so ns/KB is comparable between calls with
            // and without capabilities.
            const double bytes =
                static_cast<double>(s.docs.replies.config.size() + (withCaps ? s.docs.replies.caps.size() : 0));
            char marginalText[24] = "-";
            if (prevBytes > 0) {
                // Cost of the added text alone, which leaves out the fixed cost of a call: from 10
                // KB at 50,000 ns to 20 KB at 90,000 ns is 4,000 ns/KB. Scenarios must come in
                // order of growing text, as equal sizes would divide by zero.
                const double marginal = (r.ns - prevNs) / ((bytes - prevBytes) / 1024);
                // Zero means not set yet. With a first marginal of 4,000, a last one above 5,200
                // counts as faster than linear.
                if (firstMarginal == 0) firstMarginal = marginal;
                lastMarginal = marginal;
                std::snprintf(marginalText, sizeof marginalText, "%.0f", marginal);
            }
            std::printf("%-16s %8d %10zu %10zu %10.0f %12.0f %14s\n",
                        (std::string(c.write ? "set " : "query ") + c.item).c_str(), s.docs.entriesPerStream,
                        s.docs.replies.config.size(), withCaps ? s.docs.replies.caps.size() : 0, r.ns,
                        r.ns / (bytes / 1024), marginalText);
            // A scenario without a result never gets here, so the next marginal spans the gap from
            // the last one found.
            prevNs = r.ns;
            prevBytes = bytes;
        }
        // Linear: the cost of each added kilobyte does not rise with size.
        if (firstMarginal > 0 && lastMarginal > 1.3 * firstMarginal) linear = false;
    }
    return linear;
}

}  // namespace bench
