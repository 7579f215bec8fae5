/*
 * Exercises the pool through what its tasks leave behind: counters, a flag and a weak pointer.
 * Tasks are queued with Run, and a test reads their results after WaitIdle or after the pool's
 * destructor, which both wait for queued work. Variables captured by reference therefore have to
 * outlive the pool's last task.
 */
#include "platform/rtl/TaskPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

TEST(TaskPool, RunReturnsBeforeTheTaskEndsAndTasksRunSideBySide) {
    rtl::TaskPool pool(2);
    std::mutex m;
    std::condition_variable cv;
    int started = 0;
    bool release = false;
    auto task = [&] {
        std::unique_lock lock(m);
        ++started;
        cv.notify_all();
        // Waiting gives up the mutex, so the second task can enter and raise the count to 2 while
        // the first is still blocked.
        cv.wait(lock, [&] { return release; });
    };
    pool.Run(task);
    pool.Run(task);  // would never start if the first one held the only thread
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return started == 2; });
        release = true;
    }
    cv.notify_all();
    pool.WaitIdle();
    EXPECT_EQ(started, 2);
}

TEST(TaskPool, AThrowingTaskDoesNotStopThePool) {
    rtl::TaskPool pool(1);
    std::atomic<int> runs{0};
    pool.Run([] { throw std::runtime_error("fallo"); });
    pool.Run([&] { ++runs; });
    pool.WaitIdle();
    EXPECT_EQ(runs.load(), 1);
}

TEST(TaskPool, ReleasesWhatATaskHoldsOnceItHasRun) {
    rtl::TaskPool pool(1);
    auto held = std::make_shared<int>(7);
    std::weak_ptr<int> watch = held;
    // The move leaves the closure with the sole strong reference, so the pointer expires when the
    // pool destroys the task, not when the test ends.
    pool.Run([held = std::move(held)] { (void)*held; });
    pool.WaitIdle();
    EXPECT_TRUE(watch.expired());
}

TEST(TaskPool, DestructionRunsWhatIsStillQueued) {
    std::atomic<int> runs{0};
    {
        rtl::TaskPool pool(1);
        for (int i = 0; i < 20; ++i) pool.Run([&] { ++runs; });
    }
    EXPECT_EQ(runs.load(), 20);
}

}  // namespace
