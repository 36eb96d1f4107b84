#include "settings/FleetOptions.h"

#include <CLI/CLI.hpp>

#include "core/Errors.h"
#include "cli/Options.h"

namespace kxconfig {

void AddFleetOptions(CLI::App& app, FleetOptions& fleet) {
    app.add_option("--inventory", fleet.inventory,
                   "work on every device of the inventory FILE (CSV: name,url,user,password_file,...):\n"
                   "get and dump audit them, set and commit change them, restore DIR puts back a backup")
        ->option_text("FILE");
    app.add_option("--only", fleet.only, "with --inventory, only the devices named (NAME,NAME,...)")
        ->option_text("NAMES")
        ->delimiter(',')
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--jobs", fleet.jobs, "devices worked on at once (default 16)")
        ->option_text("N")
        ->check(CLI::Range(1, 1024));
    app.add_option("--report", fleet.report, "write every device's result as JSON to FILE")->option_text("FILE");
    app.add_option("--retry", fleet.retry, "try an unreachable or timed-out device up to N more times")
        ->option_text("N")
        ->check(CLI::Range(0, 20));
    app.add_option("--retry-delay", fleet.retryDelayMs,
                   "wait MS before the first retry, twice as long before each next one (default 1000)")
        ->option_text("MS")
        ->check(CLI::Range(0, 600000));
    app.add_option("--resume", fleet.resume, "run only the devices that did not apply in the earlier report FILE")
        ->option_text("FILE");
    app.add_option("--backup", fleet.backup,
                   "save each device's values in DIR before changing it (default: a dated folder\n"
                   "next to the report)")
        ->option_text("DIR");
}

void CheckFleetOptions(const RunOptions& options) {
    const FleetOptions& fleet = options.fleet;
    if (fleet.inventory.empty()) {
        if (!fleet.only.empty() || !fleet.report.empty() || fleet.retry != 0 || !fleet.resume.empty() ||
            !fleet.backup.empty()) {
            throw UsageError("--only, --report, --retry, --resume and --backup go with --inventory FILE");
        }
        return;
    }
    if (!options.device.empty() || !options.user.empty() || !options.passwordFile.empty()) {
        throw UsageError(
            "--inventory names the devices, their users and password files; --device, --user and "
            "--password-file name one device");
    }
    if (!options.profile.empty() || !options.state.empty() || options.adapt || !options.ignore.empty()) {
        throw UsageError(
            "--inventory names devices on the network; --profile, --state, --adapt and --ignore "
            "describe a simulated device");
    }
    if (options.dryRun || options.noVerify) {
        throw UsageError(
            "a run over an --inventory verifies every commit; --dry-run and --no-verify are for one "
            "device");
    }
}

}  // namespace kxconfig
