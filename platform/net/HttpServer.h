#pragma once
// A small multi-threaded HTTP/1.1 server (plain or TLS) on Boost.Beast.
// Each request is handed to one handler function, on one of the server's
// threads; requests of different connections run at the same time, so the
// handler must guard what it shares. Connections are kept alive as HTTP/1.1
// says. Used by the service's REST transport and by the stand-in shop
// servers of the tests.
#include "platform/net/Headers.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace net {

class HttpServer {
public:
    struct Request {
        std::string method;   // "GET", "POST", ...
        std::string target;   // as received: path and query
        std::string path;     // percent-decoded path, without the query
        std::string rawQuery; // the query as received, without '?'
        // Decoded pairs in the order received; a repeated name is kept each
        // time; '+' is a blank, as HTML forms send it.
        std::vector<std::pair<std::string, std::string>> query;
        Headers headers;
        std::string body;
        std::string peerAddress;
        std::uint16_t peerPort = 0;

        // First value of a query parameter; empty when absent.
        std::string QueryValue(std::string_view name) const;
        bool HasQuery(std::string_view name) const;
        std::vector<std::string> QueryValues(std::string_view name) const;
    };

    struct Response {
        int status = 200;
        std::string reason;       // empty: the standard phrase of the status
        Headers headers;          // "Connection: close" ends the connection after the answer
        std::string body;
        std::string contentType;  // sent as "Content-Type" unless the headers have one
    };

    using Handler = std::function<Response(const Request&)>;

    struct Options {
        std::string address = "127.0.0.1";
        std::uint16_t port = 0;   // 0: a free port chosen by the system (see Port())
        // Handlers that may run at once (at least); a few of the threads
        // also carry the connections (see docs/http.md, "Threads").
        int threads = 4;
        // Both set: HTTPS with this certificate chain and private key (PEM).
        std::string certFile;
        std::string keyFile;
        // A connection whose next request head does not arrive within this
        // time is closed; so is one whose body falls behind: the body has
        // this time too, and a second more for every bodyMinBytesPerSecond
        // bytes of it that arrived (0: the head's time, and no more), up to
        // the request's limit in bytes (below).
        int idleTimeoutSeconds = 30;
        std::size_t bodyMinBytesPerSecond = 500;
        // A request head must be whole within this time of its first byte
        // (over TLS the connection's first head, with the handshake, of the
        // connection's opening): one that trickles in is closed like a
        // silent one. 0: idleTimeoutSeconds.
        std::chrono::milliseconds headTimeout{0};
        // A connection that has sent nothing yet is left with the system,
        // holding no place and no descriptor, until its first byte (or its
        // client's close) comes or this time has passed (0: taken in at
        // once). A client of HTTP speaks first, so a caller loses nothing,
        // while silent connections neither turn the places over nor stand
        // in the listen queue before a caller's request (1,024 silent
        // newcomers beside 512 trickled heads: taken in and closed some
        // 4,000 times a second without it, a third of a core). Linux counts
        // it in the SYN-ACKs it resends (after 1, 3, 7, 15 s ...): one
        // still silent is taken in at the first resend past this time. A
        // connection the system let in with a SYN cookie (its queue of
        // half-open connections full) may come in at once: the rule below
        // still holds for every silent connection taken in.
        std::chrono::seconds silentWait{0};
        // The time without progress after which a connection may be
        // closed to make room (see maxConnections), and the time within
        // which the connections waiting in the system's listen queue should
        // be taken in (0: no such time).
        std::chrono::milliseconds stallTime{2000};
        std::chrono::milliseconds queueWait{1000};
        // The longest a newcomer waits for a place without an answer (0:
        // no such time): see maxConnections.
        std::chrono::milliseconds placeWait{0};
        // A request whose body is larger is answered 413 without reading the
        // body; headers larger than 64 KiB are answered 431. Every byte of a
        // request counts: its head, its body and the body's framing
        // (chunk-size lines with their extensions, trailer fields) together
        // may have 64 KiB more than this, and no chunk-size line nor the
        // trailer fields more than 64 KiB (413; trailer fields 431); what a
        // request sends beyond is never read into memory. Either answer
        // closes the connection once the client has read it: what the client
        // still sends is read and dropped for a few seconds, so that the
        // close does not reset the connection under the answer.
        std::size_t bodyLimit = 64 * 1024 * 1024;
        // Places: connections served at once, in all and from one peer
        // address (0: no limit); an address is an IPv4 address or an IPv6
        // /64, which one machine holds whole. What a connection holds (its
        // place, its address's count, its room among those refused or
        // being closed) is given back once by whatever ends it: its
        // session's end, its client's close (seen at the next admission
        // that needs the room: a load tool's connection per call is never
        // over its budget by its own past), or a Stop before its session
        // began; Start begins from nothing. The rule:
        // - A newcomer whose address holds its maxConnectionsPerPeer is
        //   refused at once: its request head is answered 503 with
        //   "Retry-After" (retryAfterSeconds) and the connection closed.
        // - At maxConnections a connection is closed for the newcomer, which
        //   takes its place at once: of those whose time without progress,
        //   multiplied by the connections their address holds beyond the
        //   newcomer's (one, when it holds no more than the newcomer's would
        //   with it: closing it would only move a connection between the two,
        //   as trickled heads from a few addresses at their budget that
        //   reconnect at once did as fast as they could connect), has reached
        //   their share of the stall time, the one where that product is
        //   largest, but one just opened that has received nothing yet keeps an
        //   eighth of stallTime at least (a load tool at its address's budget,
        //   a new connection for each call, its request on its way on a busy
        //   machine). The stall time is stallTime. A request head under way
        //   (over TLS, with the handshake), and one just opened that has
        //   received nothing yet (silent connections from thousands of
        //   addresses, a queue behind them), may also be closed, while Q
        //   connections that want a place wait in the listen queue (the
        //   newcomer included; those in the queue counted by the share of the
        //   last connections taken in that wanted one), once nothing of it has
        //   come for its share of queueWait × maxConnections / Q (so that the
        //   queue is taken in within about queueWait: trickling heads from
        //   thousands of addresses), but never for under an eighth of stallTime
        //   (a slow network's head, its parts a moment apart, behind a queue of
        //   trickling heads; half of it over TLS once the ClientHello was
        //   whole: silent and garbage connections from thousands of
        //   addresses, the quiet caller's head after a handshake the busy
        //   server finished late; a handshake's bytes are not counted, its
        //   time runs from the opening): a head that keeps coming in is
        //   closed only at the stall time. Each connection's share is
        //   between one half and all of it, spread evenly, so that
        //   connections taken in together do not all come due together
        //   (half-sent heads from as many addresses as places). Without
        //   progress is a connection idle between requests or sending
        //   nothing, whose request head (over TLS, with the handshake) is not
        //   whole, or whose body falls behind bodyMinBytesPerSecond, or
        //   whose answer has not moved (pipelined calls never read, a small
        //   receive window); over TLS the time starts again when the
        //   handshake is whole. One with bytes the server has
        //   not read yet (unless its answer is stuck; also before its session
        //   began: a quiet caller's request beside thousands of silent
        //   newcomers on a busy machine), or read while it waited
        //   and not yet looked at (its session held back on a busy machine: a
        //   load tool's call, a kept-alive caller's next one, beside floods
        //   that turn the places over), or whose request is with the handler,
        //   is never closed.
        // - When none may be closed yet the server accepts no connection
        //   (newcomers wait in the system's queue) until a place is given
        //   back or one may be closed (looked at again 10 ms later at the
        //   soonest: each look is at every place, and what a look waits for,
        //   a trickled head's silence or the queue's pressure, has often
        //   changed by its time), placeWait at most (kept-alive
        //   callers from hundreds of addresses, none ever without
        //   progress): then the newcomer, and those that waited behind it
        //   in the queue, are refused as over a budget (503). Out of
        //   descriptors, it waits the same way. A connection its client
        //   closed before sending anything is no newcomer: it is closed
        //   when taken.
        // Connections beyond the places, those refused and those closed
        // whose sessions have not ended yet, are 64 at most (each holds a
        // descriptor: with the places, the descriptors the server may hold
        // at once, which PlacesWithin keeps within the limit), the refused
        // 32 at most (silent connections over their budget, however many,
        // never hold up a newcomer within its own): beyond, one over its
        // budget is closed without an answer, and no more are closed to
        // make room until one has ended (the listener looks again as soon
        // as one has). Those whose clients have gone and are let go (their
        // sessions not ended yet) count among them too; they are looked
        // for every quarter of a second at most, a system call for every
        // place.
        std::size_t maxConnections = 0;
        std::size_t maxConnectionsPerPeer = 0;
        int retryAfterSeconds = 5;  // in the 503 answer of a connection over its address's limit
    };

