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

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl

struct ssl_ctx_st;
struct ssl_st;
using SSL_CTX = ssl_ctx_st;
using SSL = ssl_st;

namespace net::detail {

// A connection holding a place, as the listener sees it when it must make
// room (see SessionShared::Admit): where from, what it is doing since when.
struct ConnectionSlot {
    enum class Phase {
        Waiting,   // nothing received yet, or idle between requests
        Head,      // a request head (over TLS, with the handshake) arriving
        Body,      // a whole request head arrived; its body is arriving
        Handling,  // the request is with the handler
        Writing,   // its answer is being written
        Closing,   // refused (413, 431): what the client still sends is dropped
    };
    std::string peer;  // its address's share of the budget (see ShareOf)
    // Guarded by SessionShared::slotsMutex.
    // Its address's count in SessionShared::perPeer, while it holds a place
    // and its client has not been seen gone.
    std::size_t* held = nullptr;
    Phase phase = Phase::Waiting;
    std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();  // the phase began
    // Over TLS, when the handshake was whole: the client's progress, which
    // its time without progress counts from (its head's time does not).
    std::chrono::steady_clock::time_point handshaken{};
    // Over TLS, the client's first handshake message (its ClientHello) is
    // whole: the handshake goes on at the server's pace (set by the
    // session's thread, read by the listener).
    std::atomic<bool> helloWhole{false};
    // Being closed to make room (its place is given back when its session
    // ends), its client gone, or ended.
    bool evicted = false;
    // Its place and its address's count already given back (closed to make
    // room, or its client gone): until its session ends it counts among
    // the connections beyond the places.
    bool dropped = false;
    // Its share of the stall time (from one half to all of it), so that
    // connections taken in together do not all come due together.
    double share = 1.0;
    std::uint64_t bytesAtBody = 0;  // what had been read when its body began
    // What had been read when it began to wait (for its first request, or
    // its next one): more read since is a request its session has yet to
    // look at.
    std::uint64_t bytesAtWaiting = 0;
    ReadActivity activity;          // noted by the session's reads
    // The session's executor, once its session has begun (guarded by
    // SessionShared::slotsMutex), and its socket while the session holds
    // it (read and written on that executor only): a connection closed to
    // make room is shut down there. Never by its descriptor from another
    // thread: a timeout closes the socket before the session ends, and the
    // number may by then be another connection's.
    boost::asio::any_io_executor executor;
    boost::asio::ip::tcp::socket* socket = nullptr;
    // Its descriptor, from its admission until its session lets the socket
    // go (guarded by SessionShared::slotsMutex): only looked at, for bytes
    // not yet read. A request that arrived before its session began (its
    // context's thread busy) is seen by it too.
    int descriptor = -1;
};

// Owned by the server; outlives every session it starts.
struct SessionShared {
    HttpServer::Handler handler;
    HttpServer::Options options;
    std::atomic<std::uint64_t> tlsHandshakes{0};
    std::atomic<std::uint64_t> tlsResumed{0};

    // The connections holding places, and how many each address holds.
    std::mutex slotsMutex;
    std::vector<std::shared_ptr<ConnectionSlot>> slots;
    std::unordered_map<std::string, std::size_t> perPeer;
    std::size_t closing = 0;        // closed to make room or gone, their sessions not yet ended
    std::size_t refusing = 0;       // over their address's budget, being answered 503
    std::uint64_t admissions = 0;   // places given, for each one's share of the stall time
    // Of the connections taken in lately (about the last 64), the share that
    // wanted a place: those over their address's budget, or gone before
    // they sent anything, want none, and the listen queue is taken in
    // faster by as much.
    double needingPlaces = 1.0;
    // The listener waits for a place: the next place given back, or
    // connection gone idle, calls `wake` (slotsMutex held).
    bool listenerWaits = false;
    // It waits for room beyond the places (a closed connection's session
    // to end): only then does such an end make a difference to it.
    bool listenerWantsRoom = false;
    std::function<void()> wake;
    // When the places were last looked at for clients that have gone.
    std::chrono::steady_clock::time_point sweptAt{};

