// The pieces of a path and the words of a refusal that the readers and
// writers of Files.h share on every system; not for use outside them.
#ifndef KXCOMMON_FILEPARTS_H
#define KXCOMMON_FILEPARTS_H

#include <cstddef>
#include <string>

namespace kxcommon {
namespace fileparts {

// The folder of `path` ("." for a bare name, the root for a file in it).
std::string DirectoryOf(const std::string& path);

// The last name of `path`.
std::string BaseName(const std::string& path);

// "larger than 64 MiB", or in bytes when the limit is not whole MiB.
std::string TooLarge(std::size_t maxBytes);

}  // namespace fileparts
}  // namespace kxcommon

#endif
