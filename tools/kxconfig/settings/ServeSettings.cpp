#include "settings/ServeSettings.h"

#include <CLI/CLI.hpp>

namespace kxconfig {

const int kDefaultServePort = 8088;

int ServeSettings::Port() const { return port < 0 ? kDefaultServePort : port; }

void AddServeOptions(CLI::App& app, ServeSettings& settings) {
    app.add_option("--port", settings.port, "serve: listen on port N (default 8088; 0 picks a free one)")
        ->option_text("N")
        ->check(CLI::Range(0, 65535));
    app.add_option("--bind", settings.address,
                   "serve: listen on this address of the machine (default 127.0.0.1); requests\n"
                   "must name it as their Host, so not 0.0.0.0 or ::")
        ->option_text("ADDRESS");
}

}  // namespace kxconfig
