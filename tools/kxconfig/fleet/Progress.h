// The live progress line of a fleet run on a terminal: devices done,
// failed, running and remaining, devices per second and the time left,
// redrawn in place a few times a second. Off when the output is no
// terminal. Thread-safe.
#ifndef KXCONFIG_FLEET_PROGRESS_H
#define KXCONFIG_FLEET_PROGRESS_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>

namespace kxconfig {

struct ProgressCounts {
    int done = 0;
    int failed = 0;
    int running = 0;
    int remaining = 0;
};

// "done 12, failed 1, running 16, remaining 171 | 4.3 devices/s | about 44 s left".
std::string ProgressText(const ProgressCounts& counts, double elapsedSeconds);
// Once the run was interrupted, when no device starts any more:
// "interrupted: done 12, failed 1, running 3, not started 171", without
// "running" once none runs.
std::string InterruptedText(const ProgressCounts& counts);

class Progress {
public:
    // `out` null: no line at all. Draws from its own thread until Finish;
    // once `interrupted` (when given) is set, the line says what was done
    // instead of what remains, and Finish leaves it standing.
    Progress(std::ostream* out, int total, const std::atomic<bool>* interrupted = nullptr);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void DeviceStarted();
    void DeviceFinished(bool done);
    // Stops drawing and clears the line, leaving the terminal for what
    // follows; after an interruption ends the line with what was done.
    void Finish();

private:
    void Draw();
    bool Interrupted() const;

    std::ostream* m_out;
    const std::atomic<bool>* m_interrupted;
    std::chrono::steady_clock::time_point m_start;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    ProgressCounts m_counts;
    bool m_finished = false;
    std::thread m_thread;
};

}  // namespace kxconfig

#endif
