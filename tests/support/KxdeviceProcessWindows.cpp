// KxdeviceProcess on Windows, under Wine: the Linux kxdevice (the Windows
// build has none) run through kxdevice_launch.sh. Wine starts a Linux
// program from CreateProcess but returns no handle to wait on and no pipe to
// read, so the launcher keeps the program's output, its exit status and the
// request to stop in files of the device's folder, and a Windows path among
// the arguments is handed on as the Linux path Wine maps it to.
#include "KxdeviceProcess.h"

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <thread>

#include <windows.h>

#include <gtest/gtest.h>

#include "Elapsed.h"
#include "KxdeviceLines.h"
#include "ProcessRun.h"

namespace kxtest {

const char* const kPassword = "s3cret-Pa55";

namespace {

using Clock = std::chrono::steady_clock;
using testsupport::MsSince;
using testsupport::Quoted;
using testsupport::ReadFile;

const int kStartMs = 10000;
const int kStopMs = 10000;
const int kPollMs = 20;

// The Linux path of a Windows path, from Wine's kernel32; "" when there is
// none (not under Wine).
std::string UnixPath(const std::string& path) {
    using Convert = char*(CDECL*)(LPCWSTR);
    static const Convert convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr) return "";
    const std::wstring wide(path.begin(), path.end());
    char* unix = convert(wide.c_str());
    if (unix == nullptr) return "";
    const std::string result(unix);
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

bool IsWindowsPath(const std::string& text) {
    return text.size() > 2 && std::isalpha(static_cast<unsigned char>(text[0])) && text[1] == ':' &&
           (text[2] == '/' || text[2] == '\\');
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The two lines ParseStartLines reads: the first device's address and the
// control token, which comes after every device's line. Empty until the
// token's line is whole.
std::vector<std::string> StartLinesOf(const std::string& out) {
    const std::vector<std::string> lines = Lines(out);
    const std::string control = testsupport::kControlPrefix;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const bool whole = i + 1 < lines.size() || out.back() == '\n';
        if (whole && lines[i].compare(0, control.size(), control) == 0) return {lines[0], lines[i]};
    }
    return {};
}

}  // namespace

KxdeviceProcess::KxdeviceProcess(const std::vector<std::string>& args, const char* password) {
    const std::string folder = UnixPath(m_dir.Path(""));
    if (folder.empty()) {
        ADD_FAILURE() << "kxdevice runs on Linux: these tests run under Wine";
        return;
    }
    if (password != nullptr) testsupport::WriteFile(m_dir.Path("password"), password);
    std::string launcher = std::string("Z:") + KXDEVICE_LAUNCHER;
    for (char& c : launcher)
        if (c == '/') c = '\\';
    std::string command =
        Quoted(launcher) + " run " + Quoted(KXDEVICE_REGISTRY) + " " + Quoted(folder) + " " + Quoted(KXDEVICE_PATH);
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--port", "0"});
    for (const std::string& arg : all) command += " " + Quoted(IsWindowsPath(arg) ? UnixPath(arg) : arg);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(launcher.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        ADD_FAILURE() << "cannot start " << launcher << ": error " << GetLastError();
        return;
    }
    // Wine hands back no handle for a Linux program; any it gives goes.
    if (process.hProcess != nullptr) CloseHandle(process.hProcess);
    if (process.hThread != nullptr) CloseHandle(process.hThread);
    m_pid = 1;
    const Clock::time_point start = Clock::now();
    std::vector<std::string> lines;
    while (lines.empty() && MsSince(start) < kStartMs && ReadFile(m_dir.Path("status")).empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        lines = StartLinesOf(ReadFile(m_dir.Path("out")));
    }
    testsupport::StartLines started;
    if (!testsupport::ParseStartLines(lines, started)) {
        ADD_FAILURE() << "kxdevice did not start: " << ReadFile(m_dir.Path("out")) << "\n" << Err();
        return;
    }
    m_firstLine = started.first;
    m_port = started.port;
    m_token = started.token;
}

KxdeviceProcess::~KxdeviceProcess() {
    if (m_pid > 0) Kill();
}

// Asks the launcher to send `signal` and waits for the exit status it
// writes; -1 when none came in time.
static int SignalThroughLauncher(const TempDir& dir, const char* signal) {
    testsupport::WriteFile(dir.Path("stop"), std::string(signal) + "\n");
    const Clock::time_point start = Clock::now();
    while (MsSince(start) < kStopMs) {
        const std::string status = ReadFile(dir.Path("status"));
        if (!status.empty()) return std::atoi(status.c_str());
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return -1;
}

int KxdeviceProcess::Stop() {
    if (m_pid <= 0) return -1;
    const int status = SignalThroughLauncher(m_dir, "TERM");
    if (status >= 0) {
        m_pid = -1;
    } else {
        ADD_FAILURE() << "kxdevice did not stop on SIGTERM";
        Kill();
    }
    return status;
}

void KxdeviceProcess::Kill() {
    if (m_pid <= 0) return;
    if (SignalThroughLauncher(m_dir, "KILL") < 0) ADD_FAILURE() << "kxdevice did not end on SIGKILL";
    m_pid = -1;
}

std::string KxdeviceProcess::Err() const { return ReadFile(m_dir.Path("err")); }

}  // namespace kxtest
