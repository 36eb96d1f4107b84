// SIGINT and SIGTERM as a request to stop, for the programs that serve or
// work until told: the signals are blocked on every thread and taken by one
// thread of their own, which runs the program's stop at the first of them,
// so that no other thread is ever interrupted by them. On Windows the same
// for Ctrl-C, Ctrl-Break and the console's closing (StopSignalsWindows.cpp).
#ifndef KXCOMMON_STOPSIGNALS_H
#define KXCOMMON_STOPSIGNALS_H

#include <atomic>
#include <functional>
#include <thread>

namespace kxcommon {

class StopSignals {
public:
    // Blocks SIGINT and SIGTERM on the calling thread, so on every thread it
    // starts later. Made before any other thread of the process starts.
    StopSignals();
    // Stops watching (StopWatching).
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // From now on watches for the signals on a thread of its own, which runs
    // `onStop` at the first one, one that came since the constructor
    // included; later ones are taken and dropped. Called once.
    void Watch(std::function<void()> onStop);
    // Stops watching at once, so that what `onStop` uses may go. The signals stay blocked: one that comes while the
    // process ends is dropped with it.
    void StopWatching();

private:
    void Take();

    std::function<void()> m_onStop;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

}  // namespace kxcommon

#endif
