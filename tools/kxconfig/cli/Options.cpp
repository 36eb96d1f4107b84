#include "cli/Options.h"

#include <cctype>
#include <iostream>
#include <memory>

#include <CLI/CLI.hpp>

#include "commands/CommandList.h"
#include "common/HelpFormatter.h"
#include "core/DisplayText.h"
#include "core/Errors.h"
#include "core/FileAccess.h"
#include "output/JsonPrinter.h"
#include "platform/Platform.h"

namespace kxconfig {

namespace {

const char* const kDescription =
    "kxconfig reads, edits and commits the video and audio encode settings of a\n"
    "device, one named item at a time: on the built-in simulated device, on one made\n"
    "from a device profile, or on a device on the network (--device), or on every\n"
    "device of an inventory (--inventory). The password of a device on the network\n"
    "comes from the environment variable KXCONFIG_PASSWORD or from --password-file,\n"
    "never from the command line.\n";

const char* const kJsonHelp =
    "JSON output: one document a run, whatever it does or how it fails:\n"
    "  {\"results\": [...], \"error\": {\"message\", \"status\"}}\n"
    "with one result for each command in order, each naming its \"command\" (get and\n"
    "dump: \"channel\" and \"items\"; set: \"channel\", \"item\", \"before\", \"after\",\n"
    "\"object\"; diff and commit: \"channels\", one entry for each channel edited).\n"
    "A run over an --inventory has one result, its \"command\" \"audit\", \"change\"\n"
    "or \"restore\", with \"summary\" and \"devices\" (one entry each; a change and a\n"
    "restore hold the whole --report). \"error\" is there only when the run failed.\n";

const char* const kExamples =
    "Examples:\n"
    "  kxconfig get BitRate Frame\n"
    "  kxconfig set BitRate 2048 set Frame 15 diff commit\n"
    "  kxconfig --state cam.json --channel 1 set Resolution 720P commit\n"
    "  kxconfig --device http://cam:80 --user admin --password-file pw dump\n"
    "  kxconfig --inventory fleet.csv --report run.json set Frame 10 commit\n"
    "  kxconfig --inventory fleet.csv restore BACKUP-DIR\n"
    "  kxconfig --device http://cam:80 --user admin serve --port 8088\n"
    "  kxconfig discover --inventory-out site.csv\n";

// What the command line gives that RunOptions holds in another form.
struct LineFlags {
    bool ntsc = false;
    bool allFormats = false;
    bool json = false;
    bool table = false;
    std::string channel;  // checked as a channel number after parsing
};

void AddOptions(CLI::App& app, RunOptions& options, LineFlags& flags) {
    StreamArgs& s = options.stream;
    app.add_option("--profile", options.profile,
                   "simulated device made from this device profile (not read when the\n"
                   "--state file exists, which the device then starts from)")
        ->option_text("FILE");
    app.add_option("--state", options.state,
                   "keep the device's configuration in FILE across runs (read at start, written\n"
                   "after each successful commit; when missing, the device starts from the profile).\n"
                   "A run that commits locks it (FILE.lock) from reading to writing")
        ->option_text("FILE");
    app.add_flag("--adapt", options.adapt,
                 "this run only: the device stores an out-of-range frame or bit rate as\nits nearest limit");
    app.add_option("--ignore", options.ignore,
                   "this run only: the device does not support MEMBER (SVCTLayer,\n"
                   "Profile, ...) and drops it when written; the state file keeps it")
        ->option_text("MEMBER")
        ->expected(1)
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    app.add_option("--device", options.device,
                   "the device on the network at URL (http://HOST:PORT or https://HOST:PORT;\n"
                   "onvif://HOST[:PORT] or onvifs://HOST[:PORT] for an ONVIF camera),\n"
                   "in place of a simulated one")
        ->option_text("URL");
    app.add_option("--user", options.user, "user name on the device given by --device")->option_text("NAME");
    app.add_option("--password-file", options.passwordFile,
                   "read the password of --device from the first line of FILE (which only its owner\n"
                   "may access) in place of KXCONFIG_PASSWORD")
        ->option_text("FILE");
    NetworkSettings& n = options.network;
    app.add_option("--timeout", n.timeoutMs,
                   "give up on a device on the network when the whole run on it has taken MS\n"
                   "milliseconds (default: no limit but each call's own)")
        ->option_text("MS")
        ->check(CLI::Range(1, 86400000));
    app.add_option("--call-timeout", n.callTimeoutMs,
                   "give up on any one call to a device on the network after MS milliseconds\n"
                   "(default: the library's own time-out of each call, which this only shortens)")
        ->option_text("MS")
        ->check(CLI::Range(1, 3600000));
    app.add_option("--cacert", n.caFile,
                   "trust the certificates of https:// devices that the authorities in FILE (PEM)\n"
                   "vouch for, in place of the system's")
        ->option_text("FILE");
    app.add_option("--pin", n.pin,
                   "trust an https:// device whose public key has this SHA-256 digest, even with a\n"
                   "self-signed certificate (several joined by ';')")
        ->option_text("sha256//BASE64");
    app.add_flag("--insecure", n.insecure,
                 "do not check the certificates of https:// devices at all (anyone on the way can\n"
                 "then read and change what is sent)");
    app.add_option("--channel", flags.channel, "channel number (default: the device's first, 0 on most)")
        ->option_text("N");
    app.add_option("--main-format", s.mainFormat, "main-stream format index (default 0)")->option_text("I");
    app.add_option("--extra-format", s.extraFormat, "extra-stream format index (default 0)")->option_text("I");
    app.add_flag("--ntsc", flags.ntsc, "NTSC resolution sizes (default PAL)");
    app.add_flag("--all-formats", flags.allFormats,
                 "sets of EncodeMode and Resolution change the first three main-stream formats");
    app.add_option("--main-mode", s.mainMode,
                   "encode mode for the Resolution choices (default: the current EncodeMode)")
        ->option_text("TEXT");
    app.add_option("--extra-mode", s.extraMode,
                   "encode mode for the Sub1Resolution choices (default: the current Sub1EncodeMode)")
        ->option_text("TEXT");
    app.add_flag("--force", options.force,
                 "set values outside the reported choices and limits;\n"
                 "let a get of a reloading item drop the uncommitted edits");
    app.add_flag("--dry-run", options.dryRun, "commit prints the diff and sends nothing");
    app.add_flag("--no-verify", options.noVerify, "commit does not read the items back");
    app.add_flag("--json", flags.json,
                 "JSON output (the default when standard output is no terminal):\n"
                 "one document a run, below");
    app.add_flag("--table", flags.table, "table output (the default on a terminal)");
    AddFleetOptions(app, options.fleet);
    AddServeOptions(app, options.serve);
    AddDiscoverOptions(app, options.discover);
    // The commands are not an option of CLI11: a positional option would
    // read "[a,b]" as a list of two words, and values and item names must
    // reach the commands as typed. They are what CLI11 leaves over
    // (CommandWords).
    app.allow_extras();
}

// True for a word that CLI11 takes for an option: "-x" or "--name", but
// not "-" (standard input) or a negative number.
bool LooksLikeOption(const std::string& word) {
    return word.size() > 1 && word[0] == '-' && !std::isdigit(static_cast<unsigned char>(word[1]));
}

// The words that CLI11 left over, in order: the commands and their
// arguments. An option it did not know is left over too, and refused here;
// after "--" every word is a command word. Throws UsageError.
std::vector<std::string> CommandWords(const std::vector<std::string>& remaining) {
    std::vector<std::string> words;
    bool literal = false;
    for (const std::string& word : remaining) {
        if (!literal && word == "--") {
            literal = true;
        } else if (!literal && LooksLikeOption(word)) {
            throw UsageError("unknown option " + Excerpt(word) + " (kxconfig --help)");
        } else {
            words.push_back(word);
        }
    }
    return words;
}

// The commands follow the options; the usage line says so.
class HelpFormatter : public kxcommon::HelpFormatter {
public:
    std::string make_usage(const CLI::App*, std::string) const override {
        return "Usage: kxconfig [OPTIONS] COMMAND [ARGS...] [COMMAND [ARGS...]]...\n";
    }
};

// "kxconfig set --help": the help of the command nearest before --help.
const CommandInfo* CommandAskingHelp(int argc, const char* const* argv) {
    const CommandInfo* last = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") return nullptr;
        if (word == "-h" || word == "--help") return last;
        if (const CommandInfo* info = FindCommand(word)) last = info;
    }
    return nullptr;
}

// "kxconfig help" and "kxconfig help COMMAND": the program's help or one
// command's. Throws UsageError for a command that does not exist.
std::string HelpCommand(const std::vector<std::string>& words, const CLI::App& app) {
    if (words.size() == 1) return app.help();
    if (words.size() > 2) throw UsageError("help takes one command: kxconfig help COMMAND");
    const CommandInfo* info = FindCommand(words[1]);
    if (info == nullptr) throw UsageError("unknown command " + Excerpt(words[1]) + " (kxconfig help lists them)");
    return CommandHelp(*info);
}

// discover works on no device; --user and --password-file fill the rows of
// the inventory it writes. Throws UsageError.
void CheckDiscoverOptions(const RunOptions& options) {
    if (!options.device.empty() || !options.fleet.inventory.empty() || !options.profile.empty() ||
        !options.state.empty()) {
        throw UsageError("discover finds the devices itself; --device, --inventory, --profile and --state name them");
    }
    if (options.network.Given()) {
        throw UsageError(
            "--timeout, --call-timeout, --cacert, --pin and --insecure go with a device; discover waits --wait MS");
    }
    if ((!options.user.empty() || !options.passwordFile.empty()) && options.discover.inventoryOut.empty()) {
        throw UsageError("with discover, --user and --password-file fill the rows of --inventory-out FILE");
    }
    if (!options.passwordFile.empty() && options.user.empty()) {
        throw UsageError("--password-file needs --user NAME: they fill the inventory's rows together");
    }
    if (!options.discover.host.empty() && !options.discover.interfaceName.empty()) {
        throw UsageError("--address probes one host, --interface the group on one interface: give one of them");
    }
}

// The options of a device on the network and those of a simulated one
// exclude each other. Throws UsageError.
void CheckDeviceOptions(RunOptions& options, bool deviceGiven, bool discovering) {
    if (discovering) return CheckDiscoverOptions(options);
    if (options.discover.Given()) {
        throw UsageError("--wait, --interface, --address, --any-type and --inventory-out go with discover");
    }
    if (!options.network.pin.empty()) CheckPin(options.network.pin);
    if (!options.network.caFile.empty()) ReadTextFile(options.network.caFile, "--cacert file");
    if (options.network.insecure && !options.network.pin.empty()) {
        throw UsageError("--insecure checks nothing, --pin checks the key: give one of them");
    }
    CheckFleetOptions(options);
    if (!options.fleet.inventory.empty()) return;
    if (deviceGiven && options.device.empty()) throw UsageError("--device needs a URL (http://HOST:PORT)");
    if (options.device.empty()) {
        if (!options.user.empty() || !options.passwordFile.empty() || options.network.Given()) {
            throw UsageError(
                "--user, --password-file, --timeout, --call-timeout, --cacert, --pin and --insecure go with "
                "--device URL");
        }
        return;
    }
    if (!options.profile.empty() || !options.state.empty() || options.adapt || !options.ignore.empty()) {
        throw UsageError(
            "--device names a device on the network; --profile, --state, --adapt and --ignore "
            "describe a simulated device");
    }
    options.address = ParseDeviceUrl(options.device);
    if (options.user.empty()) throw UsageError("--device needs --user NAME");
    if (options.network.TlsGiven() && !options.address.tls) {
        throw UsageError("--cacert, --pin and --insecure go with an https:// or onvifs:// device");
    }
}

// Whether a refused command line is answered in JSON too, as a run would
// be: --json (even beside --table), or neither and no terminal. Read from the
// words themselves, since a line that CLI11 refused sets no flag.
bool RefusesInJson(int argc, const char* const* argv) {
    bool json = false;
    bool table = false;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") break;
        json = json || word == "--json";
        table = table || word == "--table";
    }
    if (json || table) return json;
    return !platform::IsTerminal(platform::kStandardOutput);
}

