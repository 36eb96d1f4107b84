#include "device/Password.h"

#include "core/Errors.h"
#include "common/PasswordFile.h"

namespace kxconfig {

const char* const kPasswordVariable = "KXCONFIG_PASSWORD";

std::string ReadPassword(const std::string& passwordFile) {
    return ReadPassword(passwordFile, std::string("--device needs a password: set ") + kPasswordVariable +
                                          " or give --password-file FILE");
}

std::string ReadPassword(const std::string& passwordFile, const std::string& missing) {
    std::string password;
    std::string reason;
    if (!kxcommon::TakePassword(passwordFile, kPasswordVariable, password, reason)) throw UsageError(reason);
    if (password.empty()) throw UsageError(missing);
    return password;
}

}  // namespace kxconfig
