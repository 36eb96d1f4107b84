// The backup of a fleet run: before a device is changed, the values of its
// items that can be set, one JSON file per device in one folder, from which
// "restore DIR" sets them back. Passwords are never written.
#ifndef KXCONFIG_FLEET_BACKUP_H
#define KXCONFIG_FLEET_BACKUP_H

#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "fleet/Inventory.h"

namespace kxconfig {

using ItemValueList = std::vector<std::pair<std::string, Json::Value>>;

struct DeviceBackup {
    int channel = 0;
    ItemValueList items;  // item name and value, in the order of the item table
};

class BackupFolder {
public:
    explicit BackupFolder(std::string dir) : m_dir(std::move(dir)) {}

    // Makes the folder (its parent must exist). Throws UsageError when it
    // cannot.
    void Create() const;

    // The file of `device`: DIR/NAME.json.
    std::string FileOf(const FleetDevice& device) const;

    // Writes the device's backup unless the folder holds one already (a
    // resumed or retried run keeps the values from before the first
    // change). Returns the file. Throws DeviceError when it cannot write.
    std::string Save(const FleetDevice& device, const DeviceBackup& backup) const;

    // Reads the device's backup. Throws DeviceError when it is missing or
    // unreadable.
    DeviceBackup Load(const FleetDevice& device) const;

    const std::string& Dir() const { return m_dir; }

private:
    std::string m_dir;
};

// "DIR/kxconfig-backup-YYYYMMDD-HHMMSS", DIR the folder of `reportPath`
// (the current folder when there is no report).
std::string DatedBackupDir(const std::string& reportPath);

}  // namespace kxconfig

#endif
