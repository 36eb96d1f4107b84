// Text from the device, a script or the command line as the tool shows it
// to people: on one line, without the control characters that would move
// the cursor or end the line, and as wide as a terminal draws it.
#ifndef KXCONFIG_DISPLAYTEXT_H
#define KXCONFIG_DISPLAYTEXT_H

#include <cstddef>
#include <string>

#include <json/json.h>

namespace kxconfig {

// `text` with every control character escaped: "\n", "\r" and "\t" for
// line feed, carriage return and tab, "\xNN" for the other ASCII controls
// and DEL, "\uNNNN" for the C1 controls and the line and paragraph
// separators, and "\xNN" for each byte that is not part of valid UTF-8.
// Valid UTF-8 is kept; a backslash is kept as it is, so the escaping is
// for reading, not for reversing.
std::string Printable(const std::string& text);

// `value` for JSON output that people and programs read: each byte of a
// text or member name that is not part of valid UTF-8 is written as the
// four characters "\xNN" (as Printable shows it), so that the output is
// UTF-8 and shows the device's bytes instead of characters a writer would
// make of them. Valid UTF-8 is kept; the JSON writer escapes controls.
Json::Value ReadableJson(const Json::Value& value);

// The columns that `text` takes on a terminal, from the C library's
// character widths in a UTF-8 locale: two for a wide character, none for a
// combining one. Counts one column a character where the system has no
// UTF-8 locale. For text without control characters (Printable).
std::size_t DisplayWidth(const std::string& text);

// A value or name for a message: Printable(text) when it is short, else its
// first characters, "..." and its length in bytes ("xxxx... (10485760
// bytes)"), so that a huge or garbled input never fills the error stream.
std::string Excerpt(const std::string& text);

}  // namespace kxconfig

#endif
