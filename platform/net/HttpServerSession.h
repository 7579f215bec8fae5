#pragma once
// Inside HttpServer: what a connection's session needs from its server, the
// two kinds of session and the request loop they share. Each sits in a file
// of its own: the HTTP code (HttpServerServe.cpp) is the largest part of the
// server's compile and is compiled once, for both kinds of connection,
// through a narrow stream interface (HttpServerStream.h); the listener and
// the lifecycle (HttpServer.cpp) see only these declarations.
#include "platform/net/HttpServer.h"
#include "platform/net/HttpServerStream.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl

namespace net::detail {

// A connection being served, as the listener sees it when it must make
// room: where from, what it is doing and what it has sent. A connection in
// the handler's hands (its answer not written yet) is never closed for a
// newcomer; one between requests or still sending its request head may be;
// one whose body is arriving may be once that body has stalled (see
// SessionShared::Stalled).
struct ConnectionSlot {
    enum class Phase {
        Waiting,   // the TLS handshake, a request head, or nothing between requests
        Body,      // a whole request head arrived; its body is arriving
        Handling,  // the request is with the handler, or its answer is being written
    };
    std::string peer;
    Phase phase = Phase::Waiting;  // guarded by SessionShared::slotsMutex
    bool evicted = false;          // guarded by SessionShared::slotsMutex
    // When the body began to arrive and what had been read by then; guarded
    // by SessionShared::slotsMutex.
    std::chrono::steady_clock::time_point bodyStart{};
    std::uint64_t bytesAtBody = 0;
    // When the request head under way (over TLS, with the handshake before
    // the first one) brought its first byte; none while waiting between
    // requests. Guarded by SessionShared::slotsMutex.
    std::chrono::steady_clock::time_point headStart{};
    bool headStarted = false;
    // A request of the connection has been answered: a caller that keeps
    // its connection. Guarded by SessionShared::slotsMutex.
    bool served = false;
    ReadActivity activity;  // noted by the session's reads
    boost::asio::any_io_executor executor;
    // The session's socket, set and cleared by the session on its executor;
    // read there only.
    boost::asio::ip::tcp::socket* socket = nullptr;
};

// A newcomer refused at the limit in all that waits a while for a place:
// one given back (Release hands it to a waiting newcomer before any later
// one can take it) or one that stalls meanwhile.
struct PlaceWaiter {
    std::string peer;
    boost::asio::any_io_executor executor;
    std::chrono::steady_clock::time_point since;
    std::shared_ptr<ConnectionSlot> granted;  // guarded by SessionShared::slotsMutex
    bool dropped = false;  // its turn given to a better newcomer; guarded by SessionShared::slotsMutex
};

// Owned by the server; outlives every session it starts.
struct SessionShared {
    HttpServer::Handler handler;
    HttpServer::Options options;
    std::atomic<std::uint64_t> tlsHandshakes{0};
    std::atomic<std::uint64_t> tlsResumed{0};
    std::atomic<std::size_t> refusing{0};  // connections over a limit being answered 503

    // The connections being served, oldest first, and how many per peer.
    std::mutex slotsMutex;
    std::list<std::shared_ptr<ConnectionSlot>> slots;
    std::unordered_map<std::string, std::size_t> perPeer;
    // Peers one of whose connections was closed to make room, and when:
    // for a while they may not take another peer's place in turn.
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> displaced;
    // Newcomers waiting for a place, oldest first (Options::placeWait).
    std::list<std::shared_ptr<PlaceWaiter>> waiters;
    // Peers a whole request of which reached the handler, and when: callers,
    // whose connections go only after every other's, and whose newcomers
    // are the first to get a place.
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> callers;

    // The most a request head may have, and what the parser is told.
    static constexpr std::size_t kHeadLimit = 64 * 1024;
    // Connections over a limit that are given a few seconds for a request
    // head to answer 503; beyond these, they are closed at once.
    static constexpr std::size_t kMaxRefusing = 64;
    // Newcomers waiting for a place at once, in all and from one address.
    static constexpr std::size_t kMaxWaiting = 1024;
    static constexpr std::size_t kMaxWaitingPerPeer = 4;
    // How long an address counts as a caller after its last request.
    static constexpr std::chrono::seconds kCallerTime{60};

