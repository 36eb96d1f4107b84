// The benchmark program: the cost of every item call against the floor of
// the work it must do, the memory it holds, and how it scales over threads
// and document size. `--smoke` runs everything once, briefly, as a check
// that the program works; its figures mean nothing.
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchDocuments.h"
#include "worker/EncodeConfigConvert.h"
#include "ItemBenchmarks.h"
#include "MemoryChecks.h"
#include "ResultTable.h"
#include "ScalingBenchmarks.h"

namespace {

const double kMaxFloorRatio = 1.2;
const double kMinSpeedup8 = 6.0;
// Calls of the growth check on the built-in and on the large documents (a
// call on those costs about five times as much).
const long kGrowthCalls[] = {100000, 20000};
const long long kRoundingSlack = 256;

const long kBuiltInLogin = 1;
const long kLargeLogin = 2;
const long kFirstSizeLogin = 10;
const long kFirstThreadLogin = 100;

bool HasFlag(int argc, char** argv, const char* prefix) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], prefix, std::strlen(prefix)) == 0) return true;
    return false;
}

// The program's arguments with defaults for those the caller did not give.
std::vector<std::string> Arguments(int argc, char** argv, bool smoke) {
    std::vector<std::string> args{argv[0]};
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--smoke") != 0) args.push_back(argv[i]);
    const auto byDefault = [&](const char* flag, const char* value) {
        if (!HasFlag(argc, argv, flag)) args.push_back(std::string(flag) + "=" + value);
    };
    byDefault("--benchmark_min_time", smoke ? "0.0001" : "0.02");
    byDefault("--benchmark_repetitions", smoke ? "1" : "15");
    byDefault("--benchmark_enable_random_interleaving", smoke ? "false" : "true");
    return args;
}

int UsableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    return CPU_COUNT(&set);
}

double LoadAverage() {
    double load[3] = {0, 0, 0};
    return getloadavg(load, 3) < 0 ? -1 : load[0];
}

void PrintMachine() {
    std::printf("Machine: %u hardware threads, %d usable by this process, load average %.2f at start\n",
                std::thread::hardware_concurrency(), UsableCores(), LoadAverage());
}

bool PrintMemory(const bench::ChannelMemory& channel,
                 const std::vector<std::pair<std::string, bench::Growth>>& growth) {
    const double bound = static_cast<double>(channel.buffer + channel.mapNode);
    std::printf("\nMemory (heap bytes as the allocator hands them out, usable sizes)\n");
    std::printf("  held per cached channel: %.0f bytes; bound: %zu-byte buffer (%zu) + map node (%zu) = %.0f  %s\n",
                channel.heldPerChannel, CEncodeConfigConvert::kConfigBufferSize, channel.buffer, channel.mapNode, bound,
                channel.heldPerChannel <= bound ? "ok" : "OVER");
    bool flat = true;
    for (const auto& g : growth) {
        // A replaced buffer may come from a chunk a few bytes larger or
        // smaller than the one it replaces; blocks are counted exactly.
        const bool ok = g.second.blocks <= 0 && g.second.held <= kRoundingSlack;
        flat = flat && ok;
        std::printf(
            "  %ld calls over every item (%s documents): held blocks %+lld, held heap %+lld bytes, "
            "whole heap %+lld bytes  %s\n",
            g.second.calls, g.first.c_str(), static_cast<long long>(g.second.blocks),
            static_cast<long long>(g.second.held), static_cast<long long>(g.second.heapInUse), ok ? "flat" : "GROWS");
    }
    return channel.heldPerChannel <= bound && flat;
}

}  // namespace

int main(int argc, char** argv) {
    const bool smoke = HasFlag(argc, argv, "--smoke");
    std::vector<std::string> args = Arguments(argc, argv, smoke);
    std::vector<char*> argvOut;
    for (std::string& a : args) argvOut.push_back(a.data());
    int benchArgc = static_cast<int>(argvOut.size());
    benchmark::Initialize(&benchArgc, argvOut.data());
    if (benchmark::ReportUnrecognizedArguments(benchArgc, argvOut.data())) return 1;

    static const std::vector<bench::Scenario> items{
        {bench::BuiltInDocuments(), kBuiltInLogin},
        {bench::LargeDocuments(CEncodeConfigConvert::kConfigBufferSize), kLargeLogin},
    };
    static std::vector<bench::Scenario> sizes;
    for (int n : {1, 2, 4, 8}) sizes.push_back({bench::DocumentsWithEntries(n), kFirstSizeLogin + n});
    for (const bench::Scenario& s : items) bench::ServeDevice(s.loginID, s.docs.replies);
    for (const bench::Scenario& s : sizes) bench::ServeDevice(s.loginID, s.docs.replies);
    for (long t = 0; t < 8; ++t) bench::ServeDevice(kFirstThreadLogin + t, items[0].docs.replies);

    PrintMachine();
    const bench::ChannelMemory channel = bench::MeasureChannelMemory(kBuiltInLogin, 64);
    std::vector<std::pair<std::string, bench::Growth>> growth;
    for (std::size_t i = 0; i < items.size(); ++i)
        growth.push_back({items[i].docs.name, bench::MeasureGrowth(items[i].loginID, smoke ? 500 : kGrowthCalls[i])});

    benchmark::ConsoleReporter console;
    bench::ResultTable results(&console);
    for (const bench::Scenario& s : items) bench::RegisterItemBenchmarks(s);
    bench::RegisterSizeBenchmarks(sizes);
    benchmark::RunSpecifiedBenchmarks(&results);
    // The thread runs keep every usable core busy; interleaved with the
    // single-thread runs above they would slow them (clock and caches are
    // shared), so they come on their own, afterwards.
    benchmark::ClearRegisteredBenchmarks();
    bench::RegisterThreadBenchmarks(kFirstThreadLogin, &items[0].docs.replies);
    benchmark::RunSpecifiedBenchmarks(&results);

    int over = 0;
    int grown = 0;
    for (const bench::Scenario& s : items) over += bench::PrintItemTable(results, s, kMaxFloorRatio, &grown);
    const bool scales = bench::PrintThreadTable(results, kMinSpeedup8);
    const bool linear = bench::PrintSizeTable(results, sizes);
    const bool memory = PrintMemory(channel, growth) && grown == 0;

    std::printf("\nTargets%s\n", smoke ? " (smoke run: figures not meaningful)" : "");
    std::printf("  every item within %.1fx its floor: %s (%d over)\n", kMaxFloorRatio, over == 0 ? "holds" : "FAILS",
                over);
    std::printf("  no heap growth, per channel within buffer + map node: %s\n", memory ? "holds" : "FAILS");
    std::printf(
        "  8 threads >= %.0fx one thread: %s (%d usable cores, load average %.2f at the end; other\n"
        "    work on the machine takes cores from the threads)\n",
        kMinSpeedup8, scales ? "holds" : "FAILS", UsableCores(), LoadAverage());
    std::printf("  cost linear in document size: %s\n", linear ? "holds" : "FAILS");
    benchmark::Shutdown();
    return 0;
}
