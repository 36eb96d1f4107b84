#include "platform/StdoutGuard.h"

#include <cstdio>
#include <iostream>

#include "platform/Platform.h"

namespace kxconfig {

StdoutGuard::StdoutGuard(const std::string& sink) {
    std::cout.flush();
    std::fflush(stdout);
    using namespace platform;
    m_terminal = platform::IsTerminal(kStandardOutput);
    const int restore = Duplicate(kStandardOutput);
    const int tool = restore >= 0 ? Duplicate(kStandardOutput) : -1;
    const int sinkFd = tool >= 0 ? OpenForAppend(sink) : -1;
    if (sinkFd < 0 || !Redirect(sinkFd, kStandardOutput)) {
        for (int fd : {restore, tool, sinkFd}) {
            if (fd >= 0) Close(fd);
        }
        return;
    }
    Close(sinkFd);
    m_restore = restore;
    m_buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(tool, std::ios::out);
    m_out = std::make_unique<std::ostream>(m_buffer.get());
    if (m_terminal) m_out->setf(std::ios::unitbuf);
}

StdoutGuard::~StdoutGuard() {
    if (m_restore < 0) return;
    m_out->flush();
    std::fflush(stdout);  // the library's last prints go to the sink
    platform::Redirect(m_restore, platform::kStandardOutput);
    platform::Close(m_restore);
}

std::ostream& StdoutGuard::Out() { return m_out ? *m_out : std::cout; }

}  // namespace kxconfig
