#include "serve/ServeCommand.h"

#include "Errors.h"

namespace kxconfig {

bool IsServeRun(const std::vector<Command>& commands, const RunOptions& options) {
    bool serve = false;
    for (const Command& command : commands) serve = serve || command.kind == CommandKind::Serve;
    if (serve && commands.size() > 1) throw UsageError("serve runs alone; the page takes the other commands' place");
    if (!serve && options.serve.Given()) throw UsageError("--port and --bind go with serve");
    return serve;
}

}  // namespace kxconfig
