#pragma once
// Database events: listen for event names on a database and get called back
// when a committed transaction has posted them (POST_EVENT in a trigger or
// procedure).
//
// Threads. The server delivers events on a thread of the Firebird client (or
// of the embedded engine); an Events object never runs the callback there.
// It copies what the server delivered and hands it to a delivery thread of
// its own, which calls the callback and then asks the server for the next
// delivery. So:
//   - the callback runs on that delivery thread, never on the thread that
//     called Register; it must guard whatever it shares with other threads;
//   - calls of the callback never overlap, and arrive in delivery order;
//   - posts that happen while the callback runs are not lost: they arrive in
//     the next call, with their count added up;
//   - the callback may call Unregister of its own Events object (listening
//     stops after it returns), but must not Register it again nor destroy
//     it.
// Unregister, and the destructor, wait for a running callback to return, so
// after them the callback is never called again.
//
// Unregister before the database closes: the Events object borrows the
// database's attachment.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Database.h"

namespace db {

class Events {
public:
    // name of the event, number of posts since the previous call (>= 1)
    using Callback = std::function<void(const std::string& name, int count)>;

    explicit Events(Database& database);
    ~Events();
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;

    // The names to listen for (exact, case-sensitive, at most 255 bytes
    // each). Changing them while registered is refused.
    void SetEvents(std::vector<std::string> names);
    const std::vector<std::string>& EventNames() const { return names_; }
    void SetCallback(Callback callback);

    // Starts listening on the database (which must be open). Returns once the
    // server has given the counts to start from: every post committed after
    // Register returns is reported; posts committed before it began are not.
    void Register();
    void Unregister();
    bool Registered() const;

    struct State;  // shared with the delivery thread and the server's callback

private:
    Database& db_;
    std::vector<std::string> names_;
    Callback callback_;
    std::shared_ptr<State> state_;
};

namespace detail {
// The event parameter block for the names, every count set to `count`.
std::vector<unsigned char> BuildEventBlock(const std::vector<std::string>& names, unsigned count = 0);
// The counts of every name in an event parameter block, in block order.
std::vector<unsigned> ReadEventCounts(const std::vector<unsigned char>& block);
}  // namespace detail

}  // namespace db