    // The most a request head may have, and what the parser is told.
    static constexpr std::size_t kHeadLimit = 64 * 1024;
    // Connections beyond the places: those over their address's budget
    // that are given a few seconds for a request head to answer 503, and
    // those closed to make room whose sessions have not ended yet. Beyond
    // these, a connection over its budget is closed at once, and no more
    // are closed to make room until one has ended. Those refused take half
    // of it at most: the rest stays for connections closed to make room,
    // so that silent connections over their budget, however many come,
    // never hold up a newcomer within its own.
    static constexpr std::size_t kMaxBeyond = 64;
    static constexpr std::size_t kMaxRefusing = kMaxBeyond / 2;
    // How often, at most, every place is looked at for clients that have
    // closed (when none may be closed for a newcomer).
    static constexpr std::chrono::milliseconds kSweepEvery{250};
    // How soon, at the soonest, the places are looked at again when none
    // could be closed for a newcomer.
    static constexpr std::chrono::milliseconds kLookAgainAfter{10};

    std::chrono::seconds Idle() const { return std::chrono::seconds(options.idleTimeoutSeconds); }
    std::chrono::steady_clock::duration HeadTime() const;
    // Every byte of a request counts against this: its head, its body and
    // the body's framing.
    std::size_t RequestLimit() const;
    // Reports what ended a connection's work unexpectedly (an exception),
    // through the process's reporter, which the service writes to its log.
    static void Report(const std::string& what);
    // The handler's answer; a handler that throws answers 500.
    HttpServer::Response Call(const HttpServer::Request& request) const;

