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
        // A connection that has sent nothing for this long has stalled; so
        // has a request head (or TLS handshake) arriving for this long, and
        // a body arriving slower than bodyMinBytesPerSecond after its first
        // stallTime.
        std::chrono::milliseconds stallTime{2000};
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
        // Connections open at once, in all and from one peer address; 0: no
        // limit. At a limit a connection that is not inside a request is
        // closed to make room for the newcomer, the oldest that fits.
        // Inside a request is one whose request is with the handler (or its
        // answer being written), and one whose body is arriving unless that
        // body has stalled: nothing came for 2 s, or less than
        // bodyMinBytesPerSecond a second came after its first 2 s (2 s:
        // stallTime). Still sending its request head (or its TLS handshake)
        // or idle between requests is not inside one; a head (or handshake)
        // arriving for 2 s has stalled as a silent one has. Every connection
        // that has not had a request answered goes before any that has (a
        // caller keeping its connection), whatever the rule below. Which
        // connection:
        // - for the address's limit, one of that address that has stalled
        //   between requests or in its head (never a body: else a flood's
        //   address would renew its connections as fast as it opens new
        //   ones);
        // - for the limit in all, one of the address holding the most, and
        //   only when it holds at least two more than the newcomer's (or it
        //   is the newcomer's own, as for the address's limit), so that
        //   many addresses never shut out one that holds few;
        // - failing that, when the newcomer's address holds none, a stalled
        //   connection of an address holding one (a flood of one half-sent
        //   request from each of many addresses).
        // A newcomer whose address lost a connection to make room within
        // the last idleTimeoutSeconds takes no other address's place: the
        // addresses of a flood would else take places from one another in
        // an endless round. A kept connection closed between requests does
        // not count as lost so. When there is none, a newcomer at the limit
        // in all waits up to placeWait for a place: the first one given
        // back goes to a waiting newcomer (of an address that lost none to
        // make room, that is a caller, holding the fewest, the oldest
        // first) before any later connection can take it, and one that
        // stalls meanwhile is taken by the rules above. A caller is an
        // address a whole request of which reached the handler within the
        // last minute: its connections go only after every other address's,
        // as kept ones do. A newcomer that finds none (and one over
        // its address's limit at once) has its request head answered 503
        // with "Retry-After" and its connection closed.
        std::size_t maxConnections = 0;
        std::size_t maxConnectionsPerPeer = 0;
        int retryAfterSeconds = 5;  // in the 503 answer of a connection over a limit
        // How long a newcomer at the limit in all waits for a place; 0: not
        // at all.
        std::chrono::milliseconds placeWait{0};
    };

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
