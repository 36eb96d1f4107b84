// Temporary directories and whole-file reads and writes for the tests and
// benchmarks, on POSIX and on Windows.
#ifndef TESTS_SUPPORT_TESTFILES_H
#define TESTS_SUPPORT_TESTFILES_H

#include <string>

namespace testsupport {

// A fresh directory of this user's alone in the system's temporary
// directory, removed with its files.
class TempDir {
public:
    // `prefix` starts the directory's name, to tell whose it is when one
    // stays behind.
    explicit TempDir(const std::string& prefix = "configdevice-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The path of `name` in the directory, with forward slashes.
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

std::string ReadFile(const std::string& path);  // "" when it cannot be read
// Writes `text` as it is (no line-end translation), replacing the file.
void WriteFile(const std::string& path, const std::string& text);

}  // namespace testsupport

#endif
