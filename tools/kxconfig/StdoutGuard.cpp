#include "StdoutGuard.h"

#include <cstdio>
#include <iostream>

#include <fcntl.h>
#include <unistd.h>

namespace kxconfig {

StdoutGuard::StdoutGuard(const std::string& sink) {
    std::cout.flush();
    std::fflush(stdout);
    m_terminal = isatty(STDOUT_FILENO) != 0;
    const int restore = dup(STDOUT_FILENO);
    const int tool = restore >= 0 ? dup(STDOUT_FILENO) : -1;
    const int sinkFd = tool >= 0 ? open(sink.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600) : -1;
    if (sinkFd < 0 || dup2(sinkFd, STDOUT_FILENO) < 0) {
        for (int fd : {restore, tool, sinkFd}) {
            if (fd >= 0) close(fd);
        }
        return;
    }
    close(sinkFd);
    fcntl(restore, F_SETFD, FD_CLOEXEC);
    fcntl(tool, F_SETFD, FD_CLOEXEC);
    m_restore = restore;
    m_buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(tool, std::ios::out);
    m_out = std::make_unique<std::ostream>(m_buffer.get());
    if (m_terminal) m_out->setf(std::ios::unitbuf);
}

StdoutGuard::~StdoutGuard() {
    if (m_restore < 0) return;
    m_out->flush();
    std::fflush(stdout);  // the library's last prints go to the sink
    dup2(m_restore, STDOUT_FILENO);
    close(m_restore);
}

std::ostream& StdoutGuard::Out() { return m_out ? *m_out : std::cout; }

}  // namespace kxconfig
