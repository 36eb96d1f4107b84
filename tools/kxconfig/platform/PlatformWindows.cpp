#include "platform/Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <direct.h>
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
#include "platform/LockRetry.h"

namespace kxconfig {
namespace platform {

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

std::intptr_t LockFile(const std::string& path, int waitMs, std::string& reason, const std::function<void()>& waiting) {
    const HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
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
        waitMs, waiting);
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

std::tm LocalTime(std::time_t time) {
    std::tm local{};
    localtime_s(&local, &time);
    return local;
}

bool MakePrivateFolder(const std::string& path) { return _mkdir(path.c_str()) == 0; }

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

std::string CommandLine() { return GetCommandLineA(); }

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
    static const Range kWide[] = {{0x1100, 0x115F}, {0x2E80, 0xA4CF},   {0xAC00, 0xD7A3},
                                  {0xF900, 0xFAFF}, {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},
                                  {0xFFE0, 0xFFE6}, {0x1F300, 0x1F64F}, {0x20000, 0x3FFFD}};
    if (point >= 0x0300 && point <= 0x036F) return 0;
    for (const Range& range : kWide) {
        if (point >= range.first && point <= range.last) return 2;
    }
    return 1;
}

}  // namespace platform
}  // namespace kxconfig
