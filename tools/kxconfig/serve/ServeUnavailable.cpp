// serve in a build without the HTTP server library (the Windows build has no
// libmicrohttpd): the command is known, and refused with the reason.
#include "serve/ServeCommand.h"

#include "core/Errors.h"

namespace kxconfig {

int Serve(const RunOptions&, DeviceConnection&, std::ostream&) {
    throw UsageError("serve is not available in this build: it was built without its HTTP server library");
}

}  // namespace kxconfig
