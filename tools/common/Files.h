// Whole files as both tools read and write them: a reader that takes
// regular files alone, of a bounded size, and a writer whose readers see the
// old text or the new one, never a part. Files.cpp holds what every system
// shares, FilesPosix.cpp and FilesWindows.cpp the rest.
#ifndef KXCOMMON_FILES_H
#define KXCOMMON_FILES_H

#include <cstddef>
#include <string>

namespace kxcommon {

// The largest file the tools read; profiles and states are far smaller.
constexpr std::size_t kMaxInputBytes = std::size_t(64) << 20;

// The whole text of the regular file `path`, when it is at most `maxBytes`
// long. Opening does not wait (on a FIFO without a writer, say), and
// anything but a regular file is refused. Returns false with the reason
// ("not a regular file (a directory)", "larger than 64 MiB", the system's
// words) in `reason`.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& reason);

// The file that `path` names once symbolic links are followed, so that a
// replacement of it keeps the link.
std::string FollowLinks(const std::string& path);

// Whether ReplaceFileText may replace `path`: false with the reason when it
// exists and is not a regular file, or is read-only (this user may not
// write it, or it grants writing to nobody, which the superuser respects
// too), or when its directory cannot be written. A missing file in a
// writable directory may be replaced.
bool CanReplace(const std::string& path, std::string& reason);

// Writes `text` to a new file in the directory of `path`, flushes it to the
// disk, renames it over `path` and flushes the directory, so that a reader
// sees the old text or the new one, never a part, and a crash leaves one of
// them. The new file is named TemporaryNamePrefix(name of `path`, `program`)
// and a few characters more. It keeps the mode of the one it replaces (on
// Windows its attributes and access list), and its owner and group where
// the process may set them; a file that did not exist gets the mode any new
// file would. `path` names the file itself, not a link to it. Returns false
// with the reason in `reason`; then `path` is as it was and the new file is
// removed.
bool ReplaceFileText(const std::string& path, const std::string& text, const std::string& program, std::string& reason);

// The start of the names of ReplaceFileText's new files for a file named
// `fileName` (".NAME.PROGRAM-"), so that a run can find the ones that an
// earlier run, killed outright, left beside it.
std::string TemporaryNamePrefix(const std::string& fileName, const std::string& program);

// From this call on, SIGTERM, SIGHUP and SIGINT first remove the new file
// that ReplaceFileText is writing, if any, then end the process as they
// would have. Call once, at start-up, in a program that lets those signals
// end it. Does nothing on Windows, where a program is not stopped by them.
void RemoveTemporaryFileOnStopSignals();

// True when users other than the owner may read, write or run `path`
// (POSIX mode bits; on Windows, whose files carry access lists instead,
// always false). Returns false with the reason in `reason` when the file
// cannot be looked at.
bool OpenToOthers(const std::string& path, bool& open, std::string& reason);

}  // namespace kxcommon

#endif
