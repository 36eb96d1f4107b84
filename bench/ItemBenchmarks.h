// Per item, QueryConfig and SetConfig through CKXConfigDevice side by side
// with the floor of the same item, on one set of device documents.
#ifndef BENCH_ITEMBENCHMARKS_H
#define BENCH_ITEMBENCHMARKS_H

#include <vector>

#include "BenchDocuments.h"
#include "ItemFloors.h"
#include "ResultTable.h"

namespace bench {

struct Scenario {
    DocumentSet docs;
    long loginID;  // the device serving docs
};

// Registers the library and floor benchmark of every query and set item.
// The scenario must outlive the benchmark run.
void RegisterItemBenchmarks(const Scenario& scenario);

// The floor work of every reader, then every writer, on a device.
std::vector<FloorWork> EveryItemFloorWork(long loginID);

// Prints the table of one scenario; returns the number of items over
// `maxRatio` times their floor, and adds to `grown` those that held more
// heap blocks after their timed loop than before it.
int PrintItemTable(const ResultTable& results, const Scenario& scenario, double maxRatio, int* grown);

}  // namespace bench

#endif