// Ends a command line that cannot run: one line on the error stream and,
// when the output is JSON, the document of a run that failed.
ParsedLine Refused(const std::string& message, bool json) {
    std::cerr << "kxconfig: " << Printable(message) << "\n";
    if (json) JsonPrinter(std::cout, std::cerr).End(message, kExitUsage);
    ParsedLine parsed;
    parsed.exit = true;
    parsed.status = kExitUsage;
    return parsed;
}

}  // namespace

ParsedLine ParseCommandLine(int argc, const char* const* argv) {
    ParsedLine parsed;
    if (const CommandInfo* info = CommandAskingHelp(argc, argv)) {
        std::cout << CommandHelp(*info);
        parsed.exit = true;
        return parsed;
    }
    CLI::App app(kDescription, "kxconfig");
    app.set_version_flag("--version", std::string("kxconfig ") + KXCONFIG_VERSION);
    app.footer(CommandsOverview() + "\n\n" + kJsonHelp + "\n" + kExamples +
               "\nExit status: 0 success, 1 the device or a commit failed, 2 a usage or input\nerror.");
    app.formatter(std::make_shared<HelpFormatter>());
    LineFlags flags;
    AddOptions(app, parsed.options, flags);
    const bool json = RefusesInJson(argc, argv);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        parsed.exit = true;
        return parsed;
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << "\n";
        parsed.exit = true;
        return parsed;
    } catch (const CLI::ParseError& error) {
        return Refused(OneLine(error.what()) + " (kxconfig --help)", json);
    }
    if (flags.json && flags.table) return Refused("--json and --table exclude each other", json);
    RunOptions& options = parsed.options;
    options.stream.videoStandard = flags.ntsc ? 1 : 0;
    options.stream.allFormats = flags.allFormats ? 1 : 0;
    options.output = flags.json ? OutputMode::Json : flags.table ? OutputMode::Table : OutputMode::Auto;
    try {
        options.channelGiven = app.count("--channel") > 0;
        if (options.channelGiven) options.stream.channel = ChannelNumber(flags.channel, "--channel");
        options.words = CommandWords(app.remaining());
        if (!options.words.empty() && options.words[0] == "help") {
            std::cout << HelpCommand(options.words, app);
            parsed.exit = true;
            return parsed;
        }
        const bool discovering = !options.words.empty() && options.words[0] == "discover";
        CheckDeviceOptions(options, app.count("--device") > 0, discovering);
    } catch (const UsageError& error) {
        return Refused(error.what(), json);
    }
    if (options.words.empty()) return Refused("no command given (kxconfig --help lists them)", json);
    return parsed;
}

}  // namespace kxconfig
