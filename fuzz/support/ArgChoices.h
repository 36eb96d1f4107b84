// The argument values that the item targets choose from: the built-in
// camera's channels and format indexes, and values outside them.
#ifndef FUZZ_SUPPORT_ARGCHOICES_H
#define FUZZ_SUPPORT_ARGCHOICES_H

#include "FuzzInput.h"
#include "ItemHarness.h"

namespace fuzzsupport {

// Channel, both format indexes, video standard, all-formats flag and both
// encode modes, each one choice byte (channel first, extra mode last).
ItemArgs PickArgs(CFuzzInput& in);

// An encode-mode text: the library's names, near misses and empty.
const char* PickMode(CFuzzInput& in);

}  // namespace fuzzsupport

#endif
