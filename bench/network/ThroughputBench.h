// Requests per second kxdevice answers on loopback with 1, 8 and 64
// clients, each a thread with one kept-alive connection and one Digest
// nonce reused with a growing count, side by side with a bare
// libmicrohttpd server answering the same request with kxdevice's reply
// body and doing nothing else.
#ifndef BENCH_NETWORK_THROUGHPUTBENCH_H
#define BENCH_NETWORK_THROUGHPUTBENCH_H

#include <string>
#include <vector>

#include "DigestClient.h"

namespace netbench {

struct ThroughputSettings {
    std::vector<int> clients{1, 8, 64};
    double seconds = 3;          // each measured run
    double warmupSeconds = 0.5;  // before it: logins, first connections
    int serverThreads = 8;       // kxdevice's default --threads
};

struct LoadFigures {
    double perSecond = 0;
    ClientCounts counts;  // over the measured run
};

struct ThroughputFigures {
    int clients = 0;
    LoadFigures device;
    LoadFigures deviceQuickAck;  // the client acknowledging every read at once
    LoadFigures bare;
};

std::vector<ThroughputFigures> RunThroughput(const ThroughputSettings& settings);

std::string ThroughputTable(const std::vector<ThroughputFigures>& figures);

}  // namespace netbench

#endif
