// kxconfig: reads, edits and commits a device's encode settings, one named
// item at a time, from the command line or a script.
#include <iostream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "commands/CommandFeed.h"
#include "core/DisplayText.h"
#include "core/Errors.h"
#include "output/JsonPrinter.h"
#include "device/ConnectionFactory.h"
#include "device/TransportWarnings.h"
#include "cli/Options.h"
#include "cli/Runner.h"
#include "platform/StdoutGuard.h"
#include "output/TextPrinter.h"
#include "common/Files.h"
#include "fleet/Fleet.h"
#include "serve/ServeCommand.h"
#include "discover/DiscoverCommand.h"

namespace {

int Fail(std::ostream& out, const char* message, int status) {
    out.flush();
    // A message may quote what a device or a script holds: it stays one line.
    std::cerr << "kxconfig: " << kxconfig::Printable(message) << "\n";
    return status;
}

// Tables on a terminal, JSON for a program, unless the options choose.
std::unique_ptr<kxconfig::Printer> ChoosePrinter(const kxconfig::RunOptions& options, kxconfig::StdoutGuard& output) {
    if (kxconfig::WritesJson(options, output.IsTerminal()))
        return std::make_unique<kxconfig::JsonPrinter>(output.Out(), std::cerr);
    return std::make_unique<kxconfig::TextPrinter>(output.Out(), std::cerr);
}

// A fleet run (--inventory) and a serve run print their own results and
// return their exit status; a run of commands returns -1, its results in
// `printer`.
int Run(const kxconfig::RunOptions& options, kxconfig::Printer& printer, kxconfig::StdoutGuard& output) {
    using namespace kxconfig;
    if (!options.fleet.inventory.empty()) return RunFleet(options, output, printer);
    // Every command and script is read and checked before the device is
    // touched, so that bad input never reaches a commit.
    const CommandFeed commands(options.words, std::cin);
    if (IsDiscoverRun(commands)) {
        Discover(options, printer, output);
        return -1;
    }
    const bool serve = IsServeRun(commands, options);
    // A run that may send edits holds the state while it runs: one with a
    // commit (not --dry-run), or a serve run, whose page may commit at any
    // time.
    const bool commits = serve || (commands.Commits() && !options.dryRun);
    if (!options.device.empty()) {
        for (const std::string& warning : TransportWarnings({options.address}, options.network)) {
            std::cerr << "kxconfig: " << warning << "\n";
        }
    }
    const std::unique_ptr<DeviceConnection> connection = OpenConnection(options, commits);
    if (serve) return Serve(options, *connection, output.Out());
    Runner runner(options, *connection, printer);
    runner.Run(commands);
    const std::string pending = runner.Uncommitted();
    if (!pending.empty() && !options.dryRun) {
        printer.Notice("note: edits not committed, and dropped: " + pending);
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const kxconfig::ParsedLine parsed = kxconfig::ParseCommandLine(argc, argv);
    if (parsed.exit) return parsed.status;
    // A run stopped while it writes a file leaves no temporary file behind.
    kxcommon::RemoveTemporaryFileOnStopSignals();
    // From here on only the tool's own output reaches standard output.
    kxconfig::StdoutGuard output;
    const std::unique_ptr<kxconfig::Printer> printer = ChoosePrinter(parsed.options, output);
    std::string error;
    int status = kxconfig::kExitOk;
    try {
        const int served = Run(parsed.options, *printer, output);
        if (served >= 0) return served;
    } catch (const kxconfig::UsageError& failure) {
        error = failure.what();
        status = kxconfig::kExitUsage;
    } catch (const kxconfig::DeviceError& failure) {
        error = failure.what();
        status = kxconfig::kExitDevice;
    } catch (const std::exception& failure) {
        error = failure.what();
        status = kxconfig::kExitDevice;
    }
    // The JSON document ends with the error that ended the run; the error
    // stream has it in every output mode.
    printer->End(error, status);
    if (status != kxconfig::kExitOk) return Fail(output.Out(), error.c_str(), status);
    return status;
}
