/*
 * Keeps copies of result rows in a map by key, all of it guarded by one mutex.
 */
#include "platform/db/ReferenceReads.h"

namespace db {

void ReferenceReads::SetLimit(size_t limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = limit;
    // Too many entries for the new limit are all dropped, not trimmed down to it.
    if (entries_.size() > limit_ || limit_ == 0) entries_.clear();
}

size_t ReferenceReads::Limit() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return limit_;
}

size_t ReferenceReads::Size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

bool ReferenceReads::Find(const std::string& key, Rows& rows) const {
    // This reference keeps the rows alive, so they are copied after the lock is released even if
    // Clear runs meanwhile.
    std::shared_ptr<const Rows> kept;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (limit_ == 0) return false;
        auto it = entries_.find(key);
        if (it == entries_.end()) return false;
        kept = it->second;
    }
    rows = *kept;
    return true;
}

void ReferenceReads::Keep(const std::string& key, const Rows& rows) {
    if (rows.size() > kMaxRows) return;
    auto kept = std::make_shared<const Rows>(rows);
    std::lock_guard<std::mutex> lock(mutex_);
    if (limit_ == 0) return;
    // With limit 2 and A and B kept, C empties the map first; A again only replaces its rows.
    if (entries_.size() >= limit_ && entries_.find(key) == entries_.end()) entries_.clear();
    entries_[key] = std::move(kept);
}

void ReferenceReads::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}

}  // namespace db
