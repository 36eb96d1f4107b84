#include "fleet/DeviceFileName.h"

#include <algorithm>

namespace kxconfig {

namespace {
const std::size_t kMaxNameBytes = 100;
}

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

std::string SafeFileName(const std::string& name) {
    std::string safe;
    for (unsigned char c : name) {
        const bool bad =
            c == '/' || c == '\\' || c < 0x20 || c == 0x7f || (c == '.' && (safe.empty() || safe.back() == '.'));
        safe += bad ? '_' : static_cast<char>(c);
    }
    // A file name holds 255 bytes at most; the backup's adds ".json". The
    // cut falls between characters, not inside one.
    std::size_t length = std::min<std::size_t>(safe.size(), kMaxNameBytes);
    while (length > 0 && length < safe.size() && (static_cast<unsigned char>(safe[length]) & 0xC0) == 0x80) --length;
    safe.resize(length);
    return safe.empty() ? "device" : safe;
}

}  // namespace kxconfig
