// Texts as devices send them in free-text members (titles, names), most of
// them not UTF-8: each must come back to the device byte for byte.
#ifndef TESTS_SUPPORT_DEVICETEXTS_H
#define TESTS_SUPPORT_DEVICETEXTS_H

#include <string>

namespace testsupport {

struct DeviceText {
    const char* what;
    std::string json;   // the JSON string as the device writes it, quotes included
    std::string bytes;  // what it holds
};

inline std::string Quoted(const std::string& bytes) { return "\"" + bytes + "\""; }

// clang-format off
inline const DeviceText kDeviceTexts[] = {
    {"GBK", Quoted("\xc7\xb0\xc3\xc5 cam"), "\xc7\xb0\xc3\xc5 cam"},
    {"Latin-1", Quoted("Caf\xe9"), "Caf\xe9"},
    {"stray continuation bytes", Quoted("a\x80\xbf" "b"), "a\x80\xbf" "b"},
    {"a lead byte past U+10FFFF", Quoted("\xf4\x9a\x9a\x9a" "x"), "\xf4\x9a\x9a\x9a" "x"},
    {"an overlong sequence", Quoted("\xc0\xaf \xe0\x80\xaf"), "\xc0\xaf \xe0\x80\xaf"},
    {"a truncated sequence", Quoted("ab\xe4\xb8"), "ab\xe4\xb8"},
    {"UTF-8 of 3 bytes", Quoted("\xe4\xb8\xad\xe6\x96\x87"), "\xe4\xb8\xad\xe6\x96\x87"},
    {"UTF-8 of 4 bytes", Quoted("\xf0\x9f\x93\xb7"), "\xf0\x9f\x93\xb7"},
    {"the device's \\u escapes", R"("\u00e9t\u00e9 \u4e2d \ud83d\udcf7")",
     "\xc3\xa9t\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x93\xb7"},
};
// clang-format on

}  // namespace testsupport

#endif
