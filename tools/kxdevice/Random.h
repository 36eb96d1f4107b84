// The odds of kxdevice's random faults, from the shared generator
// (common/RandomToken.h).
#ifndef KXDEVICE_RANDOM_H
#define KXDEVICE_RANDOM_H

namespace kxdevice {

// A uniformly drawn whole number in [0, 100). Throws std::runtime_error
// when the generator fails.
int RandomPercent();

}  // namespace kxdevice

#endif
