#pragma once
// Inside HttpServer: what a connection's session needs from its server, the
// two kinds of session and the request loop they share. Each sits in a file
// of its own: the HTTP code (HttpServerServe.cpp) is the largest part of the
// server's compile and is compiled once, for both kinds of connection,
// through a narrow stream interface (HttpServerStream.h); the listener and
// the lifecycle (HttpServer.cpp) see only these declarations.
#include "platform/net/HttpServer.h"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace boost::asio::ssl {
class context;
}  // namespace boost::asio::ssl

namespace net::detail {

// Owned by the server; outlives every session it starts.
struct SessionShared {
    HttpServer::Handler handler;
    HttpServer::Options options;
    std::atomic<std::uint64_t> tlsHandshakes{0};
    std::atomic<std::uint64_t> tlsResumed{0};
    std::atomic<std::size_t> open{0};  // connections being served now

    std::chrono::seconds Idle() const { return std::chrono::seconds(options.idleTimeoutSeconds); }
    // The handler's answer; a handler that throws answers 500.
    HttpServer::Response Call(const HttpServer::Request& request) const;
};

// Held by a session for its whole life: the listener counts a connection
// as open when it accepts it, and this gives it back when the session ends.
class OpenConnection {
public:
    explicit OpenConnection(std::atomic<std::size_t>& open) : open_(open) {}
    ~OpenConnection() { --open_; }
    OpenConnection(const OpenConnection&) = delete;
    OpenConnection& operator=(const OpenConnection&) = delete;

private:
    std::atomic<std::size_t>& open_;
};

class HttpServerStream;

// Answers the requests that arrive on `stream` until the connection ends.
boost::asio::awaitable<void> Serve(HttpServerStream& stream, const boost::asio::ip::tcp::endpoint& peer,
                                   const SessionShared& shared);

// Serves the requests of one accepted connection until it closes.
boost::asio::awaitable<void> PlainSession(boost::asio::ip::tcp::socket socket, SessionShared& shared);
// The same after the TLS handshake, under `context`.
boost::asio::awaitable<void> TlsSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& context,
                                        SessionShared& shared);

}  // namespace net::detail
