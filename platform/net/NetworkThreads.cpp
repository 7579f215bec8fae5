#include "platform/net/NetworkThreads.h"

#include <algorithm>
#include <exception>

namespace net::detail {

namespace {

// The lane the running thread serves, if any.
thread_local std::atomic<int>* tFree = nullptr;
thread_local std::atomic<std::uint64_t>* tBegun = nullptr;

}  // namespace

NetworkThreads::InHandler::InHandler() {
    if (!tFree) return;
    tFree->fetch_sub(1);
    tBegun->fetch_add(1, std::memory_order_relaxed);
}

NetworkThreads::InHandler::~InHandler() {
    if (tFree) tFree->fetch_add(1);
}

NetworkThreads::NetworkThreads(std::size_t contexts, std::size_t spares,
                               std::function<void(const std::string&)> report)
    : report_(std::move(report)), spares_(spares) {
    if (contexts == 0) contexts = 1;
    for (std::size_t i = 0; i < contexts; ++i) {
        auto lane = std::make_unique<Lane>();
        lane->context = std::make_unique<boost::asio::io_context>();
        lane->keep = std::make_unique<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
            lane->context->get_executor());
        lanes_.push_back(std::move(lane));
    }
}

NetworkThreads::~NetworkThreads() { Stop(); }

void NetworkThreads::Start() {
    std::lock_guard lock(mutex_);
    for (auto& lane : lanes_) threads_.emplace_back([this, l = lane.get()] { Run(*l, false); });
    for (std::size_t i = 0; i < spares_; ++i) threads_.emplace_back([this] { Spare(); });
    threads_.emplace_back([this] { Watch(); });
}

void NetworkThreads::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& lane : lanes_) {
        lane->keep.reset();
        lane->context->stop();
    }
    for (auto& t : threads_)
        if (t.joinable()) t.join();
    threads_.clear();
}

void NetworkThreads::Run(Lane& lane, bool spare) {
    tFree = &lane.free;
    tBegun = &lane.begun;
    lane.free.fetch_add(1);
    for (;;) {
        try {
            if (!spare) {
                lane.context->run();
                break;
            }
            // A spare looks up between one piece of work and the next.
            lane.context->run_one_for(kTick);
            if (lane.context->stopped() || lane.free.load() > 1) break;
        } catch (const std::exception& e) {
            report_(e.what());
        } catch (...) {
            report_("excepción desconocida");
        }
    }
    lane.free.fetch_sub(1);
    tFree = nullptr;
    tBegun = nullptr;
}

void NetworkThreads::Spare() {
    std::unique_lock lock(mutex_);
    for (;;) {
        Lane* wanted = nullptr;
        wake_.wait(lock, [&] {
            if (stopping_) return true;
            for (auto& lane : lanes_)
                if (lane->spareWanted) {
                    wanted = lane.get();
                    return true;
                }
            return false;
        });
        if (stopping_) return;
        wanted->spareWanted = false;
        lock.unlock();
        Run(*wanted, true);
        lock.lock();
    }
}

void NetworkThreads::Watch() {
    std::unique_lock lock(mutex_);
    // A server with no handler begun for a while is looked at less often:
    // an idle service wakes a few times a second, not two hundred.
    int quiet = 0;
    while (!stopping_) {
        wake_.wait_for(lock, quiet >= kQuietTicks ? kQuietTick : kTick, [&] { return stopping_; });
        if (stopping_) return;
        bool wanted = false;
        bool begunAny = false;
        for (auto& lane : lanes_) {
            // Every thread of the lane inside a handler, and none begun
            // since the last tick: one more thread for it, unless one is on
            // its way.
            const std::uint64_t begun = lane->begun.load(std::memory_order_relaxed);
            if (lane->free.load() <= 0 && begun == lane->begunAtTick && !lane->spareWanted) {
                lane->spareWanted = true;
                wanted = true;
            }
            begunAny = begunAny || begun != lane->begunAtTick || lane->free.load() <= 0;
            lane->begunAtTick = begun;
        }
        quiet = begunAny ? 0 : std::min(quiet + 1, kQuietTicks);
        if (wanted) wake_.notify_all();
    }
}

}  // namespace net::detail
