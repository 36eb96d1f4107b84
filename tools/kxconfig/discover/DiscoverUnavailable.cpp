#include "core/Errors.h"
#include "discover/DiscoverCommand.h"

namespace kxconfig {

void Discover(const RunOptions&, Printer&, StdoutGuard&) {
    throw UsageError("discover is not in this build: it was built without network support");
}

}  // namespace kxconfig
