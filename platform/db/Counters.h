#pragma once
// Process-wide counts of the SQL the database layer has run, for measuring
// what a job costs the database. Relaxed atomics: cheap enough to stay on.
#include <cstdint>

namespace db {

struct StatementCounts {
    std::uint64_t executed = 0;  // statements run (selects opened, others executed)
    std::uint64_t prepared = 0;  // statements prepared by the server
    std::uint64_t commits = 0;   // transactions committed (retaining or not)
    std::uint64_t blobs = 0;     // blob handles created or opened
};

// The counts since the process started.
StatementCounts CountStatements();

namespace detail {
void CountExecuted();
void CountPrepared();
void CountCommit();
void CountBlob();
}  // namespace detail

}  // namespace db
