/*
 * Keeps idle prepared statements in a list, newest first, with an index by text of iterators into
 * it; both change together under the mutex. Entries leave the list under the lock, but their
 * handles are freed after it is released, so a slow free holds up no other user. Entry has no
 * destructor of its own: one dropped without Free leaks its handles.
 */
#include "platform/db/StatementCache.h"

#include <firebird/Interface.h>

#include <vector>

#include "platform/db/Database.h"

namespace db {

StatementCache::~StatementCache() { Clear(); }

void StatementCache::SetLimit(size_t limit) {
    std::vector<Entry> gone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        limit_ = limit;
        while (entries_.size() > limit_) gone.push_back(PopOldest());
    }
    for (Entry& e : gone) Free(e);
}

size_t StatementCache::Limit() const { return limit_.load(); }

size_t StatementCache::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

unsigned StatementCache::Epoch() const { return epoch_.load(); }

bool StatementCache::Take(const std::string& sql, Entry& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = index_.find(sql);
    if (it == index_.end()) return false;
    out = std::move(*it->second);
    entries_.erase(it->second);
    index_.erase(it);
    return true;
}

void StatementCache::Keep(Entry entry) {
    Entry gone;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Clear raises the epoch under this same lock, so no entry of an old epoch can slip in
        // after it.
        if (limit_ == 0 || entry.epoch != epoch_.load()) {
            gone = std::move(entry);
        } else {
            entries_.push_front(std::move(entry));
            index_.emplace(entries_.front().sql, entries_.begin());
            // With limit 2 and two waiting, the third goes in first and the oldest then leaves.
            if (entries_.size() > limit_) gone = PopOldest();
        }
    }
    Free(gone);
}

StatementCache::Entry StatementCache::PopOldest() {
    auto last = std::prev(entries_.end());
    // Several entries may share one text, so the right index entry is found by comparing
    // iterators.
    auto range = index_.equal_range(last->sql);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == last) {
            index_.erase(it);
            break;
        }
    Entry e = std::move(*last);
    entries_.erase(last);
    return e;
}

void StatementCache::Clear() {
    List all;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        all.swap(entries_);
        index_.clear();
        ++epoch_;
    }
    for (Entry& e : all) Free(e);
}

void StatementCache::Free(Entry& entry) {
    entry.layout.reset();
    if (entry.output) {
        entry.output->release();
        entry.output = nullptr;
    }
    // An empty Entry ends here; Keep passes one when nothing was displaced.
    if (!entry.statement) return;
    Firebird::IStatement* st = entry.statement;
    entry.statement = nullptr;
    Firebird::IStatus* status = detail::Master()->getStatus();
    Firebird::ThrowStatusWrapper w(status);
    try {
        st->free(&w);
    } catch (const Firebird::FbException&) {
        // the attachment is gone: only our reference is left to drop
        st->release();
    }
    status->dispose();
}

}  // namespace db
