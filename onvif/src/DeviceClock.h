// The device's clock, as GetSystemDateAndTime gives it.
#ifndef ONVIF_DEVICECLOCK_H
#define ONVIF_DEVICECLOCK_H

#include <chrono>

#include <pugixml.hpp>

namespace onvif {

// The operation, for the Device service.
extern const char* const kGetSystemDateAndTime;
extern const char* const kGetSystemDateAndTimeAction;

// The device's UTC from a reply's Body (SystemDateAndTime/UTCDateTime);
// false when the reply has none or it is no valid date and time.
bool ReadDeviceUtc(pugi::xml_node body, std::chrono::system_clock::time_point& utc);

}  // namespace onvif

#endif
