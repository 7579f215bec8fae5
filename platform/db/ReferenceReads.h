#pragma once
// Rows of reference look-ups kept for a stretch of work: VAT types,
// countries, properties, warehouses, payment methods, read again and again
// by every order of a pass and changed by nobody in it. A look-up opened as
// a reference read (Query::OpenReference) with the same text and the same
// parameter values gets the kept rows instead of running again.
// Off (limit 0) until the owner turns it on; turning it off forgets
// everything. Only what the stretch of work never writes may be read so:
// a change another connection commits meanwhile is seen once the kept rows
// are let go of, at the latest when keeping is turned off.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/db/Cell.h"

namespace db {

class ReferenceReads {
public:
    // What a caller that turns keeping on usually asks for: far more
    // distinct look-ups than an order pass makes.
    static constexpr size_t kDefaultLimit = 4096;
    // A result longer than this is never kept (a look-up, not a list).
    static constexpr size_t kMaxRows = 256;

    ReferenceReads() = default;
    ReferenceReads(const ReferenceReads&) = delete;
    ReferenceReads& operator=(const ReferenceReads&) = delete;

    // 0 keeps nothing and forgets what was kept.
    void SetLimit(size_t limit);
    size_t Limit() const;
    size_t Size() const;

    // The rows kept under `key`, copied to `rows`; false when none are.
    bool Find(const std::string& key, Rows& rows) const;
    // Keeps a result (when keeping is on and it is short enough). Past the
    // limit everything kept is forgotten first: the bound matters, not
    // which entries stay.
    void Keep(const std::string& key, const Rows& rows);
    void Clear();

private:
    mutable std::mutex mutex_;
    size_t limit_ = 0;
    std::unordered_map<std::string, std::shared_ptr<const Rows>> entries_;
};

}  // namespace db
