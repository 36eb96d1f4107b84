// Turning a value given on the command line into the item object that the
// library's writer reads, checked against what the device reported.
#ifndef KXCONFIG_VALUEINPUT_H
#define KXCONFIG_VALUEINPUT_H

#include <string>

#include <json/json.h>

#include "session/ItemTable.h"

namespace kxconfig {

// Builds the item object to write from `text`, a whole item object in JSON
// or a plain value (blanks around it do not count), starting from
// `current`, the item as the session reads it now. Unless `force`, a value outside the reported choices or limits is
// refused. Throws UsageError naming what was wrong.
Json::Value MakeItemObject(const ItemInfo& info, const Json::Value& current, const std::string& text, bool force);

// True when `text` is meant as a whole item object: its first non-blank
// character is "{".
bool LooksLikeObject(const std::string& text);

// True when `text` is a size such as "1920x1088": digits, a lower-case x,
// digits.
bool IsSizeText(const std::string& text);

// `text` without the blanks (spaces, tabs, line ends) around it.
std::string TrimBlanks(const std::string& text);

// `text` with the ASCII capitals made small, for matching names in any case.
std::string Lower(std::string text);

// Parses a JSON object; throws UsageError naming the position of a fault.
Json::Value ParseJsonObject(const std::string& text, const std::string& what);

}  // namespace kxconfig

#endif
