// Reading a value out of an item object and describing it for people.
#ifndef KXCONFIG_ITEMVALUES_H
#define KXCONFIG_ITEMVALUES_H

#include <initializer_list>
#include <string>
#include <vector>

#include <json/json.h>

#include "session/ItemTable.h"

namespace kxconfig {

// The member at the end of `names`, or null where a step is missing, a name
// is null or a step is no object (the const access of JsonCpp throws on
// those).
const Json::Value& PathOf(const Json::Value& object, std::initializer_list<const char*> names);

// The item's current value: a choice's name, a number, "CBR"/"VBR", a
// boolean, or {"main": n, "extra": n} for the audio sampling frequency.
// Null when the item object does not hold it.
Json::Value CurrentValue(const ItemInfo& info, const Json::Value& item);

// Equal values, numbers compared by value whatever their JSON type.
bool SameValue(const Json::Value& a, const Json::Value& b);

// A value as people read it ("720P", "4096", "true", "main 8000, extra 8000").
std::string DisplayValue(const Json::Value& value);

// The choices or limits that the item object reports, for people
// ("1080P, 720P, D1", "1024..8192", "1..25"); empty when there are none.
std::string LimitsText(const ItemInfo& info, const Json::Value& item);

// The numbered entries of a choice list, in order ("0" .. "Size-1").
std::vector<Json::Value> ChoiceEntries(const Json::Value& list);

// The range a number item accepts: the device's reported limits where it
// reports them, else the item's floor with no upper end (hasMax false).
struct NumberRange {
    long long min;
    long long max;
    bool hasMax;
};
NumberRange RangeOf(const ItemInfo& info, const Json::Value& item);

// Joins the names of a choice list's entries with ", ".
std::string ChoiceNames(const Json::Value& list);

}  // namespace kxconfig

#endif
