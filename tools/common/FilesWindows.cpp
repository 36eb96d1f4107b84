// Files.h on Windows, through the C runtime's descriptors.
#include "common/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "common/FileParts.h"
#include "common/WindowsError.h"

namespace kxcommon {

using fileparts::BaseName;
using fileparts::DirectoryOf;
using fileparts::TooLarge;

namespace {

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

// Another process replacing a file holds it for an instant, which other
// opens and replaces see as a sharing violation or a denied access: they
// try again for a while before they give up.
bool Transient(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_UNABLE_TO_MOVE_REPLACEMENT;
}

template <typename Attempt>
bool WithRetries(Attempt attempt, bool missingIsTransient = false) {
    for (int tries = 0;; ++tries) {
        if (attempt()) return true;
        const DWORD error = GetLastError();
        // A file being replaced may be missing for an instant too; one
        // that is truly missing is said so a fifth of a second later.
        const bool missing = error == ERROR_FILE_NOT_FOUND;
        if (tries >= (missing ? 20 : 200) || !(Transient(error) || (missing && missingIsTransient))) return false;
        Sleep(10);
    }
}

// A descriptor for reading `path` that lets other processes read, write and
// replace it meanwhile; -1 with errno set when it cannot be opened.
int OpenShared(const std::string& path) {
    HANDLE file = INVALID_HANDLE_VALUE;
    WithRetries(
        [&] {
            file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            return file != INVALID_HANDLE_VALUE;
        },
        true);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(file);
        errno = EACCES;
    }
    return fd;
}

}  // namespace

bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& reason) {
    struct _stat info {};
    // A directory cannot be opened as a file here; it is named as what it is.
    if (_stat(path.c_str(), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFDIR) {
        reason = "not a regular file (a directory)";
        return false;
    }
    const int fd = OpenShared(path);
    if (fd < 0) {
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
    // Only a refusal is read-only: a file that another process replaces at
    // this moment may be missing for an instant, and the write finds out.
    if (_access(path.c_str(), 2) != 0 && errno == EACCES) {
        reason = "read-only";
        return false;
    }
    return true;
}

bool ReplaceFileText(const std::string& path, const std::string& text, const std::string& program,
                     std::string& reason) {
    // A name of this process's own, tried a bounded number of times in case
    // one is left from an earlier run.
    const std::string base = DirectoryOf(path) + "/" + TemporaryNamePrefix(BaseName(path), program) +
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
    // ReplaceFile keeps the replaced file's attributes and access list; a
    // move that writes through is on the disk, its directory entry too,
    // when it returns.
    const bool exists = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    const bool moved = WithRetries([&] {
        return exists
                   ? ReplaceFileA(path.c_str(), name.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                  nullptr) != 0
                   : MoveFileExA(name.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
    if (!moved) {
        reason = LastErrorText();
        _unlink(name.c_str());
        return false;
    }
    return true;
}

void RemoveTemporaryFileOnStopSignals() {}

bool OpenToOthers(const std::string& path, bool& open, std::string& reason) {
    struct _stat info {};
    if (_stat(path.c_str(), &info) != 0) {
        reason = std::strerror(errno);
        return false;
    }
    open = false;
    return true;
}

}  // namespace kxcommon
