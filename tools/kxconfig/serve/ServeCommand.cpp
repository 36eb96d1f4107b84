#include "serve/ServeCommand.h"

#include <iostream>

#include "core/Errors.h"
#include "common/StopSignals.h"
#include "serve/WebApi.h"
#include "serve/WebServer.h"

namespace kxconfig {

int Serve(const RunOptions& options, DeviceConnection& connection, std::ostream& out) {
    const std::string address = options.serve.Address();
    // The Host check needs the one address that requests name.
    if (address == "0.0.0.0" || address == "::") {
        throw UsageError("--bind takes one address of this machine, not " + address +
                         ": requests must name the address as their Host");
    }
    // The stop signals are blocked before any thread starts, the server's
    // workers and those of the device's login included.
    kxcommon::StopSignals stopSignals;
    WebApi api(connection, options.stream);
    WebServer server(api);
    const int port = server.Bind(address, options.serve.Port());
    stopSignals.Watch([&server] { server.Stop(); });

    const bool ipv6 = address.find(':') != std::string::npos;
    // The key goes to this terminal only: whoever opens the address first
    // is the one browser let in.
    out << "serving http://" << (ipv6 ? "[" + address + "]" : address) << ":" << port << "/?key=" << server.Key()
        << std::endl;
    const bool served = server.Run();
    stopSignals.StopWatching();
    const std::string pending = api.Uncommitted();
    if (!pending.empty()) std::cerr << "kxconfig: note: edits not committed, and dropped: " << pending << std::endl;
    return served ? kExitOk : kExitDevice;
}

}  // namespace kxconfig
