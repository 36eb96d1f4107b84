#include "common/Files.h"

#include <filesystem>

#include "common/FileParts.h"

namespace kxcommon {

namespace fileparts {

namespace {

std::size_t LastSeparator(const std::string& path) {
#if defined(_WIN32)
    return path.find_last_of("/\\");
#else
    return path.rfind('/');
#endif
}

}  // namespace

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = LastSeparator(path);
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = LastSeparator(path);
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TooLarge(std::size_t maxBytes) {
    if (maxBytes % (1u << 20) == 0) return "larger than " + std::to_string(maxBytes >> 20) + " MiB";
    return "larger than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace fileparts

std::string FollowLinks(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path file(path);
    // Bounded, as the system bounds it: a loop of links ends here too.
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(file, error)) break;
        const fs::path target = fs::read_symlink(file, error);
        if (error) break;
        file = target.is_absolute() ? target : file.parent_path() / target;
    }
    return file.string();
}

std::string TemporaryNamePrefix(const std::string& fileName, const std::string& program) {
    return "." + fileName + "." + program + "-";
}

}  // namespace kxcommon
