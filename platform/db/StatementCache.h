#pragma once
// Prepared statements of one attachment kept for reuse, keyed by the text
// the server was given. A query or statement that lets go of its prepared
// statement (its text changed, the object destroyed) hands it here; the
// next one of the same text takes it instead of preparing it anew. At most
// `Limit()` statements wait (none until the owner sets a limit); beyond that
// the one kept longest ago is freed.
// A statement taken out belongs to its taker until handed back, so two
// objects of one text never share one. The owner (the Database) empties the
// cache before its attachment ends and whenever the metadata may have
// changed; each emptying starts a new epoch, and a statement prepared in an
// earlier epoch (held by its query while the cache was emptied) is freed
// when handed back, never kept.
#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/db/StatementLayout.h"

namespace Firebird {
class IStatement;
class IMessageMetadata;
}  // namespace Firebird

namespace db {

class StatementCache {
public:
    struct Entry {
        std::string sql;
        Firebird::IStatement* statement = nullptr;
        Firebird::IMessageMetadata* output = nullptr;
        unsigned type = 0;  // the statement's isc_info_sql_stmt_* type
        std::shared_ptr<StatementLayout> layout;
        unsigned epoch = 0;  // the cache's epoch when it was prepared
    };

    // What a caller that turns keeping on usually asks for.
    static constexpr size_t kDefaultLimit = 256;

    StatementCache() = default;
    ~StatementCache();
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;

    // Frees what no longer fits at once; 0 keeps nothing.
    void SetLimit(size_t limit);
    size_t Limit() const;
    size_t Size() const;

    // A kept statement of this text, taken out of the cache; false when
    // there is none.
    bool Take(const std::string& sql, Entry& out);
    // Hands a statement back (or frees it when nothing may be kept, or
    // when it was prepared before the last Clear).
    void Keep(Entry entry);
    // Frees every statement kept and starts a new epoch.
    void Clear();
    // Changes with every Clear: read before preparing a statement, it
    // tells later whether the statement may still be kept.
    unsigned Epoch() const;

    // Frees a statement and its output description; safe on a statement
    // whose attachment the server has dropped.
    static void Free(Entry& entry);

private:
    using List = std::list<Entry>;
    // Takes the entry kept longest ago out; called under the lock with
    // at least one entry.
    Entry PopOldest();
    mutable std::mutex mutex_;
    // changed under the lock; read without it (every run asks)
    std::atomic<size_t> limit_{0};
    std::atomic<unsigned> epoch_{0};
    List entries_;  // the most recently kept first
    std::unordered_multimap<std::string, List::iterator> index_;
};

}  // namespace db
