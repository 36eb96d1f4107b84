#include "output/TextTable.h"

#include <algorithm>

#include "core/DisplayText.h"

namespace kxconfig {

void TextTable::Print(std::ostream& out) const {
    // Cells may hold what the device sent: line breaks and other controls
    // are escaped, so that each row stays one line.
    std::vector<std::vector<std::string>> cells;
    std::vector<std::vector<std::size_t>> cellWidths;
    std::vector<std::size_t> widths;
    for (const auto& row : m_rows) {
        cells.emplace_back();
        cellWidths.emplace_back();
        if (widths.size() < row.size()) widths.resize(row.size(), 0);
        for (std::size_t i = 0; i < row.size(); ++i) {
            cells.back().push_back(Printable(row[i]));
            cellWidths.back().push_back(DisplayWidth(cells.back().back()));
            widths[i] = std::max(widths[i], cellWidths.back().back());
        }
    }
    for (std::size_t r = 0; r < cells.size(); ++r) {
        std::string line;
        for (std::size_t i = 0; i < cells[r].size(); ++i) {
            line += cells[r][i];
            if (i + 1 < cells[r].size()) line += std::string(widths[i] - cellWidths[r][i] + 2, ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << "\n";
    }
}

}  // namespace kxconfig
