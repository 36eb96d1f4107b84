/*
 * Runs one kxdevice process for as long as the object lives. The constructor returns only after
 * the child has printed its control line and its listening ports are known; the destructor ends
 * the child.
 */
#include "KxdeviceServer.h"

#include <csignal>
#include <stdexcept>

#include <unistd.h>

#include "ChildProcess.h"
#include "TestFiles.h"

namespace netbench {

const char* const kUser = "admin";
const char* const kPassword = "bench-Pa55";

namespace {

const int kStartMs = 30000;
const int kStopMs = 10000;

}  // namespace

std::vector<std::string> PasswordEnvironment() {
    return testsupport::Environment({{"KXDEVICE_PASSWORD", kPassword}, {"KXCONFIG_PASSWORD", kPassword}});
}

KxdeviceServer::KxdeviceServer(const std::vector<std::string>& args, const std::string& errPath) {
    // Port 0 asks for a free port, so the real numbers must be read from the child's output.
    std::vector<std::string> words{KXDEVICE_PATH, "--port", "0", "--user", kUser};
    words.insert(words.end(), args.begin(), args.end());
    int out = -1;
    m_pid = testsupport::SpawnReadingOutput(words, PasswordEnvironment(), errPath, out);
    if (m_pid < 0) throw std::runtime_error("cannot start " KXDEVICE_PATH);
    const std::string text = testsupport::ReadThrough(out, testsupport::kControlPrefix, kStartMs);
    close(out);
    m_ports = testsupport::ListeningPorts(text);
    if (text.find(testsupport::kControlPrefix) == std::string::npos || m_ports.empty()) {
        // A constructor that throws gets no destructor call, so the child must be ended here.
        testsupport::SignalAndWait(m_pid, SIGKILL, kStopMs);
        throw std::runtime_error("kxdevice did not start: " + testsupport::ReadFile(errPath));
    }
}

KxdeviceServer::~KxdeviceServer() {
    // Asks with SIGTERM first and turns to SIGKILL when that wait reports failure.
    if (testsupport::SignalAndWait(m_pid, SIGTERM, kStopMs) < 0) testsupport::SignalAndWait(m_pid, SIGKILL, kStopMs);
}

}  // namespace netbench
