// What kxconfig needs of the operating system beyond standard C++: file
// descriptors for the standard-output guard, replacing a file whole, a
// private temporary file, and whether a file is private to its owner.
// Platform.cpp holds a POSIX and a Windows implementation.
#ifndef KXCONFIG_PLATFORM_H
#define KXCONFIG_PLATFORM_H

#include <cstdint>
#include <cstdio>
#include <string>

namespace kxconfig {
namespace platform {

// The descriptor of the process's standard output.
constexpr int kStandardOutput = 1;

// A path that swallows whatever is written to it ("/dev/null", "NUL").
const char* NullDevice();

// True when `fd` is a terminal (a console on Windows).
bool IsTerminal(int fd);

// A new descriptor for what `fd` refers to, not inherited by programs this
// process starts. Returns -1 on failure.
int Duplicate(int fd);

// Points `target` at what `source` refers to. Returns false on failure.
bool Redirect(int source, int target);

// Opens `path` for appending, creating it when missing, not inherited by
// programs this process starts. Returns -1 on failure.
int OpenForAppend(const std::string& path);

void Close(int fd);

// Writes `text` to a new file in the directory of `path`, flushes it to the
// disk and renames it over `path`, so that a reader sees the old text or
// the new one, never a part. A new file gets the mode any new file would.
// Returns false with the reason in `reason`; then `path` is as it was and
// the new file is removed.
bool ReplaceFileText(const std::string& path, const std::string& text, std::string& reason);

// A new empty file for reading and writing that no other process can open
// and that is removed when it is closed or the process ends, however it
// ends: tmpfile() on POSIX; on Windows, whose tmpfile() writes in the root
// of the drive, a file of the user's temporary folder opened for this
// process alone and deleted on close. Returns nullptr on failure.
std::FILE* OpenPrivateTemporary();

// True when users other than the owner may read or write `path` (POSIX mode
// bits; on Windows, whose files carry access lists instead, always false).
// Returns false with the reason in `reason` when the file cannot be looked at.
bool OpenToOthers(const std::string& path, bool& open, std::string& reason);

// The columns a terminal gives the character `point` (0 for a combining
// mark, 2 for a wide one, -1 for one it cannot show), whatever the locale of
// the process.
int CharacterColumns(std::int32_t point);

}  // namespace platform
}  // namespace kxconfig

#endif
