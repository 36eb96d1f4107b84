#include "ServerOptions.h"

#include <cctype>
#include <iostream>
#include <stdexcept>

#include <CLI/CLI.hpp>

#include "common/HelpFormatter.h"

namespace kxdevice {

namespace {

const char* const kDescription =
    "kxdevice serves a simulated video device over HTTP (POST /jsonrpc), with HTTP\n"
    "Digest authentication and scripted faults. The password comes from\n"
    "KXDEVICE_PASSWORD or --password-file, never from the command line.";

const char* const kExamples =
    "Examples:\n"
    "  kxdevice --password-file pw --port 8080\n"
    "      one device at http://127.0.0.1:8080, user admin\n"
    "  kxdevice --no-auth --fault configManager.setConfig=ignore\n"
    "      a device without login that takes every write and keeps none\n"
    "  kxdevice --password-file pw --devices 50 --inventory-out fleet.csv\n"
    "      fifty devices, and the inventory that kxconfig --inventory reads\n"
    "  kxdevice --password-file pw --protocol onvif --fault clock-skew:600\n"
    "      an ONVIF camera at http://127.0.0.1:PORT/onvif/device_service whose\n"
    "      clock is ten minutes fast\n"
    "  kxdevice --password-file pw --bind 0.0.0.0 --devices 4 --discoverable\n"
    "      four ONVIF cameras that kxconfig discover finds\n"
    "\n"
    "Exit status: 0 after a stop signal, 1 a server failed, 2 a usage or input error.";

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Every word that CLI11 left over is one that kxdevice does not take.
void RefuseLeftOvers(const std::vector<std::string>& remaining) {
    for (const std::string& word : remaining) {
        const bool option = word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1]));
        throw UsageError((option ? "unknown option " : "unexpected argument ") + word + " (kxdevice --help)");
    }
}

// CLI11's message on one line.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

ParsedOptions Refused(const std::string& message) {
    std::cerr << "kxdevice: " << message << "\n";
    ParsedOptions parsed;
    parsed.exit = true;
    parsed.status = 2;
    return parsed;
}

}  // namespace

ParsedOptions ParseOptions(int argc, const char* const* argv) {
    ParsedOptions parsed;
    ServerOptions& o = parsed.options;
    CLI::App app(kDescription, "kxdevice");
    app.set_version_flag("--version", std::string("kxdevice ") + KXDEVICE_VERSION);
    app.footer(kExamples);
    app.formatter(std::make_shared<kxcommon::HelpFormatter>());
    app.add_option("--bind", o.listen, "listen on this address (default 127.0.0.1)")->option_text("ADDRESS");
    app.add_option("--port", o.port, "port (default 0: a free one)")->option_text("N")->check(CLI::Range(0, 65535));
    app.add_option("--profile", o.profile, "device profile (default: the built-in camera)")->option_text("FILE");
    app.add_option("--state", o.state, "keep the committed configuration in FILE across runs")->option_text("FILE");
    app.add_option("--user", o.user, "user name (default admin)")->option_text("NAME");
    app.add_option("--password-file", o.passwordFile, "read the password from FILE")->option_text("FILE");
    app.add_flag("--no-auth", o.noAuth, "serve without authentication");
    app.add_flag("--no-revisions", o.noRevisions,
                 "send tables without their revision and take any write (as a\n"
                 "device that does not count its writes)");
    app.add_option("--nonce-lifetime", o.nonceLifetime, "seconds a digest nonce stays valid (default 300)")
        ->option_text("S")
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
    app.add_option("--read-timeout", o.readTimeoutMs, "give up reading a request after MS milliseconds (default 5000)")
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
    app.add_option("--protocol", o.protocol,
                   "the face it serves: json (POST /jsonrpc, the default) or onvif\n"
                   "(Device, Media and Media2 SOAP services under /onvif/)")
        ->option_text("NAME")
        ->check(CLI::IsMember({"json", "onvif"}));
    app.add_option("--onvif-auth", o.onvifAuth,
                   "what the ONVIF face asks for: token (WS-Security UsernameToken, the\n"
                   "default), digest (HTTP Digest) or both")
        ->option_text("KIND")
        ->check(CLI::IsMember({"token", "digest", "both"}));
    app.add_flag("--discoverable", o.discoverable,
                 "answer WS-Discovery Probes (UDP 3702) for the devices' ONVIF service,\n"
                 "http://ADDRESS:PORT/onvif/device_service; Hello at start, Bye at stop");
    app.add_option("--name", o.name,
                   "the devices' name in their discovery scopes (default dev001, ...;\n"
                   "NAME-001, ... with --devices)")
        ->option_text("NAME");
    app.add_option("--location", o.location, "the devices' location in their discovery scopes (default simulated)")
        ->option_text("TEXT");
    // The names of an older kxdevice, still taken but hidden (an empty
    // group): --bind and --read-timeout are the names kxconfig uses too.
    app.add_option("--listen", o.listen)->group("");
    app.add_option("--read-timeout-ms", o.readTimeoutMs)->check(CLI::Range(1, 600000))->group("");
    app.allow_extras();
    try {
        app.parse(argc, argv);
        RefuseLeftOvers(app.remaining());
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        parsed.exit = true;
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << "\n";
        parsed.exit = true;
    } catch (const CLI::ParseError& error) {
        return Refused(OneLine(error.what()) + " (kxdevice --help)");
    } catch (const UsageError& error) {
        return Refused(error.what());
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
    // Discovery announces the ONVIF face, so a discoverable device serves it.
    if (!parsed.exit && o.discoverable) {
        if (app.count("--protocol") > 0 && o.protocol != "onvif") {
            std::cerr << "kxdevice: --discoverable announces the ONVIF face; it goes with --protocol onvif\n";
            parsed.exit = true;
            parsed.status = 2;
        }
        o.protocol = "onvif";
    }
    return parsed;
}

}  // namespace kxdevice
