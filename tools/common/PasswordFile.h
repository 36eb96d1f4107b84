// A password kept in a file, read the same way by both tools. A password
// that others may read is no longer the owner's alone, and a file that
// others may write can be swapped, so a file open to them is refused, as
// private keys are. No reason ever holds the password.
#ifndef KXCOMMON_PASSWORDFILE_H
#define KXCOMMON_PASSWORDFILE_H

#include <string>

namespace kxcommon {

// The first line of the regular file `path`, without its line end (LF or
// CR LF). Returns false with the reason ("password file PATH unreadable:
// WHY", "... is open to other users; chmod 600 PATH", "... holds no
// password on its first line") when the file cannot be read, when users
// other than its owner have any access to it, or when its first line is
// empty.
bool ReadPasswordFile(const std::string& path, std::string& password, std::string& reason);

// The password of a program: that of the file `path` (ReadPasswordFile) when
// one is named, else the value of the environment variable `variable`, ""
// when it is unset. A variable read leaves the process's environment, so
// that no process the program starts inherits it, and the process
// becomes non-dumpable (Linux): no core file and no other process of the
// user reads the password out of its memory. Returns false with the
// reason when the file cannot be used.
bool TakePassword(const std::string& path, const char* variable, std::string& password, std::string& reason);

}  // namespace kxcommon

#endif
