#include "discovery/Retransmission.h"

#include <algorithm>

#include "discovery/Wsd.h"

namespace discovery {

std::vector<int> CopyTimes(int repeats, std::mt19937& random) {
    int delay = std::uniform_int_distribution<int>(kMinDelayMs, kMaxDelayMs)(random);
    std::vector<int> times{0};
    for (int i = 0; i < repeats; ++i) {
        times.push_back(times.back() + delay);
        delay = std::min(delay * 2, kUpperDelayMs);
    }
    return times;
}

}  // namespace discovery
