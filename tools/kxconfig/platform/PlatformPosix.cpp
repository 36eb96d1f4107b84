#include "platform/Platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wchar.h>

#include "platform/LockRetry.h"

namespace kxconfig {
namespace platform {

// ---- POSIX ----------------------------------------------------------------

const char* NullDevice() { return "/dev/null"; }

bool IsTerminal(int fd) { return isatty(fd) != 0; }

int Duplicate(int fd) { return fcntl(fd, F_DUPFD_CLOEXEC, 0); }

bool Redirect(int source, int target) { return dup2(source, target) >= 0; }

int OpenForAppend(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
}

void Close(int fd) { close(fd); }

std::intptr_t LockFile(const std::string& path, int waitMs, std::string& reason, const std::function<void()>& waiting) {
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
        waitMs, waiting);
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

std::tm LocalTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

bool MakePrivateFolder(const std::string& path) { return mkdir(path.c_str(), 0700) == 0; }

long ProcessId() { return static_cast<long>(getpid()); }

std::string CommandLine() {
    // The arguments as the kernel keeps them, each ended by a zero byte.
    std::string line;
    if (std::FILE* file = std::fopen("/proc/self/cmdline", "rb")) {
        char buffer[4096];
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file);
        std::fclose(file);
        line.assign(buffer, n);
        while (!line.empty() && line.back() == '\0') line.pop_back();
        for (char& c : line) {
            if (c == '\0') c = ' ';
        }
    }
    return line;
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

}  // namespace platform
}  // namespace kxconfig
