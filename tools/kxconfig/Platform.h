// What kxconfig needs of the operating system beyond standard C++: file
// descriptors for the standard-output guard, reading a regular file,
// replacing a file whole (and cleaning up after a write that a signal
// stopped), locking a file between runs, a private temporary file, and
// whether a file is private to its owner.
// Platform.cpp holds a POSIX and a Windows implementation.
#ifndef KXCONFIG_PLATFORM_H
#define KXCONFIG_PLATFORM_H

#include <cstddef>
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

// The whole text of the regular file `path`, when it is at most `maxBytes`
// long. Opening does not wait (on a FIFO without a writer, say), and
// anything but a regular file is refused. Returns false with the reason
// ("not a regular file (a directory)", "larger than 64 MiB", the system's
// words) in `reason`.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& reason);

// Whether ReplaceFileText may replace `path`: false with the reason when it
// exists and is not a regular file, or is read-only (this user may not
// write it, or it grants writing to nobody, which the superuser respects
// too), or when its directory cannot be written. A missing file in a
// writable directory may be replaced.
bool CanReplace(const std::string& path, std::string& reason);

// Writes `text` to a new file in the directory of `path`, flushes it to the
// disk and renames it over `path`, so that a reader sees the old text or
// the new one, never a part. The new file keeps the mode of the one it
// replaces (on Windows its attributes and access list), and its owner and
// group where the process may set them; a file that did not exist gets the
// mode any new file would. `path` names the file itself, not a link to it.
// Returns false with the reason in `reason`; then `path` is as it was and
// the new file is removed.
bool ReplaceFileText(const std::string& path, const std::string& text, std::string& reason);

// The start of the names of ReplaceFileText's new files for a file named
// `fileName` (".NAME.kxconfig-"), so that a run can find the ones that an
// earlier run, killed outright, left beside it.
std::string TemporaryNamePrefix(const std::string& fileName);

// From this call on, SIGTERM, SIGHUP and SIGINT first remove the new file
// that ReplaceFileText is writing, if any, then end the process as they
// would have. Call once, at start-up. Does nothing on Windows, where a
// program is not stopped by those signals.
void RemoveTemporaryFileOnStopSignals();

// An exclusive lock on the file `path` (created, empty, when missing) that
// other processes taking it wait for; it lasts until UnlockFile or the end
// of the process. Waits up to `waitMs` for another holder. Returns a
// nonzero lock, or 0 with the reason in `reason`.
std::intptr_t LockFile(const std::string& path, int waitMs, std::string& reason);
void UnlockFile(std::intptr_t lock);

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
