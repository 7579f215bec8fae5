/*
 * Holds one process-wide watcher under a mutex, with an atomic flag beside it that tells without
 * locking whether one is installed.
 */
#include "platform/db/StatementWatch.h"

#include <atomic>
#include <mutex>

namespace db {

namespace {
std::atomic<bool> installed{false};
std::mutex mutex;
StatementWatch::Watcher& Current() {
    static StatementWatch::Watcher watcher;
    return watcher;
}
}  // namespace

void StatementWatch::Install(Watcher watcher) {
    std::lock_guard<std::mutex> lock(mutex);
    Current() = std::move(watcher);
    installed.store(static_cast<bool>(Current()), std::memory_order_release);
}

bool StatementWatch::Installed() { return installed.load(std::memory_order_acquire); }

void StatementWatch::Executed(const std::string& sql, const std::string& plan) {
    std::lock_guard<std::mutex> lock(mutex);
    // Runs under the lock, so the watcher must not call Install or Executed itself.
    if (Current()) Current()(sql, plan);
}

}  // namespace db
