#include "fleet/HangupSignal.h"

#include <csignal>
#include <ctime>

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
    m_done = true;
    if (m_thread.joinable()) m_thread.join();
}

void HangupSignal::Watch(std::function<void()> onHangup) {
    m_onHangup = std::move(onHangup);
    m_thread = std::thread([this] { Take(); });
}

void HangupSignal::Take() {
    const sigset_t signals = Hangup();
    // Woken every tenth of a second to see whether watching is over.
    const timespec tick{0, 100 * 1000 * 1000};
    bool hungUp = false;
    while (!m_done) {
        if (sigtimedwait(&signals, nullptr, &tick) < 0 || hungUp) continue;
        hungUp = true;
        m_onHangup();
    }
}

}  // namespace kxconfig
