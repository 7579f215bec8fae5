#pragma once
// A small pool of threads for the background tasks of the programs (the
// notice e-mail, the public-address look-up). Handing a task over never
// waits for it; a task that throws is ended quietly, since background work
// reports its own failures in the log.
//
// What a task touches that other threads use as well (a shared client, a
// file, the settings object) must be guarded by that object's own lock: the
// pool serialises nothing.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rtl {

class TaskPool {
public:
    explicit TaskPool(std::size_t threads = 4);
    // Runs the tasks still queued, then joins the threads.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    // Queues the task; it runs on the first free thread.
    void Run(std::function<void()> task);
    // Waits until no task is queued or running (tests, an orderly stop).
    void WaitIdle();
    // The process's pool, created on first use.
    static TaskPool& Default();

private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> queue_;
    std::size_t running_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace rtl
