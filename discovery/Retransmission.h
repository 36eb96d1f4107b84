// When the copies of a message go out, as SOAP-over-UDP spaces them.
#ifndef DISCOVERY_RETRANSMISSION_H
#define DISCOVERY_RETRANSMISSION_H

#include <random>
#include <vector>

namespace discovery {

// The times in milliseconds after the first send of each copy: 0, then
// `repeats` more, the first wait drawn between kMinDelayMs and kMaxDelayMs,
// each next one twice as long up to kUpperDelayMs.
std::vector<int> CopyTimes(int repeats, std::mt19937& random);

}  // namespace discovery

#endif
