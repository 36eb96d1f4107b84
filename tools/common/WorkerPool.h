// A fixed number of threads that run posted jobs in the order posted.
#ifndef KXCOMMON_WORKERPOOL_H
#define KXCOMMON_WORKERPOOL_H

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace kxcommon {

class WorkerPool {
public:
    explicit WorkerPool(int threads);
    ~WorkerPool();  // Finish
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    void Post(std::function<void()> job);
    // Runs every job posted so far, then ends the threads; later posts are dropped.
    void Finish();

private:
    void Work();

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_jobs;
    bool m_finishing = false;
    std::vector<std::thread> m_threads;
};

}  // namespace kxcommon

#endif
