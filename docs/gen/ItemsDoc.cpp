// Prints the item reference, docs/items.md, to standard output. The
// reference's entries are checked against the catalogue when they compile,
// and the catalogue against the library's dispatch tables, so that a new or
// renamed item cannot go undocumented.
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

#include "MarkdownReference.h"

int main() {
    try {
        // Written only when complete, so a failure leaves no half reference.
        std::ostringstream text;
        itemsdoc::WriteReference(text);
        std::string markdown = text.str();
        while (markdown.size() > 1 && markdown[markdown.size() - 2] == '\n') markdown.pop_back();
        std::cout << markdown;
    } catch (const std::exception& e) {
        std::cerr << "itemsdoc: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
