// kxconfig: reads, edits and commits a device's encode settings, one named
// item at a time, from the command line or a script.
#include <iostream>
#include <memory>
#include <stdexcept>

#include <unistd.h>

#include "CommandList.h"
#include "Errors.h"
#include "Options.h"
#include "JsonPrinter.h"
#include "Runner.h"
#include "SimulatedConnection.h"
#include "TextPrinter.h"

namespace {

int Fail(const char* message, int status) {
    std::cout.flush();
    std::cerr << "kxconfig: " << message << "\n";
    return status;
}

// The device that the options name. Each kind of device is one class
// behind DeviceConnection, chosen here alone.
std::unique_ptr<kxconfig::DeviceConnection> Connect(const kxconfig::RunOptions& options) {
    return std::make_unique<kxconfig::SimulatedConnection>(options);
}

// Tables on a terminal, JSON for a program, unless the options choose.
std::unique_ptr<kxconfig::Printer> ChoosePrinter(const kxconfig::RunOptions& options, std::ostream& out,
                                                 std::ostream& err) {
    using kxconfig::OutputMode;
    const bool json = options.output == OutputMode::Json ||
                      (options.output == OutputMode::Auto && isatty(STDOUT_FILENO) == 0);
    if (json) return std::make_unique<kxconfig::JsonPrinter>(out, err);
    return std::make_unique<kxconfig::TextPrinter>(out, err);
}

int Run(const kxconfig::RunOptions& options) {
    using namespace kxconfig;
    // Every command and script is read and checked before the device is
    // touched, so that bad input never reaches a commit.
    const std::vector<Command> commands = ReadCommands(options.words, std::cin);
    const std::unique_ptr<DeviceConnection> connection = Connect(options);
    const std::unique_ptr<Printer> printer = ChoosePrinter(options, std::cout, std::cerr);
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
    try {
        return Run(parsed.options);
    } catch (const kxconfig::UsageError& error) {
        return Fail(error.what(), kxconfig::kExitUsage);
    } catch (const kxconfig::DeviceError& error) {
        return Fail(error.what(), kxconfig::kExitDevice);
    } catch (const std::exception& error) {
        return Fail(error.what(), kxconfig::kExitDevice);
    }
}
