#include "ServerOptions.h"

#include <iostream>

#include <CLI/CLI.hpp>

namespace kxdevice {

ParsedOptions ParseOptions(int argc, const char* const* argv) {
    ParsedOptions parsed;
    ServerOptions& o = parsed.options;
    CLI::App app(
        "kxdevice serves a simulated video device over HTTP (POST /jsonrpc), with HTTP Digest\n"
        "authentication and scripted faults. The password comes from KXDEVICE_PASSWORD or\n"
        "--password-file.",
        "kxdevice");
    app.add_option("--listen", o.listen, "address to listen on (default 127.0.0.1)")->option_text("ADDR");
    app.add_option("--port", o.port, "port (default 0: a free one)")->option_text("N")->check(CLI::Range(0, 65535));
    app.add_option("--profile", o.profile, "device profile (default: the built-in camera)")->option_text("FILE");
    app.add_option("--state", o.state, "keep the committed configuration in FILE across runs")->option_text("FILE");
    app.add_option("--user", o.user, "user name (default admin)")->option_text("NAME");
    app.add_option("--password-file", o.passwordFile, "read the password from FILE")->option_text("FILE");
    app.add_flag("--no-auth", o.noAuth, "serve without authentication");
    app.add_flag("--no-revisions", o.noRevisions,
                 "send tables without their revision, and take any write (as a device that does not count its "
                 "writes)");
    app.add_option("--nonce-lifetime", o.nonceLifetime, "seconds a digest nonce stays valid (default 300)")
        ->option_text("SECONDS")
        ->check(CLI::Range(1, 86400));
    app.add_option("--tls-cert", o.tlsCert, "serve HTTPS with this certificate (PEM)")->option_text("FILE");
    app.add_option("--tls-key", o.tlsKey, "private key of the certificate (PEM)")->option_text("FILE");
    app.add_option("--fault", o.faults,
                   "scripted fault [SEL:]METHOD=KIND[:ARG] (repeatable; METHOD may be *; SEL names\n"
                   "some of the --devices: 7, 3-5, 1,4,9 or a share such as 10%)")
        ->option_text("FAULT")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--max-body", o.maxBody, "largest request body in bytes (default 1 MiB)")
        ->option_text("BYTES")
        ->check(CLI::Range(1, 1 << 30));
    app.add_option("--read-timeout-ms", o.readTimeoutMs, "time-out for reading a request (default 5000)")
        ->option_text("MS")
        ->check(CLI::Range(1, 600000));
    app.add_option("--threads", o.threads, "worker threads of each device (default 8, 2 with --devices)")
        ->option_text("N")
        ->check(CLI::Range(1, 256));
    app.add_option("--devices", o.devices,
                   "serve N independent devices, each on its own port (from --port on,\n"
                   "or free ones), named dev001, dev002, ...")
        ->option_text("N")
        ->check(CLI::Range(1, 2000));
    app.add_option("--inventory-out", o.inventoryOut, "write the kxconfig inventory of the devices to FILE")
        ->option_text("FILE");
    app.add_option("--device-profile", o.deviceProfiles, "the devices that SEL names use the profile FILE (repeatable)")
        ->option_text("SEL:FILE")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        parsed.exit = true;
    } catch (const CLI::ParseError& error) {
        std::cerr << "kxdevice: " << error.what() << "\n";
        parsed.exit = true;
        parsed.status = 2;
    }
    if (!parsed.exit && o.devices > 1 && app.count("--threads") == 0) o.threads = 2;
    if (!parsed.exit && o.devices > 1 && !o.state.empty()) {
        std::cerr << "kxdevice: --state keeps one device; it does not go with --devices\n";
        parsed.exit = true;
        parsed.status = 2;
    }
    if (!parsed.exit && o.tlsCert.empty() != o.tlsKey.empty()) {
        std::cerr << "kxdevice: --tls-cert and --tls-key go together\n";
        parsed.exit = true;
        parsed.status = 2;
    }
    return parsed;
}

}  // namespace kxdevice
