#include "Platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wchar.h>
#endif

namespace kxconfig {
namespace platform {

namespace {

std::string DirectoryOf(const std::string& path) {
#if defined(_WIN32)
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.rfind('/');
#endif
    if (slash == std::string::npos) return ".";
    return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
#if defined(_WIN32)
    const std::size_t slash = path.find_last_of("/\\");
#else
    const std::size_t slash = path.rfind('/');
#endif
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string TooLarge(std::size_t maxBytes) {
    if (maxBytes % (1u << 20) == 0) return "larger than " + std::to_string(maxBytes >> 20) + " MiB";
    return "larger than " + std::to_string(maxBytes) + " bytes";
}

// Waits for a lock with growing pauses: short while another run is about
// to finish, no busier than 50 polls a second after that.
template <typename Attempt>
bool Retry(Attempt attempt, int waitMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    int pauseMs = 1;
    while (!attempt()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
        pauseMs = std::min(pauseMs * 2, 20);
    }
    return true;
}

std::string LockBusy(int waitMs) {
    return "held by another run for more than " + std::to_string(waitMs / 1000) + " s";
}

}  // namespace

std::string TemporaryNamePrefix(const std::string& fileName) { return "." + fileName + ".kxconfig-"; }

#if defined(_WIN32)

// ---- Windows: the C runtime's descriptors over Win32 handles --------------

namespace {

// Descriptors the C runtime duplicates or opens are inherited by programs
// started with handle inheritance; their handles are marked not to be.
void KeepFromChildren(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const std::size_t chunk = std::min<std::size_t>(text.size() - done, 1 << 20);
        const int n = _write(fd, text.data() + done, static_cast<unsigned>(chunk));
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string LastErrorText() {
    char text[256] = "";
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        GetLastError(), 0, text, sizeof text, nullptr);
    std::string reason(text, length);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason.empty() ? "system error " + std::to_string(GetLastError()) : reason;
}

}  // namespace

const char* NullDevice() { return "NUL"; }

bool IsTerminal(int fd) { return _isatty(fd) != 0; }

int Duplicate(int fd) {
    const int copy = _dup(fd);
    if (copy >= 0) KeepFromChildren(copy);
    return copy;
}

bool Redirect(int source, int target) { return _dup2(source, target) == 0; }

int OpenForAppend(const std::string& path) {
    int fd = -1;
    if (_sopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_APPEND | _O_NOINHERIT, _SH_DENYNO,
                 _S_IREAD | _S_IWRITE) != 0) {
        return -1;
    }
    return fd;
}

void Close(int fd) { _close(fd); }

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& reason) {
    struct _stat info {};
    // A directory cannot be opened as a file here; it is named as what it is.
    if (_stat(path.c_str(), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFDIR) {
        reason = "not a regular file (a directory)";
        return false;
    }
    int fd = -1;
    if (_sopen_s(&fd, path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    const bool regular = _fstat(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
    if (!regular || static_cast<unsigned long long>(info.st_size) > maxBytes) {
        reason = regular ? TooLarge(maxBytes) : "not a regular file (a device)";
        _close(fd);
        return false;
    }
    text.clear();
    char buffer[1 << 16];
    int n = 0;
    while ((n = _read(fd, buffer, sizeof buffer)) > 0 && text.size() <= maxBytes) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    const int error = errno;
    _close(fd);
    if (n < 0 || text.size() > maxBytes) {
        reason = n < 0 ? std::strerror(error) : TooLarge(maxBytes);
        return false;
    }
    return true;
}

bool CanReplace(const std::string& path, std::string& reason) {
    struct _stat info {};
    if (_stat(path.c_str(), &info) != 0) {
        // Access lists decide whether the directory may be written; the
        // write itself finds out. A missing directory is named here.
        const std::string directory = DirectoryOf(path);
        const bool found = _stat(directory.c_str(), &info) == 0;
        if (found && (info.st_mode & _S_IFMT) == _S_IFDIR) return true;
        reason = directory + ": " + std::strerror(found ? ENOTDIR : errno);
        return false;
    }
    if ((info.st_mode & _S_IFMT) != _S_IFREG) {
        reason = (info.st_mode & _S_IFMT) == _S_IFDIR ? "not a regular file (a directory)" : "not a regular file";
        return false;
    }
    if (_access(path.c_str(), 2) != 0) {
        reason = "read-only";
        return false;
    }
    return true;
}

bool ReplaceFileText(const std::string& path, const std::string& text, std::string& reason) {
    // A name of this process's own, tried a bounded number of times in case
    // one is left from an earlier run.
    const std::string base = DirectoryOf(path) + "/" + TemporaryNamePrefix(BaseName(path)) +
                             std::to_string(GetCurrentProcessId()) + "-";
    std::string name;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        name = base + std::to_string(GetTickCount()) + "-" + std::to_string(attempt);
        if (_sopen_s(&fd, name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _SH_DENYNO,
                     _S_IREAD | _S_IWRITE) != 0) {
            fd = -1;
            if (errno != EEXIST) break;
        }
    }
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    const bool written = WriteAll(fd, text) && _commit(fd) == 0;
    const int error = errno;
    _close(fd);
    if (!written) {
        _unlink(name.c_str());
        reason = std::strerror(error);
        return false;
    }
    // ReplaceFile keeps the replaced file's attributes and access list.
    const bool exists = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    const bool moved = exists ? ReplaceFileA(path.c_str(), name.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS,
                                             nullptr, nullptr) != 0
                              : MoveFileExA(name.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!moved) {
        reason = LastErrorText();
        _unlink(name.c_str());
        return false;
    }
    return true;
}

void RemoveTemporaryFileOnStopSignals() {}

std::intptr_t LockFile(const std::string& path, int waitMs, std::string& reason) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = LastErrorText();
        return 0;
    }
    bool failed = false;
    const bool locked = Retry(
        [&] {
            OVERLAPPED start{};
            if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) return true;
            failed = GetLastError() != ERROR_LOCK_VIOLATION;
            if (failed) reason = LastErrorText();
            return failed;
        },
        waitMs);
    if (!locked || failed) {
        if (!locked) reason = LockBusy(waitMs);
        CloseHandle(file);
        return 0;
    }
    return reinterpret_cast<std::intptr_t>(file);
}

void UnlockFile(std::intptr_t lock) {
    if (lock == 0) return;
    const HANDLE file = reinterpret_cast<HANDLE>(lock);
    OVERLAPPED start{};
    UnlockFileEx(file, 0, 1, 0, &start);
    CloseHandle(file);
}

std::FILE* OpenPrivateTemporary() {
    char folder[MAX_PATH + 1] = "";
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length > MAX_PATH) return nullptr;
    const std::string base = std::string(folder) + "kxconfig-" + std::to_string(GetCurrentProcessId()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = base + std::to_string(GetTickCount()) + "-" + std::to_string(attempt) + ".tmp";
        int fd = -1;
        // Shared with no one, and deleted when the last descriptor closes.
        if (_sopen_s(&fd, name.c_str(),
                     _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT | _O_TEMPORARY | _O_SHORT_LIVED,
                     _SH_DENYRW, _S_IREAD | _S_IWRITE) != 0) {
            if (errno != EEXIST) return nullptr;
            continue;
        }
        std::FILE* file = _fdopen(fd, "w+b");
        if (file == nullptr) _close(fd);
        return file;
    }
    return nullptr;
}

