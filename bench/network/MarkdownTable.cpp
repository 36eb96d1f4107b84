#include "MarkdownTable.h"

#include <cstdarg>
#include <cstdio>

namespace netbench {

namespace {

std::string Line(const std::vector<std::string>& cells) {
    std::string line = "|";
    for (const std::string& cell : cells) line += " " + cell + " |";
    return line + "\n";
}

}  // namespace

std::string MarkdownTable::Text() const {
    std::string text = Line(m_header) + "|";
    for (std::size_t i = 0; i < m_header.size(); ++i) text += "---|";
    text += "\n";
    for (const auto& row : m_rows) text += Line(row);
    return text;
}

std::string Format(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

}  // namespace netbench
