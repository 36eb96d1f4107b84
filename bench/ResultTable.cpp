/*
 * Turns finished benchmark runs into per-iteration figures, stored under name and thread count,
 * and later answers with their medians. The figures come from the single repetitions; the
 * library's own median aggregates go only to the display reporter, which may be null. A lookup
 * finds something only after the runs have been reported.
 */
#include "ResultTable.h"

#include <algorithm>

namespace bench {
namespace {

std::string Key(const std::string& name, int threads) { return name + "#" + std::to_string(threads); }

// A counter the benchmark did not set reads as 0.
double CounterOf(const benchmark::BenchmarkReporter::Run& run, const char* name) {
    auto it = run.counters.find(name);
    return it == run.counters.end() ? 0.0 : it->second.value;
}

// Takes a copy because it sorts. An even count averages the middle two: 1, 2, 4, 9 gives 3.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

bool ResultTable::ReportContext(const Context& context) {
    return m_display == nullptr || m_display->ReportContext(context);
}

void ResultTable::ReportRuns(const std::vector<Run>& runs) {
    std::vector<Run> medians;
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Aggregate) {
            if (run.aggregate_name == "median") medians.push_back(run);
            continue;
        }
        // Skips failed runs and keeps the divisions below away from zero.
        if (run.error_occurred || run.iterations == 0 || run.real_accumulated_time <= 0) continue;
        RunFigures figures;
        // With 4 threads, 1000 iterations in total and 0.5 s of wall time, ns is 2,000,000 and
        // perSecond is 2000.
        const double iterations = static_cast<double>(run.iterations);
        // The wall time of a run is per thread; its iterations are all threads'.
        figures.ns = run.real_accumulated_time * 1e9 * run.threads / iterations;
        figures.cpuNs = run.cpu_accumulated_time * 1e9 / iterations;
        figures.perSecond = iterations / run.real_accumulated_time;
        figures.allocs = CounterOf(run, "allocs");
        figures.bytes = CounterOf(run, "bytes");
        figures.growth = CounterOf(run, "growth");
        figures.growthBytes = CounterOf(run, "growthBytes");
        m_runs[Key(run.run_name.function_name, static_cast<int>(run.threads))].push_back(figures);
    }
    // A benchmark run once has no aggregates: show the run itself.
    if (medians.empty())
        for (const Run& run : runs)
            if (run.repetitions <= 1) medians.push_back(run);
    // Reached when repeated runs came without a median aggregate; their figures are stored, but
    // nothing is displayed.
    if (medians.empty()) return;
    if (m_display != nullptr) m_display->ReportRuns(medians);
}

void ResultTable::Finalize() {
    if (m_display != nullptr) m_display->Finalize();
}

// An unknown name or thread count gives a default Summary, so check `found` before using the
// zeros.
Summary ResultTable::Find(const std::string& name, int threads) const {
    Summary summary;
    auto it = m_runs.find(Key(name, threads));
    if (it == m_runs.end() || it->second.empty()) return summary;
    std::vector<double> ns, cpuNs, allocs, bytes, perSecond;
    for (const RunFigures& f : it->second) {
        ns.push_back(f.ns);
        cpuNs.push_back(f.cpuNs);
        allocs.push_back(f.allocs);
        bytes.push_back(f.bytes);
        perSecond.push_back(f.perSecond);
        // Growth keeps the worst repetition, as a median would hide a single leak. The maximum
        // starts at 0, so a shrinking heap shows as 0.
        summary.maxGrowth = std::max(summary.maxGrowth, f.growth);
        summary.maxGrowthBytes = std::max(summary.maxGrowthBytes, f.growthBytes);
    }
    summary.found = true;
    summary.repetitions = static_cast<int>(it->second.size());
    summary.ns = Median(ns);
    summary.cpuNs = Median(cpuNs);
    summary.allocs = Median(allocs);
    summary.bytes = Median(bytes);
    summary.perSecond = Median(perSecond);
    return summary;
}

}  // namespace bench
