#include "Random.h"

#include "common/RandomToken.h"

namespace kxdevice {

int RandomPercent() {
    unsigned char b = 0;
    // Rejecting 200..255 keeps every value equally likely.
    do {
        kxcommon::RandomBytes(&b, 1);
    } while (b >= 200);
    return b % 100;
}

}  // namespace kxdevice
