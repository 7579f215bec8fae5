#pragma once
// Inside HttpServer: its threads. Each connection lives on one of a few
// contexts from its accept to its close, and its handler runs there too, on
// the thread that read its request: taking in, reading and closing a
// connection wakes no other thread (on a virtual machine a wake-up costs
// more than all the rest of a short-lived connection). A handler may wait
// (for a database) as long as it needs: once every thread of a context is
// inside a handler and none began in a whole tick, a spare thread joins
// that context, so that its other connections go on; it leaves once the
// context has a free thread again. Short handlers one after another never
// call for one.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace net::detail {

class NetworkThreads {
public:
    // `contexts` contexts with a thread each, and up to `spares` threads more
    // for contexts whose threads are all inside handlers. What a thread's
    // work raises past a session is given to `report` and the thread goes on.
    NetworkThreads(std::size_t contexts, std::size_t spares, std::function<void(const std::string&)> report);
    ~NetworkThreads();  // Stop
    NetworkThreads(const NetworkThreads&) = delete;
    NetworkThreads& operator=(const NetworkThreads&) = delete;

    std::size_t Size() const { return lanes_.size(); }
    boost::asio::io_context& Context(std::size_t i) { return *lanes_[i]->context; }
    void Start();
    // Stops every context and joins every thread: a handler that is running
    // is waited for.
    void Stop();

    // Held around a handler's run: its thread is not free meanwhile.
    class InHandler {
    public:
        InHandler();
        ~InHandler();
        InHandler(const InHandler&) = delete;
        InHandler& operator=(const InHandler&) = delete;
    };

    static constexpr std::chrono::milliseconds kTick{5};
    // After this many ticks without a handler, the watcher looks every
    // kQuietTick until one begins.
    static constexpr int kQuietTicks = 200;
    static constexpr std::chrono::milliseconds kQuietTick{100};

private:
    struct Lane {
        std::unique_ptr<boost::asio::io_context> context;
        std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> keep;
        std::atomic<int> free{0};            // threads running the context, not inside a handler
        std::atomic<std::uint64_t> begun{0};  // handlers begun on it
        std::uint64_t begunAtTick = 0;        // the watcher's alone
        bool spareWanted = false;  // guarded by mutex_
    };
    // Runs `lane` until the server stops (its own thread) or, for a spare,
    // until the lane has another free thread.
    void Run(Lane& lane, bool spare);
    void Spare();
    void Watch();

    std::function<void(const std::string&)> report_;
    std::vector<std::unique_ptr<Lane>> lanes_;
    std::size_t spares_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace net::detail
