// The floor of an item call: the JsonCpp work that its behaviour requires
// and nothing else, done directly on the reply texts.
#ifndef BENCH_ITEMFLOORS_H
#define BENCH_ITEMFLOORS_H

#include "BenchSdk.h"

namespace bench {

// The work one call must do, as the device requests of the call show it.
struct FloorWork {
    bool parse;  // reads the channel's configuration text
    bool fetch;  // fetches the configuration anew (the getConfig request text)
    bool caps;   // asks for the capabilities (request text, reply parsed)
    bool write;  // stores the document back as compact text
};

// Does the work of `work` on the device's reply texts.
void RunFloor(const FloorWork& work, const DeviceReplies& replies);

}  // namespace bench

#endif
