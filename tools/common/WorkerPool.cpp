#include "common/WorkerPool.h"

namespace kxcommon {

WorkerPool::WorkerPool(int threads) {
    for (int i = 0; i < (threads > 0 ? threads : 1); ++i) m_threads.emplace_back([this] { Work(); });
}

WorkerPool::~WorkerPool() { Finish(); }

void WorkerPool::Post(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_finishing) return;
        m_jobs.push_back(std::move(job));
    }
    m_posted.notify_one();
}

void WorkerPool::Finish() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_finishing = true;
    }
    m_posted.notify_all();
    for (std::thread& thread : m_threads) thread.join();
    m_threads.clear();
}

void WorkerPool::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (true) {
        m_posted.wait(lock, [this] { return m_finishing || !m_jobs.empty(); });
        if (m_jobs.empty()) return;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        lock.lock();
    }
}

}  // namespace kxcommon
