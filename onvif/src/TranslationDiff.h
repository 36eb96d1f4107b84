// What a written table changes: the members of a stream's entries that
// differ from the entry the table was read with.
#ifndef ONVIF_TRANSLATIONDIFF_H
#define ONVIF_TRANSLATIONDIFF_H

#include <string>

#include <json/value.h>

namespace onvif {

// Whether two members hold the same value; numbers compare as numbers
// (25 and 25.0 are the same).
bool SameValue(const Json::Value& a, const Json::Value& b);

// The members, at every level of objects, in which the entries of the
// array `entries` differ from `shown`, merged over the entries (the library
// writes some settings to one entry, some to all of them): one object of
// the changed leaves. Null members are left out, since the library's
// lookups add them without meaning anything. "" or the refusal when two
// entries ask for different values of one member.
std::string ChangedMembers(const Json::Value& entries, const Json::Value& shown, const std::string& array,
                           Json::Value& changed);

// Whether every leaf of `value` is what a lookup of a missing member reads
// as: null, 0, false or "".
bool OnlyEmpty(const Json::Value& value);

}  // namespace onvif

#endif
