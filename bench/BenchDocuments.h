// The device documents the benchmark runs on: the built-in profile's
// documents, a large configuration close to the cache buffer's size, and
// configurations of a chosen number of format entries per stream.
#ifndef BENCH_BENCHDOCUMENTS_H
#define BENCH_BENCHDOCUMENTS_H

#include <cstddef>
#include <string>

#include "BenchSdk.h"

namespace bench {

struct DocumentSet {
    std::string name;
    int entriesPerStream;  // format entries in each of MainFormat and ExtraFormat
    DeviceReplies replies;
};

// Channel 0 of the built-in profile, as the simulated device replies it.
DocumentSet BuiltInDocuments();

// The built-in entries repeated in both streams, as many as keep the
// configuration reply (and the compact text a writer stores) below `limit`
// bytes.
DocumentSet LargeDocuments(std::size_t limit);

// The built-in entries repeated to `entriesPerStream` in both streams.
DocumentSet DocumentsWithEntries(int entriesPerStream);

}  // namespace bench

#endif