    // The places (Options::maxConnections) a process can give within its
    // descriptor limit (RLIMIT_NOFILE): what is left once `headroom`
    // descriptors are kept for the rest of the process (its handlers'
    // files, databases and clients) and for the connections beyond the
    // places (refused, or closed and not yet ended), `most` at most, one at
    // least.
    static std::size_t PlacesWithin(std::size_t headroom, std::size_t most);

    explicit HttpServer(Handler handler);
    HttpServer(Handler handler, Options options);
    ~HttpServer();  // stops
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and starts the threads; raises rtl::Exception when the address
    // cannot be bound or the certificate or key cannot be loaded. Started
    // again after Stop, it binds the same port, the one the system chose
    // included.
    void Start();
    // Closes the listener and every connection and joins the threads; a
    // handler that is running is waited for. Harmless when not running.
    // A flood that reconnects at once never holds it up: the listener lets
    // its threads run every 32 connections it takes in a row (never-read
    // pipelines from one address, reconnecting as they are closed).
    // Never call Start or Stop from the handler (Stop would wait for itself).
    void Stop();

    // These may be called at any time, from a handler too, even while Stop
    // is waiting for that handler. Running is false from the moment Stop
    // begins.
    bool Running() const;
    bool Tls() const;
    std::uint16_t Port() const;
    // "http://127.0.0.1:<port>" or "https://..."; no trailing slash.
    std::string BaseUrl() const;

    // Connections taken since the server was made: TCP connections accepted,
    // TLS handshakes completed, and how many of those resumed an earlier
    // session. For measuring how a client uses its connections.
    struct ConnectionCounts {
        std::uint64_t accepted = 0;
        std::uint64_t tlsHandshakes = 0;
        std::uint64_t tlsResumed = 0;
    };
    ConnectionCounts Connections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace net
