// Collects every benchmark run and answers, per benchmark, the median of
// its repetitions; the summary tables are printed from it.
#ifndef BENCH_RESULTTABLE_H
#define BENCH_RESULTTABLE_H

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace bench {

struct RunFigures {
    double ns = 0;           // real time per iteration
    double cpuNs = 0;        // CPU time per iteration, all threads' CPU time together
    double allocs = 0;       // allocations per iteration
    double bytes = 0;        // bytes allocated per iteration
    double growth = 0;       // blocks held more after the timed loop than before it
    double growthBytes = 0;  // heap bytes held more after the timed loop than before it
    double perSecond = 0;    // iterations per second of wall time, all threads together
};

struct Summary {
    bool found = false;
    int repetitions = 0;
    double ns = 0;              // median
    double cpuNs = 0;           // median
    double allocs = 0;          // median
    double bytes = 0;           // median
    double maxGrowth = 0;       // blocks, largest of all repetitions
    double maxGrowthBytes = 0;  // heap bytes, largest of all repetitions
    double perSecond = 0;       // median
};

class ResultTable : public benchmark::BenchmarkReporter {
public:
    // `display` (may be null) receives the median line of every benchmark.
    explicit ResultTable(benchmark::BenchmarkReporter* display) : m_display(display) {}

    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // Figures of the benchmark registered as `name`, run on `threads` threads.
    Summary Find(const std::string& name, int threads = 1) const;

private:
    benchmark::BenchmarkReporter* m_display;
    std::map<std::string, std::vector<RunFigures>> m_runs;
};

}  // namespace bench

#endif
