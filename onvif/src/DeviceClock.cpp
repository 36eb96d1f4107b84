#include "DeviceClock.h"

#include <cstdlib>
#include <string>

#include "XmlNames.h"

namespace onvif {

const char* const kGetSystemDateAndTime = "<GetSystemDateAndTime xmlns=\"http://www.onvif.org/ver10/device/wsdl\"/>";
const char* const kGetSystemDateAndTimeAction = "http://www.onvif.org/ver10/device/wsdl/GetSystemDateAndTime";

namespace {

struct FieldRow {
    const char* part;  // "Date" or "Time"
    const char* name;
    int min;
    int max;
};

// clang-format off
const FieldRow kFields[] = {
    {"Date", "Year", 1970, 9999}, {"Date", "Month", 1, 12}, {"Date", "Day", 1, 31},
    {"Time", "Hour", 0, 23},      {"Time", "Minute", 0, 59}, {"Time", "Second", 0, 60},
};
// clang-format on

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
long long DaysFromCivil(long long year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yoe = year - era * 400;
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

}  // namespace

bool ReadDeviceUtc(pugi::xml_node body, std::chrono::system_clock::time_point& utc) {
    const pugi::xml_node response = Child(body, ns::kDevice, "GetSystemDateAndTimeResponse");
    const pugi::xml_node utcNode = Child(Child(response, ns::kDevice, "SystemDateAndTime"), ns::kSchema, "UTCDateTime");
    int values[6];
    for (std::size_t i = 0; i < 6; ++i) {
        const std::string text =
            Text(Child(Child(utcNode, ns::kSchema, kFields[i].part), ns::kSchema, kFields[i].name));
        char* end = nullptr;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || value < kFields[i].min || value > kFields[i].max) return false;
        values[i] = static_cast<int>(value);
    }
    const long long seconds =
        DaysFromCivil(values[0], values[1], values[2]) * 86400 + values[3] * 3600LL + values[4] * 60LL + values[5];
    utc = std::chrono::system_clock::time_point(std::chrono::seconds(seconds));
    return true;
}

}  // namespace onvif
