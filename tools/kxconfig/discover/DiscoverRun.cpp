#include <filesystem>
#include <stdexcept>

#include "core/Errors.h"
#include "core/FileAccess.h"
#include "discover/DiscoverCommand.h"
#include "discover/DiscoveredDevices.h"

namespace kxconfig {

namespace {

discovery::ProbeSettings ProbeSettingsOf(const DiscoverSettings& settings) {
    discovery::ProbeSettings probe;
    probe.waitMs = settings.WaitMs();
    probe.interfaceName = settings.interfaceName;
    probe.host = settings.host;
    probe.anyType = settings.anyType;
    return probe;
}

// The inventory of what answered, and the notices that say what is left
// to fill in.
void WriteInventory(const RunOptions& options, const std::vector<DiscoveredDevice>& devices, Printer& printer) {
    const std::string& path = options.discover.inventoryOut;
    // The inventory names the password file from its own folder: an
    // absolute name holds from anywhere.
    const std::string passwordFile =
        options.passwordFile.empty() ? "" : std::filesystem::absolute(options.passwordFile).string();
    std::vector<std::string> skipped;
    const std::vector<InventoryRow> rows = InventoryRows(devices, options.user, passwordFile, skipped);
    for (const std::string& device : skipped) printer.Notice("not in the inventory: " + device);
    if (rows.empty()) throw DeviceError("no device that answered has a service URL; " + path + " not written");
    WriteFileAtomically(path, InventoryText(rows), "inventory file");
    printer.Notice("inventory of " + std::to_string(rows.size()) + " device" + (rows.size() == 1 ? "" : "s") +
                   " written to " + path);
    if (options.user.empty()) {
        printer.Notice(
            "fill its user and password_file columns (or give --user and --password-file) before "
            "kxconfig --inventory " +
            path);
    }
}

}  // namespace

void Discover(const RunOptions& options, Printer& printer, StdoutGuard& output) {
    const DiscoverSettings& settings = options.discover;
    if (!settings.inventoryOut.empty()) CheckReplaceable(settings.inventoryOut, "inventory file");
    discovery::ProbeResult result;
    try {
        result = discovery::Probe(ProbeSettingsOf(settings));
    } catch (const std::runtime_error& error) {
        throw DeviceError(std::string("discover: ") + error.what());
    }
    for (const std::string& warning : result.warnings) printer.Notice(warning);
    if (result.full)
        printer.Notice("more devices answered than the " + std::to_string(result.devices.size()) + " listed");
    const std::vector<DiscoveredDevice> devices = Described(result.devices);
    if (WritesJson(options, output.IsTerminal())) {
        Json::Value json;
        json["waitMs"] = settings.WaitMs();
        json["devices"] = DiscoveredJson(devices);
        if (!settings.inventoryOut.empty()) json["inventory"] = settings.inventoryOut;
        printer.Discovered(json);
    } else if (!devices.empty()) {
        PrintDiscovered(output.Out(), devices);
    }
    const std::string within = " within " + std::to_string(settings.WaitMs()) + " ms";
    if (devices.empty()) throw DeviceError("no device answered the probe" + within);
    if (!settings.inventoryOut.empty()) WriteInventory(options, devices, printer);
    printer.Notice(std::to_string(devices.size()) + " device" + (devices.size() == 1 ? "" : "s") + " answered" +
                   within);
}

}  // namespace kxconfig
