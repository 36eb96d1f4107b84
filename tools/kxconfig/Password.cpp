/*
 * Finds the device password, either on the first line of a named file or in the environment
 * variable, and throws UsageError when the chosen source yields none. A named file decides alone:
 * a fault in it ends the lookup and does not fall back to the variable.
 */
#include "Password.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "Errors.h"
#include "common/Files.h"

namespace kxconfig {

const char* const kPasswordVariable = "KXCONFIG_PASSWORD";

namespace {

std::string FromFile(const std::string& path) {
    bool open = false;
    std::string reason;
    if (!kxcommon::OpenToOthers(path, open, reason)) {
        throw UsageError("password file " + path + " unreadable: " + reason);
    }
    // As for private keys: a password that others may read is no longer
    // the owner's alone, and a file that others may write can be swapped.
    if (open) {
        throw UsageError("password file " + path + " is open to other users; chmod 600 " + path);
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) throw UsageError("password file " + path + " unreadable: " + std::strerror(errno));
    std::string line;
    std::getline(file, line);
    if (file.bad()) throw UsageError("password file " + path + " unreadable: read error");
    // Binary mode keeps the carriage return of a CRLF file, so "abc\r\n" arrives here as "abc\r"
    // and becomes "abc". Other blanks stay part of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) throw UsageError("password file " + path + " holds no password on its first line");
    return line;
}

}  // namespace

std::string ReadPassword(const std::string& passwordFile) {
    if (!passwordFile.empty()) return FromFile(passwordFile);
    const char* value = std::getenv(kPasswordVariable);
    // A variable that is set but empty counts as missing.
    if (value == nullptr || *value == '\0') {
        throw UsageError(std::string("--device needs a password: set ") + kPasswordVariable +
                         " or give --password-file FILE");
    }
    return value;
}

}  // namespace kxconfig
