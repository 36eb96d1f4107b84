// Files.h on POSIX systems.
#include "common/Files.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/FileParts.h"

namespace kxcommon {

using fileparts::BaseName;
using fileparts::DirectoryOf;
using fileparts::TooLarge;

namespace {

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "not a regular file (a directory)";
    if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
    if (S_ISSOCK(mode)) return "not a regular file (a socket)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
    return "not a regular file";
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

// The rename is on the disk only once its directory is.
void SyncDirectory(const std::string& directory) {
    const int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The new files that ReplaceFileText calls are writing, for the signal
// handler: one slot each, as the threads of a fleet write reports and
// backups at once. A slot is claimed, filled, then marked whole, so the
// handler (on whichever thread) unlinks whole names only; the atomics are
// lock-free, which a handler may read.
struct TemporarySlot {
    char name[4096];
    std::atomic<int> state{0};  // kFree, kFilling or kWhole
};
constexpr int kFree = 0;
constexpr int kFilling = 1;
constexpr int kWhole = 2;
TemporarySlot g_temporaries[16];
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler reads the slots");
const int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void RemoveTemporaryAndStop(int signal) {
    for (TemporarySlot& slot : g_temporaries) {
        if (slot.state.load() == kWhole) unlink(slot.name);
    }
    // SA_RESETHAND has restored the default action; the signal, blocked
    // while the handler runs, ends the process as soon as it returns.
    raise(signal);
}

// Blocks the stop signals in this thread for its lifetime.
class StopSignalsBlocked {
public:
    StopSignalsBlocked() {
        sigset_t stops;
        sigemptyset(&stops);
        for (int signal : kStopSignals) sigaddset(&stops, signal);
        pthread_sigmask(SIG_BLOCK, &stops, &m_saved);
    }
    ~StopSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &m_saved, nullptr); }
    StopSignalsBlocked(const StopSignalsBlocked&) = delete;
    StopSignalsBlocked& operator=(const StopSignalsBlocked&) = delete;

private:
    sigset_t m_saved;
};

// The slot that now holds `name`, or null when none is free or the name is
// too long: that file is not removed on a signal, and the next run removes
// it.
TemporarySlot* ClaimTemporary(const char* name) {
    const std::size_t length = std::strlen(name);
    if (length >= sizeof g_temporaries[0].name) return nullptr;
    for (TemporarySlot& slot : g_temporaries) {
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(slot.name, name, length + 1);
        slot.state.store(kWhole);
        return &slot;
    }
    return nullptr;
}

void ReleaseTemporary(TemporarySlot* slot) {
    if (slot != nullptr) slot->state.store(kFree);
}

// The new file gets the old one's owner and group where the process may
// set them (a group the user is in, say), then its mode; a new file gets
// the mode any new file would (mkstemp makes it private).
bool TakeOverAttributes(int fd, const std::string& path) {
    struct stat old {};
    if (stat(path.c_str(), &old) != 0) {
        const mode_t mask = umask(0);
        umask(mask);
        return fchmod(fd, 0666 & ~mask) == 0;
    }
    if ((old.st_uid != geteuid() || old.st_gid != getegid()) && fchown(fd, old.st_uid, old.st_gid) != 0) {
        // Not permitted: the file becomes this user's; keep the group if that is allowed.
        if (fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) errno = 0;
    }
    return fchmod(fd, old.st_mode & 07777) == 0;
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& reason) {
    // O_NONBLOCK: opening a FIFO without a writer would wait for one.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<std::size_t>(info.st_size) > maxBytes) {
        reason = !S_ISREG(info.st_mode) ? KindOf(info.st_mode) : TooLarge(maxBytes);
        close(fd);
        return false;
    }
    text.clear();
    char buffer[1 << 16];
    ssize_t n = 0;
    // The file may grow while it is read; the cap holds all the same.
    while (text.size() <= maxBytes && ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))) {
        if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    }
    const int error = errno;
    close(fd);
    if (n < 0 || text.size() > maxBytes) {
        reason = n < 0 ? std::strerror(error) : TooLarge(maxBytes);
        return false;
    }
    return true;
}

bool CanReplace(const std::string& path, std::string& reason) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            reason = KindOf(info.st_mode);
            return false;
        }
        if ((info.st_mode & 0222) == 0 || access(path.c_str(), W_OK) != 0) {
            reason = "read-only";
            return false;
        }
    } else if (errno != ENOENT) {
        reason = std::strerror(errno);
        return false;
    }
    const std::string directory = DirectoryOf(path);
    if (access(directory.c_str(), W_OK | X_OK) != 0) {
        reason = directory + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool ReplaceFileText(const std::string& path, const std::string& text, const std::string& program,
                     std::string& reason) {
    const std::string directory = DirectoryOf(path);
    const std::string pattern = directory + "/" + TemporaryNamePrefix(BaseName(path), program) + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = -1;
    TemporarySlot* slot = nullptr;
    {
        const StopSignalsBlocked blocked;
        fd = mkstemp(name.data());
        if (fd >= 0) slot = ClaimTemporary(name.data());
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    const bool written = TakeOverAttributes(fd, path) && WriteAll(fd, text) && fsync(fd) == 0;
    const int error = errno;
    close(fd);
    const StopSignalsBlocked blocked;
    const bool renamed = written && std::rename(name.data(), path.c_str()) == 0;
    if (!renamed) {
        reason = std::strerror(written ? errno : error);
        unlink(name.data());
    }
    ReleaseTemporary(slot);
    if (renamed) SyncDirectory(directory);
    return renamed;
}

void RemoveTemporaryFileOnStopSignals() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporaryAndStop;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kStopSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kStopSignals) {
        // A signal that the caller chose to ignore stays ignored.
        struct sigaction old {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

bool OpenToOthers(const std::string& path, bool& open, std::string& reason) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    open = (info.st_mode & 077) != 0;
    return true;
}

}  // namespace kxcommon
