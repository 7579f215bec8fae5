#pragma once
// Inside HttpServer: what a connection's session needs from its server, the
// two kinds of session and the request loop they share. Each sits in a file
// of its own: the HTTP code (HttpServerServe.cpp) is the largest part of the
// server's compile and is compiled once, for both kinds of connection,
// through a narrow stream interface (HttpServerStream.h); the listener and
// the lifecycle (HttpServer.cpp) see only these declarations.
#include "platform/net/HttpServer.h"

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
#include <unordered_map>
#include <utility>
#include <vector>

namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl

namespace net::detail {

// A connection being served, as the listener sees it when it must make
// room: where from, and whether it is in the middle of a request (a whole
// request head arrived and its answer is not written yet). A connection
// between requests, or still sending its first head, may be closed for a
// newcomer.
struct ConnectionSlot {
    std::string peer;
    bool busy = false;     // guarded by SessionShared::slotsMutex
    bool evicted = false;  // guarded by SessionShared::slotsMutex
    boost::asio::any_io_executor executor;
    // The session's socket, set and cleared by the session on its executor;
    // read there only.
    boost::asio::ip::tcp::socket* socket = nullptr;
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

    std::chrono::seconds Idle() const { return std::chrono::seconds(options.idleTimeoutSeconds); }
    // The handler's answer; a handler that throws answers 500.
    HttpServer::Response Call(const HttpServer::Request& request) const;

    // What the listener does with a connection just accepted from `peer`.
    enum class Admission { Serve, Refuse, Close };
    // Within the limits: Serve, with `slot` registered. At a limit, the
    // oldest connection not in the middle of a request (of the same peer
    // for the peer's limit, of the peer holding the most for the limit in
    // all, as Options says) is closed to make room; when there is none the
    // newcomer is refused (answered 503 when it sends a request head), or
    // closed at once when too many are being refused already.
    Admission Admit(const std::string& peer, const boost::asio::any_io_executor& executor,
                    std::shared_ptr<ConnectionSlot>& slot);
    // The session ends.
    void Release(const std::shared_ptr<ConnectionSlot>& slot);
    // A request head arrived (true) or its answer is written (false); false
    // when the connection was closed to make room and must end.
    bool MarkBusy(ConnectionSlot& slot, bool busy);
    // Closes every connection of the list (from any thread).
    static void Close(const std::vector<std::shared_ptr<ConnectionSlot>>& slots);
};

// Held by a session for its whole life: the listener registers a connection
// when it accepts it, and this gives its place back when the session ends.
class OpenConnection {
public:
    OpenConnection(SessionShared& shared, std::shared_ptr<ConnectionSlot> slot)
        : shared_(shared), slot_(std::move(slot)) {}
    ~OpenConnection() {
        if (slot_) shared_.Release(slot_);
        else --shared_.refusing;
    }
    OpenConnection(const OpenConnection&) = delete;
    OpenConnection& operator=(const OpenConnection&) = delete;
    ConnectionSlot* Slot() const { return slot_.get(); }

private:
    SessionShared& shared_;
    std::shared_ptr<ConnectionSlot> slot_;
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

// Serves the requests of one accepted connection until it closes; `slot`
// as for Serve.
boost::asio::awaitable<void> PlainSession(boost::asio::ip::tcp::socket socket, SessionShared& shared,
                                          std::shared_ptr<ConnectionSlot> slot);
// The same after the TLS handshake, under `context`.
boost::asio::awaitable<void> TlsSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& context,
                                        SessionShared& shared, std::shared_ptr<ConnectionSlot> slot);

}  // namespace net::detail
