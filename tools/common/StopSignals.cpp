#include "common/StopSignals.h"

#include <csignal>
#include <ctime>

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
    m_done = true;
    if (m_thread.joinable()) m_thread.join();
}

void StopSignals::Take() {
    const sigset_t signals = Signals();
    // Woken every tenth of a second to see whether watching is over.
    const timespec tick{0, 100 * 1000 * 1000};
    bool stopped = false;
    while (!m_done) {
        if (sigtimedwait(&signals, nullptr, &tick) < 0 || stopped) continue;
        stopped = true;
        m_onStop();
    }
}

}  // namespace kxcommon
