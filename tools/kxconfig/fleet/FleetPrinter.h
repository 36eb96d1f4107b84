// A fleet run's results for people: an audit as one table with the devices
// as rows and the items as columns, values that differ from the one most
// devices hold marked; a change as one row per device with its status and
// values before and after, then the summary.
#ifndef KXCONFIG_FLEET_FLEETPRINTER_H
#define KXCONFIG_FLEET_FLEETPRINTER_H

#include <ostream>
#include <string>
#include <vector>

#include "session/ItemTable.h"
#include "fleet/Report.h"

namespace kxconfig {

// The audit table.
void PrintAudit(std::ostream& out, const std::vector<const ItemInfo*>& columns,
                const std::vector<DeviceOutcome>& outcomes);

// The per-device table of a change or restore, and the summary line.
void PrintResults(std::ostream& out, const RunRecord& record);

// "200 devices: 180 applied, 12 timed out, 8 unreachable".
std::string SummaryLine(const std::vector<DeviceOutcome>& outcomes);

// The audit as JSON: one object per device, {"name", "url", "columns",
// "items": {item: value}} or, when it could not be read, {"name", "url",
// "status", "error"}.
Json::Value AuditJson(const std::vector<DeviceOutcome>& outcomes);

}  // namespace kxconfig

#endif
