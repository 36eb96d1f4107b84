// kxconfig: reads, edits and commits a device's encode settings, one named
// item at a time, from the command line or a script.
#include <iostream>
#include <memory>
#include <stdexcept>

#include "CommandList.h"
#include "Errors.h"
#include "JsonPrinter.h"
#include "NetworkConnection.h"
#include "Options.h"
#include "Password.h"
#include "Runner.h"
#include "SimulatedConnection.h"
#include "StdoutGuard.h"
#include "TextPrinter.h"
#include "fleet/Fleet.h"

namespace {

int Fail(std::ostream& out, const char* message, int status) {
    out.flush();
    std::cerr << "kxconfig: " << message << "\n";
    return status;
}

// The device that the options name. Each kind of device is one class
// behind DeviceConnection, chosen here alone.
std::unique_ptr<kxconfig::DeviceConnection> Connect(const kxconfig::RunOptions& options) {
    if (!options.device.empty()) {
        return std::make_unique<kxconfig::NetworkConnection>(options.address, options.user,
                                                             kxconfig::ReadPassword(options.passwordFile),
                                                             options.timeoutMs);
    }
    return std::make_unique<kxconfig::SimulatedConnection>(options);
}

// Tables on a terminal, JSON for a program, unless the options choose.
std::unique_ptr<kxconfig::Printer> ChoosePrinter(const kxconfig::RunOptions& options, kxconfig::StdoutGuard& output) {
    using kxconfig::OutputMode;
    const bool json =
        options.output == OutputMode::Json || (options.output == OutputMode::Auto && !output.IsTerminal());
    if (json) return std::make_unique<kxconfig::JsonPrinter>(output.Out(), std::cerr);
    return std::make_unique<kxconfig::TextPrinter>(output.Out(), std::cerr);
}

int Run(const kxconfig::RunOptions& options, kxconfig::StdoutGuard& output) {
    using namespace kxconfig;
    if (!options.fleet.inventory.empty()) return RunFleet(options, output);
    // Every command and script is read and checked before the device is
    // touched, so that bad input never reaches a commit.
    const std::vector<Command> commands = ReadCommands(options.words, std::cin);
    const std::unique_ptr<DeviceConnection> connection = Connect(options);
    const std::unique_ptr<Printer> printer = ChoosePrinter(options, output);
    Runner runner(options, *connection, *printer);
    runner.Run(commands);
    const std::string pending = runner.Uncommitted();
    if (!pending.empty() && !options.dryRun) {
        printer->Notice("note: edits not committed, and dropped: " + pending);
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    const kxconfig::ParsedLine parsed = kxconfig::ParseCommandLine(argc, argv);
    if (parsed.exit) return parsed.status;
    // From here on only the tool's own output reaches standard output.
    kxconfig::StdoutGuard output;
    try {
        return Run(parsed.options, output);
    } catch (const kxconfig::UsageError& error) {
        return Fail(output.Out(), error.what(), kxconfig::kExitUsage);
    } catch (const kxconfig::DeviceError& error) {
        return Fail(output.Out(), error.what(), kxconfig::kExitDevice);
    } catch (const std::exception& error) {
        return Fail(output.Out(), error.what(), kxconfig::kExitDevice);
    }
}
