// The one password file reader of both tools: the first line without its
// line end, and a refusal of any file that others may open, of an empty
// first line and of what is not a readable file, without the password in
// the reason.
#include <filesystem>
#include <string>

#include <cstdlib>

#include <sys/stat.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <gtest/gtest.h>

#include "TestFiles.h"
#include "common/PasswordFile.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteFile;

const char* const kSecret = "s3cret-Pa55";

TEST(ReadPasswordFile, TakesTheFirstLineWithoutItsLineEnd) {
    const std::string secret = kSecret;
    struct Case {
        std::string text;
        std::string password;
        // clang-format off
    } cases[] = {
        {secret + "\n", secret},
        {secret + "\r\n", secret},
        {secret, secret},
        {secret + "\nsecond line\n", secret},
        {secret + "\r\nsecond line\r\n", secret},
        // Only the line end goes: spaces and a lone CR inside are the password's.
        {" " + secret + " \n", " " + secret + " "},
        {"a\rb\n", "a\rb"},
    };
    // clang-format on
    TempDir dir;
    const std::string path = dir.Path("password");
    for (const Case& c : cases) {
        WriteFile(path, c.text);
        chmod(path.c_str(), 0600);
        std::string password;
        std::string reason;
        EXPECT_TRUE(kxcommon::ReadPasswordFile(path, password, reason)) << reason;
        EXPECT_EQ(password, c.password);
    }
}

TEST(ReadPasswordFile, RefusesFilesOthersMayOpenEmptyLinesAndWhatCannotBeRead) {
    TempDir dir;
    const std::string path = dir.Path("password");
    std::filesystem::create_directory(dir.Path("folder"));
    chmod(dir.Path("folder").c_str(), 0700);
    const std::string secret = std::string(kSecret) + "\n";
    struct Case {
        std::string path;
        std::string text;  // written to `path` unless the path is not `password`
        int mode;
        std::string reason;
        // clang-format off
    } cases[] = {
        {path, secret, 0644, "password file " + path + " is open to other users; chmod 600 " + path},
        {path, secret, 0640, "is open to other users"},
        {path, secret, 0604, "is open to other users"},
        // Writable by others: the file could be swapped for theirs.
        {path, secret, 0620, "is open to other users"},
        {path, secret, 0601, "is open to other users"},
        {path, "\n" + secret, 0600, "password file " + path + " holds no password on its first line"},
        {path, "\r\n" + secret, 0600, "holds no password on its first line"},
        {path, "", 0600, "holds no password on its first line"},
        {dir.Path("missing"), "", 0, "password file " + dir.Path("missing") + " unreadable: "},
        {dir.Path("folder"), "", 0, "unreadable: not a regular file (a directory)"},
    };
    // clang-format on
    for (const Case& c : cases) {
        if (c.path == path) {
            WriteFile(path, c.text);
            chmod(path.c_str(), static_cast<mode_t>(c.mode));
        }
        std::string password = "unchanged";
        std::string reason;
        EXPECT_FALSE(kxcommon::ReadPasswordFile(c.path, password, reason)) << c.path << " " << c.mode;
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_EQ(reason.find(kSecret), std::string::npos) << reason;
    }
}

// Each test runs in a process of its own: the variable and the dumpable
// flag it changes are its own.
TEST(TakePassword, AVariableReadLeavesTheEnvironmentAndTheProcessIsNotDumpable) {
    const char* const variable = "KXTEST_TAKEN_PASSWORD";
    setenv(variable, kSecret, 1);
    std::string password;
    std::string reason;
    EXPECT_TRUE(kxcommon::TakePassword("", variable, password, reason)) << reason;
    EXPECT_EQ(password, kSecret);
    EXPECT_EQ(std::getenv(variable), nullptr);
#ifdef __linux__
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
#endif
}

// A password file is read as ReadPasswordFile reads it, and a variable that
// is not read stays for another device's password.
TEST(TakePassword, AFileIsReadTheSameWayAndTheVariableStays) {
    const char* const variable = "KXTEST_TAKEN_PASSWORD";
    setenv(variable, "other", 1);
    TempDir dir;
    const std::string path = dir.Path("password");
    WriteFile(path, std::string(kSecret) + "\r\nsecond\n");
    chmod(path.c_str(), 0600);
    std::string password;
    std::string reason;
    EXPECT_TRUE(kxcommon::TakePassword(path, variable, password, reason)) << reason;
    EXPECT_EQ(password, kSecret);
    EXPECT_STREQ(std::getenv(variable), "other");
#ifdef __linux__
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
#endif
    chmod(path.c_str(), 0640);
    EXPECT_FALSE(kxcommon::TakePassword(path, variable, password, reason));
    EXPECT_NE(reason.find("open to other users"), std::string::npos) << reason;
    unsetenv(variable);
}

}  // namespace
