// The inventory of a fleet: a CSV file with a header row naming at least the
// columns name, url, user and password_file. Further columns (site, room,
// ...) are kept and shown in reports. An empty password_file means the
// password of KXCONFIG_PASSWORD.
#ifndef KXCONFIG_FLEET_INVENTORY_H
#define KXCONFIG_FLEET_INVENTORY_H

#include <string>
#include <utility>
#include <vector>

#include "settings/DeviceAddress.h"

namespace kxconfig {

struct FleetDevice {
    std::string name;
    DeviceAddress address;
    std::string user;
    std::string passwordFile;                                  // "" for the environment
    std::vector<std::pair<std::string, std::string>> columns;  // the further columns, in file order
    int line = 0;                                              // where it stands in the inventory
};

// One row as a program writes it: the further columns those of every row,
// in the same order.
struct InventoryRow {
    std::string name;
    std::string url;
    std::string user;
    std::string passwordFile;
    std::vector<std::pair<std::string, std::string>> columns;
};

// The text of an inventory of `rows`, its header from the first row, each
// field quoted where it must be, so that ReadInventory reads the rows back.
std::string InventoryText(const std::vector<InventoryRow>& rows);

// Reads an inventory. Throws UsageError naming the file and line of the
// first fault: a missing column in the header, a row with another number of
// fields, an empty or repeated name, a name that cannot be a file name
// (FileNameFault), a bad URL, a URL that another row names already (two jobs
// on one device), an empty user, a quote left open. Blank lines and lines
// starting with '#' are skipped, and so is a UTF-8 byte-order mark; the
// header's names count in any letter case. A relative password_file is
// named from the inventory's folder.
std::vector<FleetDevice> ReadInventory(const std::string& path);

// What tells devices apart: "SCHEME://HOST:PORT" with the host in lower
// case, so that http://Cam:80/ and HTTP://cam:80 are one device.
std::string DeviceKey(const DeviceAddress& address);

// Splits one CSV line into its fields: fields in double quotes may hold
// commas, and "" stands for one quote inside them. Throws UsageError for a
// quote left open or text after a closing quote.
std::vector<std::string> SplitCsvLine(const std::string& line);

// The devices named in `only`, in inventory order; all of them when `only`
// is empty. A name counts without blanks around it and may be a pattern
// (* any run of characters, ? any one). Throws UsageError for a name or
// pattern that no device of the inventory has.
std::vector<FleetDevice> SelectDevices(const std::vector<FleetDevice>& devices, const std::vector<std::string>& only);

}  // namespace kxconfig

#endif
