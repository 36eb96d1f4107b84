// Throughput over threads, each on its own CKXConfigDevice, and the cost of
// one call over configuration texts of growing size.
#ifndef BENCH_SCALINGBENCHMARKS_H
#define BENCH_SCALINGBENCHMARKS_H

#include <vector>

#include "ItemBenchmarks.h"
#include "ResultTable.h"

namespace bench {

// Threads 1, 2, 4 and 8; thread t uses the device at firstLoginID + t. The
// floor of the same calls runs on as many threads beside it, to tell what
// the machine allows from what the library adds.
void RegisterThreadBenchmarks(long firstLoginID, const DeviceReplies* replies);
// Returns false when 8 threads give less than `minSpeedup` times one thread.
bool PrintThreadTable(const ResultTable& results, double minSpeedup);

// One reader with capabilities, one without, and one writer, on each scenario.
void RegisterSizeBenchmarks(const std::vector<Scenario>& sizes);
// Returns false when a cost grows faster than the text.
bool PrintSizeTable(const ResultTable& results, const std::vector<Scenario>& sizes);

}  // namespace bench

#endif
