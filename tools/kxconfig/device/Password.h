// The password of a device on the network: from a file or the environment,
// never from the command line, where other users of the machine can read
// it. No message ever holds it.
#ifndef KXCONFIG_PASSWORD_H
#define KXCONFIG_PASSWORD_H

#include <string>

namespace kxconfig {

// The environment variable that holds the password when no file is named.
extern const char* const kPasswordVariable;  // "KXCONFIG_PASSWORD"

// The password of `passwordFile` (kxcommon::ReadPasswordFile), when a file
// is named; else the environment variable. Throws UsageError when neither
// gives a password (an empty one included), when the file cannot be read,
// or when users other than its owner have any access to it. The variable
// leaves the environment, and the process becomes non-dumpable, as
// kxcommon::TakePassword says.
std::string ReadPassword(const std::string& passwordFile);
// The same, with `missing` as the reason when neither gives a password.
std::string ReadPassword(const std::string& passwordFile, const std::string& missing);

}  // namespace kxconfig

#endif
