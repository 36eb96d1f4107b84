// A device's name is the name of its files (its backup, NAME.json): only a
// name that stays one plain file name inside the folder is taken.
#ifndef KXCONFIG_FLEET_DEVICEFILENAME_H
#define KXCONFIG_FLEET_DEVICEFILENAME_H

#include <string>

namespace kxconfig {

// Why `name` cannot name a file of its own in a folder ("holds a path
// separator", "holds ..", "holds a control character", "starts with a
// dot"), or "" when it can.
std::string FileNameFault(const std::string& name);

// `name` made into one that FileNameFault takes: each separator, control
// character and dot of a "..", and a leading dot, become "_", and a long
// name is cut to 100 bytes; an empty name is "device".
std::string SafeFileName(const std::string& name);

}  // namespace kxconfig

#endif
