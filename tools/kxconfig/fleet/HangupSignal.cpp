#include "fleet/HangupSignal.h"

#include <csignal>

#include <pthread.h>

namespace kxconfig {

namespace {

sigset_t Hangup() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGHUP);
    return signals;
}

}  // namespace

HangupSignal::HangupSignal() {
    const sigset_t signals = Hangup();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

HangupSignal::~HangupSignal() {
    if (!m_thread.joinable()) return;
    m_done = true;
    // Wakes the watcher at once: a SIGHUP sent to its thread alone, which it
    // takes as the end of watching.
    pthread_kill(m_thread.native_handle(), SIGHUP);
    m_thread.join();
}

void HangupSignal::Watch(std::function<void()> onHangup) {
    m_onHangup = std::move(onHangup);
    m_thread = std::thread([this] { Take(); });
}

void HangupSignal::Take() {
    const sigset_t signals = Hangup();
    bool hungUp = false;
    while (true) {
        int signal = 0;
        if (sigwait(&signals, &signal) != 0) continue;
        if (m_done) return;
        if (hungUp) continue;
        hungUp = true;
        m_onHangup();
    }
}

}  // namespace kxconfig
