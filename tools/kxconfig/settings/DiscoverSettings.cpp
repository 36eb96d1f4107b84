#include "settings/DiscoverSettings.h"

#include <CLI/CLI.hpp>

namespace kxconfig {

const int kDefaultDiscoverWaitMs = 3000;

int DiscoverSettings::WaitMs() const { return waitMs < 0 ? kDefaultDiscoverWaitMs : waitMs; }

void AddDiscoverOptions(CLI::App& app, DiscoverSettings& settings) {
    app.add_option("--wait", settings.waitMs, "discover: collect answers for MS milliseconds (default 3000)")
        ->option_text("MS")
        ->check(CLI::Range(100, 600000));
    app.add_option("--interface", settings.interfaceName,
                   "discover: probe on the interface NAME alone (default: every one)")
        ->option_text("NAME");
    app.add_option("--address", settings.host, "discover: probe the one host HOST by unicast, as across routers")
        ->option_text("HOST");
    app.add_flag("--any-type", settings.anyType, "discover: ask every WS-Discovery device, not only ONVIF cameras");
    app.add_option("--inventory-out", settings.inventoryOut,
                   "discover: write what answered as an inventory to FILE (--user and\n"
                   "--password-file fill its user and password_file columns)")
        ->option_text("FILE");
}

}  // namespace kxconfig
