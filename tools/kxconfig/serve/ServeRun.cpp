/*
 * Settles from the parsed commands and options whether the run serves the page, throwing
 * UsageError for combinations that cannot go together.
 */
#include "serve/ServeCommand.h"

#include "core/Errors.h"

namespace kxconfig {

bool IsServeRun(const CommandFeed& commands, const RunOptions& options) {
    const bool serve = commands.Serves();
    if (serve && commands.Size() > 1) throw UsageError("serve runs alone; the page takes the other commands' place");
    if (!serve && options.serve.Given()) throw UsageError("--port and --bind go with serve");
    return serve;
}

}  // namespace kxconfig
