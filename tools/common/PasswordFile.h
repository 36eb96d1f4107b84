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

}  // namespace kxcommon

#endif
