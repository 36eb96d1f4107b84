#include "TestFiles.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir(const std::string& prefix) {
    namespace fs = std::filesystem;
    static std::atomic<unsigned> made{0};
    std::random_device seed;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path = base / (prefix + "-" + std::to_string(seed()) + "-" + std::to_string(made++));
        if (fs::create_directory(path)) {
            m_path = path.generic_string();
            // Private, as the files the programs write in it may hold passwords.
            fs::permissions(path, fs::perms::owner_all);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory in " + base.string());
}

TempDir::~TempDir() {
    std::error_code error;
    // When it cannot be removed the directory stays behind; nothing more to do.
    std::filesystem::remove_all(m_path, error);
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
}

}  // namespace testsupport
