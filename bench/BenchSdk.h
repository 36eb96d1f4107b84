// The device behind the benchmark: the three device network SDK calls that
// the library makes, answered from prepared reply texts with one copy each,
// so that a call costs the library's own work and nothing on the device side.
#ifndef BENCH_BENCHSDK_H
#define BENCH_BENCHSDK_H

#include <string>

namespace bench {

// The replies of one device, the same for every channel.
struct DeviceReplies {
    std::string config;  // reply to "configManager.getConfig"
    std::string caps;    // reply to "encode.getConfigCaps"
};

// Serves `replies` on a login handle (0 < loginID < kMaxLoginID). All devices
// are set up before the benchmarks start; the calls only read them, so any
// number of threads may use them at once.
constexpr long kMaxLoginID = 256;
void ServeDevice(long loginID, const DeviceReplies& replies);

// Requests the calling thread sent, per kind.
struct RequestCounts {
    long fetches;  // "configManager.getConfig"
    long caps;     // "encode.getConfigCaps"
    long commits;  // "configManager.setConfig"
};
RequestCounts ThreadRequestCounts();

}  // namespace bench

#endif
