#include "ChildProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Elapsed.h"

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> Pointers(std::vector<std::string>& words) {
    std::vector<char*> pointers;
    for (std::string& word : words) pointers.push_back(&word[0]);
    pointers.push_back(nullptr);
    return pointers;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// Appends what one read of `fd` gives, waiting at most until `timeoutMs`
// after `start`; false when nothing more comes.
bool ReadMore(int fd, std::string& text, Clock::time_point start, int timeoutMs) {
    const long left = timeoutMs - MsSince(start);
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(fd, buffer, sizeof(buffer));
    if (n <= 0) return false;
    text.append(buffer, static_cast<std::size_t>(n));
    return true;
}

}  // namespace

std::vector<std::string> Environment(const std::vector<std::pair<std::string, const char*>>& set) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        bool replaced = false;
        for (const auto& variable : set) replaced = replaced || StartsWith(*e, variable.first + "=");
        if (!replaced) env.emplace_back(*e);
    }
    for (const auto& variable : set) {
        if (variable.second != nullptr) env.push_back(variable.first + "=" + variable.second);
    }
    return env;
}

pid_t SpawnChild(const std::vector<std::string>& words, const std::vector<std::string>& env,
                 const ChildStreams& streams) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams.inFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, streams.inFd, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, streams.in.c_str(), O_RDONLY, 0);
    }
    if (streams.outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, streams.outFd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, streams.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    // Closed once both are in place: a terminal is the same descriptor for both.
    if (streams.inFd > 2) posix_spawn_file_actions_addclose(&actions, streams.inFd);
    if (streams.outFd > 2 && streams.outFd != streams.inFd) posix_spawn_file_actions_addclose(&actions, streams.outFd);
    if (streams.closeFd >= 0) posix_spawn_file_actions_addclose(&actions, streams.closeFd);
    posix_spawn_file_actions_addopen(&actions, 2, streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> argWords = words;
    std::vector<std::string> envWords = env;
    std::vector<char*> argv = Pointers(argWords);
    std::vector<char*> envp = Pointers(envWords);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, words.at(0).c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? pid : -1;
}

pid_t SpawnReadingOutput(const std::vector<std::string>& words, const std::vector<std::string>& env,
                         const std::string& errPath, int& readFd) {
    readFd = -1;
    int fds[2];
    if (pipe(fds) != 0) return -1;
    ChildStreams streams;
    streams.outFd = fds[1];
    streams.closeFd = fds[0];
    streams.err = errPath;
    const pid_t pid = SpawnChild(words, env, streams);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return -1;
    }
    readFd = fds[0];
    return pid;
}

int RunChild(const std::vector<std::string>& words, const std::vector<std::string>& env, const ChildStreams& streams,
             int timeoutMs) {
    const pid_t pid = SpawnChild(words, env, streams);
    if (pid < 0) return -1;
    // Polled, so that a program that hangs ends the test instead of the run.
    const int status = WaitFor(pid, timeoutMs);
    if (status < 0) SignalAndWait(pid, SIGKILL, 10000);
    return status;
}

int WaitFor(pid_t pid, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    while (true) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (done < 0 || MsSince(start) >= timeoutMs) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int SignalAndWait(pid_t pid, int signal, int timeoutMs) {
    kill(pid, signal);
    return WaitFor(pid, timeoutMs);
}

std::vector<std::string> ReadLines(int fd, std::size_t count, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    std::string text;
    std::vector<std::string> lines;
    while (lines.size() < count && ReadMore(fd, text, start, timeoutMs)) {
        std::size_t newline;
        while (lines.size() < count && (newline = text.find('\n')) != std::string::npos) {
            lines.push_back(text.substr(0, newline));
            text.erase(0, newline + 1);
        }
    }
    return lines;
}

std::string ReadThrough(int fd, const std::string& marker, int timeoutMs) {
    const Clock::time_point start = Clock::now();
    std::string text;
    while (text.find(marker) == std::string::npos || text.back() != '\n') {
        if (!ReadMore(fd, text, start, timeoutMs)) break;
    }
    return text;
}

std::vector<int> ListeningPorts(const std::string& text) {
    const std::string listening = kListeningPrefix;
    std::istringstream lines(text);
    std::string line;
    std::vector<int> ports;
    while (std::getline(lines, line)) {
        if (StartsWith(line, listening)) ports.push_back(std::atoi(line.c_str() + listening.size()));
    }
    return ports;
}

}  // namespace testsupport
