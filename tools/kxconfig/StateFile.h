// Reading a JSON file, and replacing one so that a reader never sees it half
// written: the new text goes to a temporary file in the same directory, which
// is then renamed over the old one.
#ifndef KXCONFIG_STATEFILE_H
#define KXCONFIG_STATEFILE_H

#include <string>

namespace kxconfig {

bool FileExists(const std::string& path);

// The whole text of a file. Throws UsageError naming `what` and the reason.
std::string ReadTextFile(const std::string& path, const std::string& what);

// Throws DeviceError, naming the file as `what`, when the file cannot be
// written; the old file stays.
void WriteFileAtomically(const std::string& path, const std::string& text, const std::string& what = "state file");

}  // namespace kxconfig

#endif
