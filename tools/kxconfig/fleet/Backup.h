// The backup of a fleet run: before a device is changed, the values of its
// items that can be set, one JSON file per device in one folder, from which
// "restore DIR" sets them back. A folder belongs to one plan, which it names
// in .kxconfig-plan.json, so that every run of that plan keeps the values
// from before its first change. Passwords are never written.
#ifndef KXCONFIG_FLEET_BACKUP_H
#define KXCONFIG_FLEET_BACKUP_H

#include <string>
#include <utility>
#include <vector>

#include <json/json.h>

#include "fleet/Inventory.h"
#include "fleet/Plan.h"

namespace kxconfig {

using ItemValueList = std::vector<std::pair<std::string, Json::Value>>;

struct DeviceBackup {
    int channel = 0;
    ItemValueList items;  // item name and value, in the order of the item table
};

class BackupFolder {
public:
    explicit BackupFolder(std::string dir) : m_dir(std::move(dir)) {}

    // Makes the folder (its parent must exist) for `plan`, or takes the
    // folder that an earlier run of the same plan made. Throws UsageError
    // when it cannot, or when the folder holds the backups of another plan.
    void Create(const FleetPlan& plan) const;

    // The file of `device`: DIR/NAME.json. Throws DeviceError for a name
    // that is no plain file name.
    std::string FileOf(const FleetDevice& device) const;

    // Whether the folder holds a backup of `device`.
    bool Has(const FleetDevice& device) const;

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

// The hash of the plan that the backup folder `dir` holds, or "" when it
// names none.
std::string PlanOfBackup(const std::string& dir);

// The default backup folder of a change: the newest
// "kxconfig-backup-YYYYMMDD-HHMMSS" beside `reportPath` (in the current
// folder when there is no report) that holds the backups of the plan with
// hash `planHash`, so that a run after a killed one keeps the values from
// before either changed anything; else a new one named for this moment.
std::string DefaultBackupDir(const std::string& reportPath, const std::string& planHash);

}  // namespace kxconfig

#endif