    std::chrono::seconds Idle() const { return std::chrono::seconds(options.idleTimeoutSeconds); }
    std::chrono::steady_clock::duration HeadTime() const;
    std::chrono::steady_clock::duration StallTime() const;
    // Every byte of a request counts against this: its head, its body and
    // the body's framing.
    std::size_t RequestLimit() const;
    // Reports what ended a connection's work unexpectedly (an exception),
    // through the process's reporter, which the service writes to its log.
    static void Report(const std::string& what);
    // The handler's answer; a handler that throws answers 500.
    HttpServer::Response Call(const HttpServer::Request& request) const;

    // What the listener does with a connection just accepted from `peer`.
    enum class Admission { Serve, Wait, Refuse, Close };
    // Within the limits: Serve, with `slot` registered. At a limit a
    // connection that may make room (as Options says) is closed for the
    // newcomer; when there is none the newcomer waits for a place at the
    // limit in all (Wait, with `waiter` queued, when Options::placeWait is
    // set), or is refused (answered 503 when it sends a request head), or
    // closed at once when too many are being refused or waiting already.
    Admission Admit(const std::string& peer, const boost::asio::any_io_executor& executor,
                    std::shared_ptr<ConnectionSlot>& slot, std::shared_ptr<PlaceWaiter>& waiter);
    // A waiting newcomer's place: one granted to it, or one the rules of
    // Admit make now; null while there is none, and `over` once its turn
    // went to a better newcomer.
    std::shared_ptr<ConnectionSlot> TryPlace(const std::shared_ptr<PlaceWaiter>& waiter, bool& over);
    // The newcomer waits no more; a place granted to it meanwhile goes to
    // the next one.
    void StopWaiting(const std::shared_ptr<PlaceWaiter>& waiter);
    // The session ends.
    void Release(const std::shared_ptr<ConnectionSlot>& slot);
    // The connection goes on to another phase of its request; false when
    // it was closed to make room and must end.
    bool SetPhase(ConnectionSlot& slot, ConnectionSlot::Phase phase);
    // The request head under way has brought its first byte (now, unless it
    // was noted already); returns when it did.
    std::chrono::steady_clock::time_point HeadBegins(ConnectionSlot& slot);
    bool HeadStarted(ConnectionSlot& slot);
    // The time by which the body that began to arrive at `bodyStart` must
    // have brought its next byte, `received` bytes of it arrived: the head's
    // time, and a second more for every Options::bodyMinBytesPerSecond.
    std::chrono::steady_clock::time_point BodyDue(std::chrono::steady_clock::time_point bodyStart,
                                                  std::uint64_t received) const;
    // A connection that has sent nothing for a while, whose request head
    // has been arriving for that long, or whose body arrives slower than the
    // least rate (after a first while); slotsMutex held.
    bool Stalled(const ConnectionSlot& slot, std::chrono::steady_clock::time_point now) const;
    // Closes every connection of the list (from any thread).
    static void Close(const std::vector<std::shared_ptr<ConnectionSlot>>& slots);

private:
    // Admit's rules, slotsMutex held: Serve (with `slot`) or Refuse;
    // `forAll` says whether the refusal is at the limit in all.
    Admission AdmitLocked(const std::string& peer, const boost::asio::any_io_executor& executor,
                          std::shared_ptr<ConnectionSlot>& slot, std::vector<std::shared_ptr<ConnectionSlot>>& evict,
                          bool& forAll);
    std::shared_ptr<ConnectionSlot> NewSlotLocked(const std::string& peer, const boost::asio::any_io_executor& executor);
    // Whether `peer` had a request reach the handler lately; slotsMutex held.
    bool CallerLocked(const std::string& peer, std::chrono::steady_clock::time_point now) const;
    // Queues a newcomer to wait for a place: a few an address; when the queue
    // is full, in the place of the waiter that is worst by WaitRank, if
    // the newcomer is of a better kind. False: it does not wait.
    bool WaitLocked(const std::string& peer, const boost::asio::any_io_executor& executor,
                    std::shared_ptr<PlaceWaiter>& waiter);
    // The order in which waiting newcomers get places, best first: of an
    // address that lost no connection to make room, that is a caller (had a
    // request reach the handler lately: not a flood), that holds the fewest.
    std::tuple<bool, bool, std::size_t> WaitRankLocked(const std::string& peer,
                                                       std::chrono::steady_clock::time_point now) const;
    // Free places go to waiting newcomers: the oldest of an address that
    // holds the fewest and lost none to make room, slotsMutex held.
    void GrantLocked();
};

// Held by a session for its whole life: the listener registers a connection
// when it accepts it, and this gives its place back when the session ends.
class OpenConnection {
public:
    // `refused`: a connection without a place counted among those being
    // refused (a waiting one is not, until it stops waiting).
    OpenConnection(SessionShared& shared, std::shared_ptr<ConnectionSlot> slot, bool refused)
        : shared_(shared), slot_(std::move(slot)), refused_(!slot_ && refused) {}
    ~OpenConnection() {
        if (slot_) shared_.Release(slot_);
        else if (refused_) --shared_.refusing;
    }
    // A waiting newcomer got its place.
    void Placed(std::shared_ptr<ConnectionSlot> slot) {
        if (!slot_) slot_ = std::move(slot);
    }
    // A waiting newcomer got none: it is refused as the others, unless too
    // many are being refused already (false: it is closed at once).
    bool Refused() {
        if (slot_ || refused_) return true;
        if (shared_.refusing.load() >= SessionShared::kMaxRefusing) return false;
        ++shared_.refusing;
        refused_ = true;
        return true;
    }
    OpenConnection(const OpenConnection&) = delete;
    OpenConnection& operator=(const OpenConnection&) = delete;
    ConnectionSlot* Slot() const { return slot_.get(); }

private:
    SessionShared& shared_;
    std::shared_ptr<ConnectionSlot> slot_;
    bool refused_;
};

// The socket of a session, known to its slot while the session lives, so
// that the listener can close it to make room. Declared after the stream
// that owns the socket, so that it lets go first.
class SlotSocket {
public:
    SlotSocket(ConnectionSlot* slot, boost::asio::ip::tcp::socket& socket) : slot_(slot) {
        if (slot_) slot_->socket = &socket;
    }
    ~SlotSocket() {
        if (slot_) slot_->socket = nullptr;
    }
    SlotSocket(const SlotSocket&) = delete;
    SlotSocket& operator=(const SlotSocket&) = delete;

private:
    ConnectionSlot* slot_;
};

class HttpServerStream;

// Answers the requests that arrive on `stream` until the connection ends;
// `slot` null: the connection is over a limit, and a request head that
// arrives is answered 503 with "Retry-After" and the connection ends.
boost::asio::awaitable<void> Serve(HttpServerStream& stream, const boost::asio::ip::tcp::endpoint& peer,
                                   SessionShared& shared, ConnectionSlot* slot);

// A waiting newcomer's place, once it has one, or null once
// Options::placeWait has passed without.
boost::asio::awaitable<std::shared_ptr<ConnectionSlot>> WaitForPlace(SessionShared& shared,
                                                                     std::shared_ptr<PlaceWaiter> waiter);

// Serves the requests of one accepted connection until it closes; `slot`
// as for Serve; with `waiter`, once it has waited for a place.
boost::asio::awaitable<void> PlainSession(boost::asio::ip::tcp::socket socket, SessionShared& shared,
                                          std::shared_ptr<ConnectionSlot> slot, std::shared_ptr<PlaceWaiter> waiter);
// The same after the TLS handshake, under `context`.
boost::asio::awaitable<void> TlsSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& context,
                                        SessionShared& shared, std::shared_ptr<ConnectionSlot> slot,
                                        std::shared_ptr<PlaceWaiter> waiter);

}  // namespace net::detail
