#include "StateFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SimDevice.h"
#include "common/JsonText.h"

namespace kxdevice {

namespace {

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The rename is durable only once the directory is on disk too.
void SyncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

}  // namespace

void WriteFileAtomically(const std::string& path, const std::string& text) {
    const std::string directory = DirectoryOf(path);
    std::vector<char> name;
    const std::string pattern = directory + "/.kxdevice-state-XXXXXX";
    name.assign(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) throw std::runtime_error("cannot write state file " + path + ": " + std::strerror(errno));
    const mode_t mask = umask(0);
    umask(mask);
    const bool written = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    const int error = errno;
    close(fd);
    if (!written || std::rename(name.data(), path.c_str()) != 0) {
        const int reason = written ? errno : error;
        unlink(name.data());
        throw std::runtime_error("cannot write state file " + path + ": " + std::strerror(reason));
    }
    SyncDirectory(directory);
}

StateFile::StateFile(std::string path, std::shared_ptr<simdevice::CSimDevice> device)
    : m_path(std::move(path)), m_device(std::move(device)) {}

void StateFile::Save() {
    // The profile is taken under the lock, so that saves finishing out of
    // order cannot leave an older state in the file.
    std::lock_guard<std::mutex> lock(m_mutex);
    WriteFileAtomically(m_path, kxcommon::StyledJson(m_device->ToProfile()));
}

}  // namespace kxdevice
