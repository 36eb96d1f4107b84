// The help of kxconfig and kxdevice in one layout: option names in a
// column of 24 characters, their descriptions flowed beside them so that
// no line is wider than 80 (a terminal's width, and help2man's).
#ifndef KXCOMMON_HELPFORMATTER_H
#define KXCOMMON_HELPFORMATTER_H

#include <cstddef>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

namespace kxcommon {

const std::size_t kHelpWidth = 80;
const std::size_t kHelpNameColumn = 24;

// `text` flowed into lines of at most `width` characters: its line breaks
// and blanks separate words, which are kept whole.
inline std::string Flowed(const std::string& text, std::size_t width) {
    std::istringstream words(text);
    std::string word;
    std::string flowed;
    std::size_t line = 0;
    while (words >> word) {
        if (line > 0 && line + 1 + word.size() > width) {
            flowed += '\n';
            line = 0;
        } else if (line > 0) {
            flowed += ' ';
            ++line;
        }
        flowed += word;
        line += word.size();
    }
    return flowed;
}

class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter() { column_width(kHelpNameColumn); }

    std::string make_option_desc(const CLI::Option* option) const override {
        return Flowed(option->get_description(), kHelpWidth - kHelpNameColumn);
    }
};

}  // namespace kxcommon

#endif
