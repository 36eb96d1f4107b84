#include "serve/ServeCommand.h"

#include <csignal>
#include <iostream>
#include <thread>

#include <pthread.h>

#include "Errors.h"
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
    // SIGINT and SIGTERM go to one thread that stops the server; every other
    // thread, the server's workers and those of the device's login
    // included, inherits the blocked mask, so it is set before any starts.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    WebApi api(connection, options.stream);
    WebServer server(api);
    const int port = server.Bind(address, options.serve.Port());
    std::thread stopper([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.Stop();
    });

    const bool ipv6 = address.find(':') != std::string::npos;
    out << "serving http://" << (ipv6 ? "[" + address + "]" : address) << ":" << port << "/" << std::endl;
    const bool served = server.Run();
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    const std::string pending = api.Uncommitted();
    if (!pending.empty()) std::cerr << "kxconfig: note: edits not committed, and dropped: " << pending << std::endl;
    return served ? kExitOk : kExitDevice;
}

}  // namespace kxconfig
