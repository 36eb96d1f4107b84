// The files kxconfig takes in (profiles, state files, scripts, reports)
// and the ones it writes, read and replaced through common/Files.h, with
// kxconfig's errors naming the file and what it is.
#ifndef KXCONFIG_FILEACCESS_H
#define KXCONFIG_FILEACCESS_H

#include <string>

namespace kxconfig {

// The name that kxconfig's temporary files carry (".NAME.kxconfig-XXXXXX").
extern const char* const kTemporaryTag;  // "kxconfig"

bool FileExists(const std::string& path);

// The whole text of a regular file of at most kxcommon::kMaxInputBytes. Throws
// UsageError ("WHAT PATH unreadable: REASON") for anything else.
std::string ReadTextFile(const std::string& path, const std::string& what);

// Throws UsageError naming the file as `what` when WriteFileAtomically
// could not replace it (see kxcommon::CanReplace).
void CheckReplaceable(const std::string& path, const std::string& what);

// Replaces the file that `path` names (through links) with `text`. Throws
// DeviceError, naming the file as `what`, when it cannot be written; the
// old file stays.
void WriteFileAtomically(const std::string& path, const std::string& text, const std::string& what = "state file");

}  // namespace kxconfig

#endif
