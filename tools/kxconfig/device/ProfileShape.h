// The shape of a device profile (or state file) as kxconfig loads it: the
// members that the library's items read have the types the library takes,
// so that a wrong profile is refused when it is loaded, not taken for a
// device that does not answer or whose items read as zeros. Members the
// tool does not know are left alone: a captured device may have more.
#ifndef KXCONFIG_PROFILESHAPE_H
#define KXCONFIG_PROFILESHAPE_H

#include <json/json.h>

namespace kxconfig {

// Throws UsageError naming the first member at fault and what it should be
// ("channels[0].table.MainFormat[0].Video.BitRate is \"fast\", not a whole
// number from 0 to 2147483647").
void CheckProfileShape(const Json::Value& profile);

}  // namespace kxconfig

#endif
