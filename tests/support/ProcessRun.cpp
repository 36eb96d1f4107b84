#include "ProcessRun.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include "ChildProcess.h"
#endif

namespace testsupport {

#if defined(_WIN32)

std::string Quoted(const std::string& arg) {
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

namespace {

HANDLE InheritedFile(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& in,
               const std::string& out, const std::string& err, int timeoutSeconds) {
    std::string command = Quoted(program);
    for (const std::string& arg : args) command += " " + Quoted(arg);
    const HANDLE files[3] = {InheritedFile(in, false), InheritedFile(out, true), InheritedFile(err, true)};
    int status = -1;
    if (files[0] != INVALID_HANDLE_VALUE && files[1] != INVALID_HANDLE_VALUE && files[2] != INVALID_HANDLE_VALUE) {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = files[0];
        startup.hStdOutput = files[1];
        startup.hStdError = files[2];
        PROCESS_INFORMATION process{};
        if (CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                           &process)) {
            DWORD code = 0;
            if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(timeoutSeconds) * 1000) == WAIT_OBJECT_0 &&
                GetExitCodeProcess(process.hProcess, &code)) {
                status = static_cast<int>(code);
            } else {
                TerminateProcess(process.hProcess, 1);
                WaitForSingleObject(process.hProcess, 5000);
            }
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    for (HANDLE file : files) {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    return status;
}

std::string TextOutput(const std::string& text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lines += text[i];
    }
    return lines;
}

#else

int RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& in,
               const std::string& out, const std::string& err, int timeoutSeconds) {
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    ChildStreams streams;
    streams.in = in;
    streams.out = out;
    streams.err = err;
    return RunChild(words, Environment({}), streams, timeoutSeconds * 1000);
}

std::string TextOutput(const std::string& text) { return text; }

#endif

}  // namespace testsupport
