/*
 * Measures each query and set item twice, once through the library and once as the bare JSON work
 * it needs, and prints the pairs with their ratio. Rows lists the items with their floor work and
 * is used both to register the benchmarks and to print the table. The two phases meet through the
 * benchmark names, which BenchName builds the same way each time. The devices must be served
 * before either phase, since Rows sends real queries to find out what each reader does.
 */
#include "ItemBenchmarks.h"

#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "AllocCounter.h"
#include "DeviceCalls.h"
#include "device/ItemDispatch.h"
#include "ItemFloors.h"

using configdevice::g_queryItemCount;
using configdevice::g_queryItems;
using configdevice::g_setItemCount;
using configdevice::g_setItems;

namespace bench {
namespace {

enum class Direction { Query, Set };

const char* DirectionName(Direction d) { return d == Direction::Query ? "query" : "set"; }

// The key under which a result is stored and found again, such as "query/builtin/GOP/library" for
// the item GOP. Registration and printing must both use it, or PrintItemTable finds no result and
// leaves the row out.
std::string BenchName(Direction d, const Scenario& s, const std::string& item, const char* side) {
    return std::string(DirectionName(d)) + "/" + s.docs.name + "/" + item + "/" + side;
}

// What a reader must do, read off the requests it sends: on a new device
// (does it read the configuration at all?) and on a cached channel (does
// it fetch anew, does it ask for capabilities?).
FloorWork QueryWork(long loginID, const std::string& name) {
    // Compares the request counts around two identical calls. Fetch counts of 0, 1 and 1 mean that
    // the reader needs the configuration but takes it from the cache the second time: parse is
    // true, fetch is false. Counts of 0, 1 and 2 make both true. The counts are per thread, so
    // both calls and all three readings belong on one thread.
    CKXConfigDevice device(loginID);
    Json::Value item;
    const RequestCounts before = ThreadRequestCounts();
    QueryItem(device, name, item);
    const RequestCounts first = ThreadRequestCounts();
    QueryItem(device, name, item);
    const RequestCounts second = ThreadRequestCounts();
    // Starts with all flags false; write stays so, because a reader stores nothing back.
    FloorWork work{};
    work.parse = first.fetches > before.fetches;
    work.fetch = second.fetches > first.fetches;
    work.caps = second.caps > first.caps;
    return work;
}

// Writers never contact the device: each parses the cached text and stores
// the document back.
FloorWork SetWork() { return FloorWork{true, false, false, true}; }

void ReportAllocations(benchmark::State& state, const AllocWindow& window) {
    // Read before the counters are filled in, because their map entries and names may allocate on
    // this same thread.
    const AllocStats delta = window.Delta();
    // Allocations and bytes are averaged over the iterations: 5000 allocations in 1000 iterations
    // are reported as 5. The two growth figures below remain totals, so that even one block kept
    // during the whole loop shows up as 1 and is not divided away.
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(delta.count), benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(delta.bytes), benchmark::Counter::kAvgIterations);
    state.counters["growth"] = static_cast<double>(delta.blocks);
    state.counters["growthBytes"] = static_cast<double>(delta.held);
}

void QueryLibrary(benchmark::State& state, const Scenario* s, std::string name) {
    CKXConfigDevice device(s->loginID);
    Json::Value item;
    QueryItem(device, name, item);  // the channel is cached from here on
    // Opened after the first query, so what that call allocates to fill the cache is not taken for
    // growth of the timed loop.
    const AllocWindow window;
    for (auto _ : state) {
        QueryItem(device, name, item);
        benchmark::DoNotOptimize(item);
    }
    ReportAllocations(state, window);
}

// The item to write is passed by value and prepared beforehand, so the loop times the write alone
// and not the reading of its input.
void SetLibrary(benchmark::State& state, const Scenario* s, std::string name, Json::Value written) {
    CKXConfigDevice device(s->loginID);
    Json::Value probe;
    QueryItem(device, "GOP", probe);  // caches the channel
    SetItem(device, name, written);   // from here on the cached text is the written form
    const AllocWindow window;
    for (auto _ : state) SetItem(device, name, written);
    ReportAllocations(state, window);
}

void Floor(benchmark::State& state, const Scenario* s, FloorWork work) {
    // One untimed run first, as on the library side, so that memory set up on first use stays out
    // of the window.
    RunFloor(work, s->docs.replies);
    const AllocWindow window;
    for (auto _ : state) RunFloor(work, s->docs.replies);
    ReportAllocations(state, window);
}

// Parse with caps, for example, gives "parse+caps".
std::string WorkText(const FloorWork& w) {
    if (!w.parse) return "none";
    std::string text = "parse";
    if (w.fetch) text += "+fetch";
    if (w.caps) text += "+caps";
    if (w.write) text += "+write";
    return text;
}

// One line of the printed table, and the source of one library and one floor benchmark.
struct Row {
    Direction direction;
    std::string name;
    FloorWork work;
};

// Each call probes every reader again through QueryWork, at two queries per item, while writers
// share one fixed floor. Readers come first, then writers, each in the order of the library's
// lists.
std::vector<Row> Rows(long loginID) {
    std::vector<Row> rows;
    for (std::size_t i = 0; i < g_queryItemCount; ++i)
        rows.push_back({Direction::Query, g_queryItems[i].name, QueryWork(loginID, g_queryItems[i].name)});
    for (std::size_t i = 0; i < g_setItemCount; ++i) rows.push_back({Direction::Set, g_setItems[i].name, SetWork()});
    return rows;
}

}  // namespace

