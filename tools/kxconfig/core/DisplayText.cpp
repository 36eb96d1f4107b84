#include "core/DisplayText.h"

#include <cstdint>
#include <cstdio>

#include "platform/Platform.h"

namespace kxconfig {

namespace {

// Longer printable forms are cut to kExcerptKept characters.
const std::size_t kExcerptLimit = 40;
const std::size_t kExcerptKept = 24;

// The code point of the UTF-8 sequence at `at` and its length, or -1 with
// length 1 for a byte that does not start a valid sequence (overlong forms,
// surrogates and code points past U+10FFFF included).
std::int32_t Decode(const std::string& text, std::size_t at, std::size_t& length) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    length = 1;
    if (lead < 0x80) return lead;
    std::size_t more = 0;
    std::int32_t point = 0;
    std::int32_t lowest = 0;
    if ((lead & 0xE0) == 0xC0) {
        more = 1, point = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        more = 2, point = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        more = 3, point = lead & 0x07, lowest = 0x10000;
    } else {
        return -1;
    }
    if (at + more >= text.size()) return -1;
    for (std::size_t i = 1; i <= more; ++i) {
        const unsigned char next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80) return -1;
        point = (point << 6) | (next & 0x3F);
    }
    if (point < lowest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return -1;
    length = more + 1;
    return point;
}

std::string Hex(const char* format, unsigned value) {
    char text[12];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The escape that stands for code point `point`, or "" when it is shown as
// it is.
std::string EscapeOf(std::int32_t point) {
    switch (point) {
        case '\n': return "\\n";
        case '\r': return "\\r";
        case '\t': return "\\t";
        default: break;
    }
    if (point < 0x20 || point == 0x7F) return Hex("\\x%02x", static_cast<unsigned>(point));
    if ((point >= 0x80 && point <= 0x9F) || point == 0x2028 || point == 0x2029) {
        return Hex("\\u%04x", static_cast<unsigned>(point));
    }
    return "";
}

// Appends the character at `at`, or its escape, to `shown`; returns the
// number of bytes of `text` it stood for.
std::size_t AppendPrintable(const std::string& text, std::size_t at, std::string& shown) {
    std::size_t length = 1;
    const std::int32_t point = Decode(text, at, length);
    const std::string escape = point < 0 ? Hex("\\x%02x", static_cast<unsigned char>(text[at])) : EscapeOf(point);
    if (escape.empty()) {
        shown.append(text, at, length);
    } else {
        shown += escape;
    }
    return length;
}

// `text` with each byte outside valid UTF-8 as "\xNN".
std::string ReadableText(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        if (Decode(text, at, length) < 0) {
            shown += Hex("\\x%02x", static_cast<unsigned char>(text[at]));
        } else {
            shown.append(text, at, length);
        }
        at += length;
    }
    return shown;
}

}  // namespace

Json::Value ReadableJson(const Json::Value& value) {
    if (value.isString()) return ReadableText(value.asString());
    if (value.isArray()) {
        Json::Value shown(Json::arrayValue);
        for (const Json::Value& element : value) shown.append(ReadableJson(element));
        return shown;
    }
    if (value.isObject()) {
        Json::Value shown(Json::objectValue);
        for (auto it = value.begin(); it != value.end(); ++it) shown[ReadableText(it.name())] = ReadableJson(*it);
        return shown;
    }
    return value;
}

std::size_t DisplayWidth(const std::string& text) {
    std::size_t width = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t length = 1;
        const std::int32_t point = Decode(text, at, length);
        const int columns = point < 0 ? 1 : platform::CharacterColumns(point);
        // An unassigned or unprintable character still takes a column.
        width += columns < 0 ? 1 : static_cast<std::size_t>(columns);
        at += length;
    }
    return width;
}

std::string Printable(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) at += AppendPrintable(text, at, shown);
    return shown;
}

std::string Excerpt(const std::string& text) {
    std::string shown;
    std::size_t cut = 0;  // the length of `shown` after kExcerptKept characters
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < text.size() && count <= kExcerptLimit) {
        at += AppendPrintable(text, at, shown);
        if (++count == kExcerptKept) cut = shown.size();
    }
    if (count <= kExcerptLimit) return shown;
    return shown.substr(0, cut) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace kxconfig
