#include "Platform.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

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

#include "common/WindowsError.h"
#else
#include <fcntl.h>
#include <locale.h>
#include <unistd.h>
#include <wchar.h>
#endif

namespace kxconfig {
namespace platform {

namespace {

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

#if defined(_WIN32)

// ---- Windows: the C runtime's descriptors over Win32 handles --------------

namespace {

// Descriptors the C runtime duplicates or opens are inherited by programs
// started with handle inheritance; their handles are marked not to be.
void KeepFromChildren(int fd) {
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle != INVALID_HANDLE_VALUE) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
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

std::intptr_t LockFile(const std::string& path, int waitMs, std::string& reason) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        reason = kxcommon::LastErrorText();
        return 0;
    }
    bool failed = false;
    const bool locked = Retry(
        [&] {
            OVERLAPPED start{};
            if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) return true;
            failed = GetLastError() != ERROR_LOCK_VIOLATION;
            if (failed) reason = kxcommon::LastErrorText();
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

const char* NullDevice() { return "/dev/null"; }

bool IsTerminal(int fd) { return isatty(fd) != 0; }

int Duplicate(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

bool Redirect(int source, int target) { return dup2(source, target) >= 0; }

int OpenForAppend(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void Close(int fd) { close(fd); }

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
