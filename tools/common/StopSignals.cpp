#include "common/StopSignals.h"

#include <csignal>

#include <pthread.h>

namespace kxcommon {

namespace {

sigset_t Signals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

}  // namespace

StopSignals::StopSignals() {
    const sigset_t signals = Signals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

StopSignals::~StopSignals() { StopWatching(); }

void StopSignals::Watch(std::function<void()> onStop) {
    m_onStop = std::move(onStop);
    m_thread = std::thread([this] { Take(); });
}

void StopSignals::StopWatching() {
    if (!m_thread.joinable()) return;
    m_done = true;
    // Wakes the watcher at once: a signal sent to its thread alone, which it
    // takes as the end of watching.
    pthread_kill(m_thread.native_handle(), SIGTERM);
    m_thread.join();
}

void StopSignals::Take() {
    const sigset_t signals = Signals();
    bool stopped = false;
    while (true) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        if (m_done) return;
        if (stopped) continue;
        stopped = true;
        m_onStop();
    }
}

}  // namespace kxcommon