    // What the listener does with a connection just accepted from `peer`
    // (its share, see ShareOf), `queued` more waiting in the system's
    // listen queue behind it: Serve it (`slot` registered), Refuse it (over
    // its address's budget, or `late`: past the wait for a place; its head
    // is answered 503), Close it at once (over its budget while too many
    // are beyond the places already), or keep it until `retry` or a wake
    // (Full: every place taken, none that may be closed yet). `descriptor`:
    // the connection's, noted in its slot. `madeRoom` is set when another
    // connection was closed for it.
    enum class Admission { Serve, Refuse, Close, Full };
    Admission Admit(const std::string& peer, std::size_t queued, std::shared_ptr<ConnectionSlot>& slot,
                    std::chrono::steady_clock::time_point& retry, bool late = false, int descriptor = -1,
                    bool* madeRoom = nullptr);
    // Forgets every place and count: nothing is left of a run before.
    void Reset();
    // A connection taken in that was no newcomer (its client had gone).
    void NoNewcomer();
    // The session ends: its place is given back.
    void Release(const std::shared_ptr<ConnectionSlot>& slot);
    // A refused connection's session ends: the room it took beyond the
    // places is given back.
    void Refused();
    // The connection goes on to another phase of its request; false when
    // it was closed to make room and must end. Waiting keeps a head under
    // way (a TLS connection's first) as it is.
    bool SetPhase(ConnectionSlot& slot, ConnectionSlot::Phase phase);
    // The request head has brought its first byte (now, unless it did
    // already); returns when it did.
    std::chrono::steady_clock::time_point HeadBegins(ConnectionSlot& slot);
    bool HeadStarted(ConnectionSlot& slot);
    // The TLS handshake is whole.
    void Handshaken(ConnectionSlot& slot);
    // The time by which the body that began to arrive at `bodyStart` must
    // have brought its next byte, `received` bytes of it arrived: the head's
    // time, and a second more for every Options::bodyMinBytesPerSecond.
    std::chrono::steady_clock::time_point BodyDue(std::chrono::steady_clock::time_point bodyStart,
                                                  std::uint64_t received) const;
private:
    // How long the connection has gone without progress; slotsMutex held.
    std::chrono::steady_clock::duration Age(const ConnectionSlot& slot, std::chrono::steady_clock::time_point now) const;
    std::size_t Held(const std::string& peer) const;
    // Notes whether a connection taken in wanted a place; slotsMutex held.
    void Taken(bool needsPlace);
    // Gives back the place of slots[i].
    void DropLocked(std::size_t i);
    // Tells a waiting listener to look again.
    void WakeLocked();
    // The connections whose clients have closed, their sessions still to
    // end: of `peer`, they count no more for it (their places stay); of
    // every address (null), their places are given back, while there is
    // room beyond the places. How many.
    std::size_t LetGoneGoLocked(const std::string* peer);
};

// The share of the budget an address belongs to: an IPv4 address (however
// written), an IPv6 /64 (what one machine or one customer line holds).
std::string ShareOf(const boost::asio::ip::address& address);

// Tells a TLS connection's slot when its ClientHello is whole: installed
// on the server's TLS context, the slot set on each connection's SSL.
void WatchTlsHandshakes(SSL_CTX* context);
void WatchTlsHandshake(SSL* ssl, ConnectionSlot* slot);

// What a connection holds of the admission, from the moment it is admitted
// (a place, or a refused connection's room): made by the listener, moved
// into the session, and given back when it is destroyed, whether the
// session ran to its end or was destroyed before it began (a stop).
class OpenConnection {
public:
    OpenConnection(SessionShared& shared, std::shared_ptr<ConnectionSlot> slot)
        : shared_(&shared), slot_(std::move(slot)) {}
    OpenConnection(OpenConnection&& other) noexcept
        : shared_(std::exchange(other.shared_, nullptr)), slot_(std::move(other.slot_)) {}
    ~OpenConnection() {
        if (!shared_) return;
        if (slot_) shared_->Release(slot_);
        else shared_->Refused();
    }
    OpenConnection(const OpenConnection&) = delete;
    OpenConnection& operator=(const OpenConnection&) = delete;
    OpenConnection& operator=(OpenConnection&&) = delete;
    ConnectionSlot* Slot() const { return slot_.get(); }

private:
    SessionShared* shared_;
    std::shared_ptr<ConnectionSlot> slot_;
};

// The socket of a session, known to its slot while the session lives, so
// that the listener can close it to make room. Declared after the stream
// that owns the socket, so that it lets go first.
class SlotSocket {
public:
    SlotSocket(SessionShared& shared, ConnectionSlot* slot, boost::asio::ip::tcp::socket& socket)
        : shared_(shared), slot_(slot) {
        if (!slot_) return;
        slot_->socket = &socket;
        std::lock_guard lock(shared_.slotsMutex);
        // Closed to make room before it got here: shut down at once.
        boost::system::error_code ec;
        if (slot_->evicted) {
            socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both, ec);
            return;
        }
        slot_->executor = socket.get_executor();
        slot_->descriptor = socket.native_handle();
    }
    ~SlotSocket() {
        if (!slot_) return;
        slot_->socket = nullptr;
        std::lock_guard lock(shared_.slotsMutex);
        slot_->descriptor = -1;
    }
    SlotSocket(const SlotSocket&) = delete;
    SlotSocket& operator=(const SlotSocket&) = delete;

private:
    SessionShared& shared_;
    ConnectionSlot* slot_;
};

class HttpServerStream;

// Answers the requests that arrive on `stream` until the connection ends;
// `slot` null: the connection is over a limit, and a request head that
// arrives is answered 503 with "Retry-After" and the connection ends.
boost::asio::awaitable<void> Serve(HttpServerStream& stream, const boost::asio::ip::tcp::endpoint& peer,
                                   SessionShared& shared, ConnectionSlot* slot);

// Serves the requests of one accepted connection until it closes; its slot
// as for Serve. What it holds is given back when its frame goes, begun or
// not.
boost::asio::awaitable<void> PlainSession(boost::asio::ip::tcp::socket socket, SessionShared& shared,
                                          OpenConnection counted);
// The same after the TLS handshake, under `context`.
boost::asio::awaitable<void> TlsSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& context,
                                        SessionShared& shared, OpenConnection counted);

}  // namespace net::detail
