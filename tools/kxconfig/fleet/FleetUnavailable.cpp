// --inventory in a build without network logins (the Windows build has no
// network endpoint in its SDK): the option is known, and refused with the
// reason.
#include "fleet/Fleet.h"

#include "core/Errors.h"

namespace kxconfig {

int RunFleet(const RunOptions&, StdoutGuard&, Printer&) {
    throw UsageError("--inventory is not available in this build: its SDK has no network logins");
}

}  // namespace kxconfig
