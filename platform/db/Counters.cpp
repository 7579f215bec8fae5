/*
 * Four independent process-wide tallies, raised through the detail functions and read together by
 * CountStatements. The loads are separate, so a reading taken while other threads work may mix
 * moments and show a commit without the statement before it.
 */
#include "platform/db/Counters.h"

#include <atomic>

namespace db {

namespace {
std::atomic<std::uint64_t> executed{0};
std::atomic<std::uint64_t> prepared{0};
std::atomic<std::uint64_t> commits{0};
std::atomic<std::uint64_t> blobs{0};
}  // namespace

StatementCounts CountStatements() {
    return {executed.load(std::memory_order_relaxed), prepared.load(std::memory_order_relaxed),
            commits.load(std::memory_order_relaxed), blobs.load(std::memory_order_relaxed)};
}

namespace detail {
void CountExecuted() { executed.fetch_add(1, std::memory_order_relaxed); }
void CountPrepared() { prepared.fetch_add(1, std::memory_order_relaxed); }
void CountCommit() { commits.fetch_add(1, std::memory_order_relaxed); }
void CountBlob() { blobs.fetch_add(1, std::memory_order_relaxed); }
}  // namespace detail

}  // namespace db
