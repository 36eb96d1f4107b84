#include "CaptureStdout.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

namespace kxconfig {

std::string CaptureStdout(const std::function<void()>& call) {
    std::cout.flush();
    std::fflush(stdout);
    std::FILE* sink = std::tmpfile();
    const int saved = sink != nullptr ? dup(STDOUT_FILENO) : -1;
    if (saved < 0 || dup2(fileno(sink), STDOUT_FILENO) < 0) {
        if (saved >= 0) close(saved);
        if (sink != nullptr) std::fclose(sink);
        call();
        return "";
    }
    call();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string printed;
    std::rewind(sink);
    char buffer[256];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof(buffer), sink)) > 0) printed.append(buffer, n);
    std::fclose(sink);
    return printed;
}

}  // namespace kxconfig
