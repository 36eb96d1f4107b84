#include "fleet/DeviceFileName.h"

namespace kxconfig {

std::string FileNameFault(const std::string& name) {
    // A leading dot hides the file, and names the folder's own files
    // (.kxconfig-plan.json); ".." anywhere is refused with it.
    if (!name.empty() && name[0] == '.') return "starts with a dot";
    if (name.find("..") != std::string::npos) return "holds ..";
    for (unsigned char c : name) {
        if (c == '/' || c == '\\') return "holds a path separator";
        if (c < 0x20 || c == 0x7f) return "holds a control character";
    }
    return "";
}

}  // namespace kxconfig
