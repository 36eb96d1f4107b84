#include "Platform.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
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

bool ReplaceFileText(const std::string& path, const std::string& text, std::string& reason) {
    // A name of this process's own, tried a bounded number of times in case
    // one is left from an earlier run.
    const std::string base = DirectoryOf(path) + "/.kxconfig-" + std::to_string(GetCurrentProcessId()) + "-";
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
    if (!MoveFileExA(name.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        reason = LastErrorText();
        _unlink(name.c_str());
        return false;
    }
    return true;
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

bool ReplaceFileText(const std::string& path, const std::string& text, std::string& reason) {
    const std::string pattern = DirectoryOf(path) + "/.kxconfig-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; give it the mode a new file would get.
    const mode_t mask = umask(0);
    umask(mask);
    const bool written = fchmod(fd, 0666 & ~mask) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
    const int error = errno;
    close(fd);
    if (!written || std::rename(name.data(), path.c_str()) != 0) {
        reason = std::strerror(written ? errno : error);
        unlink(name.data());
        return false;
    }
    return true;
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
