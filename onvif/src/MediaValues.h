// The values of the media replies: numbers and lists as the schema writes
// them, and the members that devices write either as an attribute or as an
// element of the schema's namespace.
#ifndef ONVIF_MEDIAVALUES_H
#define ONVIF_MEDIAVALUES_H

#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "MediaModel.h"

namespace onvif {

std::optional<long long> ParseInteger(const std::string& text);
std::optional<int> ParseInt(const std::string& text);
std::optional<double> ParseNumber(const std::string& text);
std::optional<bool> ParseBoolean(const std::string& text);

// The words of a list text ("5 10 15"), at most `limit` of them.
std::vector<std::string> Words(const std::string& text, std::size_t limit);

// A number in the shortest text that reads back as the same value.
std::string FormatNumber(double value);

// The member `local` of `element`: its attribute, else its child element in
// the schema's namespace; none when neither is there.
std::optional<std::string> Member(pugi::xml_node element, const char* local);

// The text of the child {schema}local, or none.
std::optional<std::string> ChildText(pugi::xml_node element, const char* local);

// A list member: the words of every child {schema}local (one word or a list
// text each), or of the attribute `local`, at most `limit` in all.
std::vector<std::string> ListMember(pugi::xml_node element, const char* local, std::size_t limit);

// A range: Min and Max children, or a list text "MIN MAX" as attribute or
// element (Media2's IntAttrList).
std::optional<IntRange> IntRangeMember(pugi::xml_node element, const char* local);
std::optional<FloatRange> FloatRangeMember(pugi::xml_node element, const char* local);

// Width and Height children.
std::optional<VideoSize> SizeOf(pugi::xml_node element);

}  // namespace onvif

#endif
