// `kxconfig serve`: the configuration page in the browser, over one session
// on the run's device, until SIGINT or SIGTERM.
#ifndef KXCONFIG_SERVE_SERVECOMMAND_H
#define KXCONFIG_SERVE_SERVECOMMAND_H

#include <ostream>

#include "commands/CommandFeed.h"
#include "session/DeviceConnection.h"
#include "settings/RunOptions.h"

namespace kxconfig {

// True when the run serves the page. Throws UsageError when serve comes
// with other commands, or --port or --bind without serve.
// A script's lines count as commands of their own.
bool IsServeRun(const CommandFeed& commands, const RunOptions& options);

// Logs into `connection`, binds, prints "serving http://ADDRESS:PORT/?key=KEY"
// (the page's one-time key) as the first line on `out` and serves until SIGINT or SIGTERM. Returns the
// exit status. Throws UsageError when the address cannot be used, and
// DeviceError when the device cannot be logged into.
int Serve(const RunOptions& options, DeviceConnection& connection, std::ostream& out);

}  // namespace kxconfig

#endif