bool OpenToOthers(const std::string& path, bool& open, std::string& reason) {
    struct _stat info {};
    if (_stat(path.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    open = false;
    return true;
}

// The console has no wcwidth: the wide East Asian blocks take two columns,
// the combining diacritical marks none.
int CharacterColumns(std::int32_t point) {
    struct Range {
        std::int32_t first, last;
    };
    static const Range kWide[] = {{0x1100, 0x115F}, {0x2E80, 0xA4CF}, {0xAC00, 0xD7A3}, {0xF900, 0xFAFF},
                                  {0xFE30, 0xFE4F}, {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F},
                                  {0x20000, 0x3FFFD}};
    if (point >= 0x0300 && point <= 0x036F) return 0;
    for (const Range& range : kWide) {
        if (point >= range.first && point <= range.last) return 2;
    }
    return 1;
}

#else

// ---- POSIX ----------------------------------------------------------------

namespace {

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

}  // namespace

const char* NullDevice() { return "/dev/null"; }

bool IsTerminal(int fd) { return isatty(fd) != 0; }

int Duplicate(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

bool Redirect(int source, int target) { return dup2(source, target) >= 0; }

int OpenForAppend(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void Close(int fd) { close(fd); }

namespace {

std::string KindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "not a regular file (a directory)";
    if (S_ISFIFO(mode)) return "not a regular file (a FIFO)";
    if (S_ISSOCK(mode)) return "not a regular file (a socket)";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "not a regular file (a device)";
    return "not a regular file";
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

namespace {

// The new file that ReplaceFileText is writing, for the signal handler. It
// is set and cleared with the stop signals blocked, so the handler sees a
// whole name or none.
char g_temporary[4096];
volatile std::sig_atomic_t g_temporarySet = 0;
const int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT};

extern "C" void RemoveTemporaryAndStop(int signal) {
    if (g_temporarySet != 0) unlink(g_temporary);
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

void SetTemporary(const char* name) {
    const std::size_t length = std::strlen(name);
    if (length >= sizeof g_temporary) return;  // not removed on a signal; the next run removes it
    std::memcpy(g_temporary, name, length + 1);
    g_temporarySet = 1;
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

bool ReplaceFileText(const std::string& path, const std::string& text, std::string& reason) {
    const std::string pattern = DirectoryOf(path) + "/" + TemporaryNamePrefix(BaseName(path)) + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = -1;
    {
        const StopSignalsBlocked blocked;
        fd = mkstemp(name.data());
        if (fd >= 0) SetTemporary(name.data());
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
    g_temporarySet = 0;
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

std::intptr_t LockFile(const std::string& path, int waitMs, std::string& reason) {
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        reason = std::strerror(errno);
        return 0;
    }
    // A record lock (fcntl), which also works on network file systems; it
    // ends when the process does, however it ends.
    bool failed = false;
    const bool locked = Retry(
        [&] {
            struct flock whole {};
            whole.l_type = F_WRLCK;
            whole.l_whence = SEEK_SET;
            if (fcntl(fd, F_SETLK, &whole) == 0) return true;
            failed = errno != EACCES && errno != EAGAIN && errno != EINTR;
            if (failed) reason = std::strerror(errno);
            return failed;
        },
        waitMs);
    if (!locked || failed) {
        if (!locked) reason = LockBusy(waitMs);
        close(fd);
        return 0;
    }
    return static_cast<std::intptr_t>(fd) + 1;  // nonzero for descriptor 0 too
}

void UnlockFile(std::intptr_t lock) {
    if (lock != 0) close(static_cast<int>(lock - 1));
}

// Unlinked as it is made: it has no name another process could open.
std::FILE* OpenPrivateTemporary() { return std::tmpfile(); }

bool OpenToOthers(const std::string& path, bool& open, std::string& reason) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    open = (info.st_mode & 077) != 0;
    return true;
}

namespace {

// A UTF-8 locale for wcwidth, made once; null when the system has none.
locale_t Utf8Locale() {
    static const locale_t locale = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (const locale_t made = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0))) return made;
        }
        return static_cast<locale_t>(0);
    }();
    return locale;
}

}  // namespace

int CharacterColumns(std::int32_t point) {
    const locale_t utf8 = Utf8Locale();
    if (utf8 == static_cast<locale_t>(0)) return 1;
    // The locale of this thread alone changes, and only for the count.
    const locale_t previous = uselocale(utf8);
    const int columns = wcwidth(static_cast<wchar_t>(point));
    uselocale(previous);
    return columns;
}

#endif

}  // namespace platform
}  // namespace kxconfig
