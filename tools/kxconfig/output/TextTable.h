// A table of text columns, aligned for reading on a terminal.
#ifndef KXCONFIG_TEXTTABLE_H
#define KXCONFIG_TEXTTABLE_H

#include <ostream>
#include <string>
#include <vector>

namespace kxconfig {

class TextTable {
public:
    explicit TextTable(std::vector<std::string> header) { m_rows.push_back(std::move(header)); }
    void Add(std::vector<std::string> row) { m_rows.push_back(std::move(row)); }
    // Columns padded to their widest cell, by the columns a terminal draws;
    // control characters escaped (Printable). The last column is not padded.
    void Print(std::ostream& out) const;

private:
    std::vector<std::vector<std::string>> m_rows;
};

}  // namespace kxconfig

#endif