// Gives one entry per item in the order of Rows; equal floors are not merged.
std::vector<FloorWork> EveryItemFloorWork(long loginID) {
    std::vector<FloorWork> works;
    for (const Row& row : Rows(loginID)) works.push_back(row.work);
    return works;
}

void RegisterItemBenchmarks(const Scenario& scenario) {
    // Needed only while registering: each set benchmark gets its own copy of its item. The
    // scenario, in contrast, is passed on as a pointer, which is why it has to outlive the run.
    const std::map<std::string, Json::Value> written = WrittenItems(scenario.loginID);
    for (const Row& row : Rows(scenario.loginID)) {
        const std::string lib = BenchName(row.direction, scenario, row.name, "library");
        if (row.direction == Direction::Query)
            benchmark::RegisterBenchmark(lib.c_str(), QueryLibrary, &scenario, row.name);
        else
            benchmark::RegisterBenchmark(lib.c_str(), SetLibrary, &scenario, row.name, written.at(row.name));
        const std::string floor = BenchName(row.direction, scenario, row.name, "floor");
        benchmark::RegisterBenchmark(floor.c_str(), Floor, &scenario, row.work);
    }
}

int PrintItemTable(const ResultTable& results, const Scenario& s, double maxRatio, int* grown) {
    std::printf(
        "\nItems on the %s documents (configuration reply %zu bytes, capability reply %zu bytes, %d entries per "
        "stream)\n",
        s.docs.name.c_str(), s.docs.replies.config.size(), s.docs.replies.caps.size(), s.docs.entriesPerStream);
    std::printf("%-5s %-19s %-17s %10s %10s %6s %7s %7s %8s %8s %11s\n", "", "item", "floor work", "library", "floor",
                "ratio", "allocs", "floor", "bytes", "floor", "growth");
    std::printf("%-5s %-19s %-17s %10s %10s %6s %7s %7s %8s %8s %11s\n", "", "", "", "ns/call", "ns/call", "", "/call",
                "allocs", "/call", "bytes", "blocks/B");
    int over = 0;
    for (const Row& row : Rows(s.loginID)) {
        const Summary lib = results.Find(BenchName(row.direction, s, row.name, "library"));
        const Summary floor = results.Find(BenchName(row.direction, s, row.name, "floor"));
        // An item lacking either result, as when a benchmark filter left it out, is neither
        // printed nor counted.
        if (!lib.found || !floor.found) continue;
        // Without parse or fetch there is no document work to compare with, so the item shows "-"
        // as its ratio and cannot be over.
        const bool hasFloor = row.work.parse || row.work.fetch;
        // With a limit of 1.2, 1150 ns against a floor of 1000 ns gives 1.15 and passes, while
        // 1250 ns gives 1.25 and is marked OVER.
        const double ratio = hasFloor && floor.ns > 0 ? lib.ns / floor.ns : 0;
        const bool fast = !hasFloor || ratio <= maxRatio;
        // Only a rise in held blocks counts as growth; ending with fewer blocks than at the start
        // is fine.
        const bool flat = lib.maxGrowth <= 0;
        if (!fast) ++over;
        // Added to and not reset here, so the caller can sum over several scenarios with one
        // variable that it sets to zero first.
        if (!flat) ++*grown;
        char ratioText[16];
        if (hasFloor)
            std::snprintf(ratioText, sizeof ratioText, "%.2f", ratio);
        else
            std::snprintf(ratioText, sizeof ratioText, "-");
        char growthText[32];
        // Blocks, then bytes, both with their sign: 2 blocks and 96 bytes print as "+2/+96".
        std::snprintf(growthText, sizeof growthText, "%+.0f/%+.0f", lib.maxGrowth, lib.maxGrowthBytes);
        std::printf("%-5s %-19s %-17s %10.0f %10.0f %6s %7.1f %7.1f %8.0f %8.0f %11s  %s%s\n",
                    DirectionName(row.direction), row.name.c_str(), WorkText(row.work).c_str(), lib.ns, floor.ns,
                    ratioText, lib.allocs, floor.allocs, lib.bytes, floor.bytes, growthText,
                    fast ? (hasFloor ? "ok" : "no document work") : "OVER", flat ? "" : " GROWS");
    }
    return over;
}

}  // namespace bench
