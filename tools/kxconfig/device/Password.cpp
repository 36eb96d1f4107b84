#include "device/Password.h"

#include <cstdlib>

#include "core/Errors.h"
#include "common/PasswordFile.h"

namespace kxconfig {

const char* const kPasswordVariable = "KXCONFIG_PASSWORD";

std::string ReadPassword(const std::string& passwordFile) {
    if (!passwordFile.empty()) {
        std::string password;
        std::string reason;
        if (!kxcommon::ReadPasswordFile(passwordFile, password, reason)) throw UsageError(reason);
        return password;
    }
    const char* value = std::getenv(kPasswordVariable);
    if (value == nullptr || *value == '\0') {
        throw UsageError(std::string("--device needs a password: set ") + kPasswordVariable +
                         " or give --password-file FILE");
    }
    return value;
}

}  // namespace kxconfig
