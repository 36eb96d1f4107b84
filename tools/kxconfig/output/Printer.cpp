#include "output/Printer.h"

#include "core/DisplayText.h"

namespace kxconfig {

void Printer::Notice(const std::string& text) {
    // The output may be buffered apart from the error stream; on a terminal
    // the notice comes after the lines it follows.
    m_out.flush();
    m_err << "kxconfig: " << Printable(text) << "\n";
}

}  // namespace kxconfig
