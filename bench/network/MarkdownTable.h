// A table printed as Markdown, ready for the README: a header row, then
// rows of cells already formatted as text.
#ifndef BENCH_NETWORK_MARKDOWNTABLE_H
#define BENCH_NETWORK_MARKDOWNTABLE_H

#include <string>
#include <vector>

namespace netbench {

class MarkdownTable {
public:
    explicit MarkdownTable(std::vector<std::string> header) : m_header(std::move(header)) {}
    void Row(std::vector<std::string> cells) { m_rows.push_back(std::move(cells)); }
    std::string Text() const;

private:
    std::vector<std::string> m_header;
    std::vector<std::vector<std::string>> m_rows;
};

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace netbench

#endif
