#include "fleet/Progress.h"

#include <cmath>
#include <cstdio>

namespace kxconfig {

std::string ProgressText(const ProgressCounts& counts, double elapsedSeconds) {
    const int finished = counts.done + counts.failed;
    std::string text = "done " + std::to_string(counts.done) + ", failed " + std::to_string(counts.failed) +
                       ", running " + std::to_string(counts.running) + ", remaining " +
                       std::to_string(counts.remaining);
    if (finished == 0 || elapsedSeconds <= 0) return text + " | -- devices/s | time left unknown";
    const double rate = finished / elapsedSeconds;
    char figures[96];
    std::snprintf(figures, sizeof(figures), " | %.1f devices/s | about %.0f s left", rate,
                  std::ceil((counts.running + counts.remaining) / rate));
    return text + figures;
}

std::string InterruptedText(const ProgressCounts& counts) {
    std::string text = "interrupted: done " + std::to_string(counts.done) + ", failed " + std::to_string(counts.failed);
    if (counts.running > 0) text += ", running " + std::to_string(counts.running);
    return text + ", not started " + std::to_string(counts.remaining);
}

Progress::Progress(std::ostream* out, int total, const std::atomic<bool>* interrupted)
    : m_out(out), m_interrupted(interrupted), m_start(std::chrono::steady_clock::now()) {
    m_counts.remaining = total;
    if (m_out == nullptr) return;
    m_thread = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_finished) {
            Draw();
            m_wake.wait_for(lock, std::chrono::milliseconds(200));
        }
    });
}

Progress::~Progress() { Finish(); }

void Progress::DeviceStarted() {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_counts.remaining;
    ++m_counts.running;
}

void Progress::DeviceFinished(bool done) {
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_counts.running;
    ++(done ? m_counts.done : m_counts.failed);
}

void Progress::Finish() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_finished) return;
        m_finished = true;
    }
    m_wake.notify_all();
    if (!m_thread.joinable()) return;
    m_thread.join();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (Interrupted()) {
        *m_out << "\r\033[K" << InterruptedText(m_counts) << std::endl;
    } else {
        *m_out << "\r\033[K" << std::flush;
    }
}

bool Progress::Interrupted() const { return m_interrupted != nullptr && m_interrupted->load(); }

// Called with the lock held. After an interruption the devices left will
// not start: a time left for them would never come.
void Progress::Draw() {
    if (Interrupted()) {
        *m_out << "\r\033[K" << InterruptedText(m_counts) << std::flush;
        return;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    *m_out << "\r\033[K" << ProgressText(m_counts, elapsed) << std::flush;
}

}  // namespace kxconfig
