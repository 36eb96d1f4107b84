#include "discover/DiscoverCommand.h"

#include "core/Errors.h"

namespace kxconfig {

bool IsDiscoverRun(const CommandFeed& commands) {
    const bool discovers = commands.Discovers();
    if (discovers && commands.Size() > 1) throw UsageError("discover runs alone; it works on no device");
    return discovers;
}

}  // namespace kxconfig
