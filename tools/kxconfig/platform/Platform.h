// What kxconfig needs of the operating system beyond standard C++ and the
// shared files of common/Files.h: file descriptors for the standard-output
// guard, locking a file between runs, a private temporary file, and the
// columns a character takes on a terminal.
// PlatformPosix.cpp and PlatformWindows.cpp hold the two implementations.
#ifndef KXCONFIG_PLATFORM_H
#define KXCONFIG_PLATFORM_H

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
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

// An exclusive lock on the file `path` (created, empty, when missing) that
// other processes taking it wait for; it lasts until UnlockFile or the end
// of the process. Waits up to `waitMs` for another holder, calling
// `waiting` (when set) once as the wait begins. Returns a nonzero lock, or
// 0 with the reason in `reason`.
std::intptr_t LockFile(const std::string& path, int waitMs, std::string& reason,
                       const std::function<void()>& waiting = nullptr);
void UnlockFile(std::intptr_t lock);

// A new empty file for reading and writing that no other process can open
// and that is removed when it is closed or the process ends, however it
// ends: tmpfile() on POSIX; on Windows, whose tmpfile() writes in the root
// of the drive, a file of the user's temporary folder opened for this
// process alone and deleted on close. Returns nullptr on failure.
std::FILE* OpenPrivateTemporary();

// The local time of `time` (localtime_r, localtime_s on Windows).
std::tm LocalTime(std::time_t time);

// Makes the folder `path` that only this user may enter (mode 0700 on POSIX;
// on Windows a new folder inherits its parent's access). Returns false with
// errno set when it cannot, EEXIST when it is there already.
bool MakePrivateFolder(const std::string& path);

// This process's id, and its command line, its arguments joined by blanks.
long ProcessId();
std::string CommandLine();

// The columns a terminal gives the character `point` (0 for a combining
// mark, 2 for a wide one, -1 for one it cannot show), whatever the locale of
// the process.
int CharacterColumns(std::int32_t point);

}  // namespace platform
}  // namespace kxconfig

#endif
