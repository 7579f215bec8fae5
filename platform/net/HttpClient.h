#pragma once
// HTTP(S) client over libcurl.
//
// One client keeps one connection cache (keep-alive is reused between
// requests to the same server). Its settings apply to every request that
// follows, so callers that share a client between threads must hold their own
// lock around "configure, then send" — the internal mutex only keeps a single
// call from interleaving with another, it cannot keep one caller's settings
// from being changed by another caller before that caller's request.
//
// Credentials are sent only to the origin (scheme, host and port) of the
// address asked for, or to that origin upgraded to HTTPS (see
// SameOriginOrUpgrade); a redirect elsewhere goes without them, and a
// redirect from https to http is refused (HttpError). TLS peer and
// host verification are always on. No message of an HttpError carries
// credentials or the query of the address.
#include "platform/net/Headers.h"
#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace net {

class ConnectionShare;
class TransferStop;

enum class Method { Get, Post, Put, Delete, Head };

const char* MethodName(Method method);

// How credentials travel.
enum class AuthMode {
    None,         // never sent by the client (they may be in the address or the query)
    Preemptive,   // Basic credentials with the first request
    OnChallenge,  // none until the server answers 401 with a Basic challenge;
                  // then the request is repeated once with them
};

// Lowest protocol version accepted on a TLS connection. The old SSL 2, SSL 3
// choices, and any TLS version below what the OpenSSL library still accepts,
// are raised to the lowest accepted version (see SetMinTlsVersion).
enum class TlsVersion { Default, Ssl2, Ssl3, Tls1_0, Tls1_1, Tls1_2, Tls1_3 };

const char* TlsVersionName(TlsVersion version);

// The lowest TLS version that this process's OpenSSL accepts with its current
// configuration and security level (TLS 1.2 on OpenSSL 3 at level 1 or above).
TlsVersion LowestTlsVersion();

struct HttpRequest {
    Method method = Method::Get;
    std::string url;
    Headers headers;
    std::string body;
    std::string contentType;  // sent as "Content-Type" unless the headers have one
};

struct HttpResponse {
    int status = 0;
    std::string reason;
    Headers headers;   // of the final answer (after redirects)
    // Decompressed; when "Content-Type" declares a character set other than
    // UTF-8 (ISO-8859-1, windows-1252, ...) the text is converted to UTF-8.
    std::string body;
    std::string url;   // address of the final answer
};

// A request that failed: an answer with an error status (Status() >= 400,
// Body() the answer's body), or no answer at all (Status() 0: connection
// refused, name not found, time-out, an answer over the size limit, TLS
// failure, bad address).
class HttpError : public rtl::Exception {
public:
    enum class Cause {
        Status,     // an answer with an error status
        Network,    // no usable answer
        Timeout,    // a time-out struck (connection, request or answer)
        TooLarge,   // the answer passed the size limit
        Stopped,    // the client's stop was raised while the request was under way
    };
    HttpError(const std::string& message, int status, std::string body = {})
        : rtl::Exception(message), status_(status), body_(std::move(body)),
          cause_(status > 0 ? Cause::Status : Cause::Network) {}
    HttpError(const std::string& message, Cause cause)
        : rtl::Exception(message), status_(0), cause_(cause) {}
    int Status() const { return status_; }
    const std::string& Body() const { return body_; }
    Cause GetCause() const { return cause_; }

private:
    int status_;
    std::string body_;
    Cause cause_;
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Seconds to establish the connection (name look-up included); default
    // 30. 0 leaves libcurl's own limit.
    void SetConnectTimeout(int seconds);
    // Seconds for the whole request; 0 (the default) means no limit.
    void SetTimeout(int seconds);
    // Seconds the server may stay silent once connected (while it prepares
    // the answer, or in the middle of it); 0 (the default) means no limit.
    // A slow answer that keeps arriving is not cut.
    void SetAnswerTimeout(int seconds);
    // Called with a message for the log (host, method and address without
    // its query) when the answer time-out strikes, before HttpError
    // (Cause::Timeout) is raised. Empty: nothing is called.
    void SetOnAnswerTimeout(std::function<void(const std::string& message)> observer);
    // Largest answer body accepted, in bytes after decompression; a larger
    // one ends the request with HttpError (Cause::TooLarge), counted as the
    // body arrives (a chunked answer declares no length). 0 restores the
    // default, kDefaultMaxResponseSize (64 MB): the body is held in memory,
    // where it may take twice its size while it grows and once more when it
    // is converted, so the default stays well below the 500 MB at which the
    // service's memory watchdog restarts it.
    void SetMaxResponseSize(std::uint64_t bytes);
    static constexpr std::uint64_t kDefaultMaxResponseSize = 64ull * 1024 * 1024;
    // "User-Agent" of every request; empty sends none. Default kDefaultUserAgent.
    void SetUserAgent(std::string userAgent);
    static const char* const kDefaultUserAgent;
    // An extra PEM file of trusted CA certificates, in addition to the
    // system's; empty removes it. The trust store (system bundle and this
    // file) is built once per process (net::CaCertificates).
    void SetCaFile(std::string path);
    // Sets the lowest TLS version and returns the one actually used: it
    // differs from `version` when that one is no longer accepted, which the
    // caller should log as a warning.
    TlsVersion SetMinTlsVersion(TlsVersion version);
    // Kept-alive connections shared with the other clients of `share`
    // (none: the client keeps its own).
    void SetConnectionShare(std::shared_ptr<ConnectionShare> share);
    // Requests end with HttpError (Cause::Stopped), within about a second,
    // once `stop` is raised: before they start or while they connect, send
    // or wait for the answer. None (the default): only the time limits end
    // a request.
    void SetStop(std::shared_ptr<const TransferStop> stop);
    // Redirects followed per request (default 5); 0 hands 3xx answers back.
    void SetMaxRedirects(int count);
    // Called on the sending thread while a request is under way (at least
    // once a second, and as the answer arrives) with the body length the
    // server announced (0 when none) and the bytes received so far. What it
    // raises ends the request, and Send raises it. Empty (the default):
    // nothing is called.
    using Progress = std::function<void(std::uint64_t expected, std::uint64_t received)>;
    void SetProgress(Progress observer);

    void SetCredentials(std::string user, std::string password, AuthMode mode);
    void ClearCredentials();
    AuthMode GetAuthMode() const;

    // Whether an answer with status >= 400 raises HttpError. Unset (the
    // default) it follows the mode: Preemptive raises, the others return
    // the answer.
    void SetRaiseOnErrorStatus(std::optional<bool> raise);

    // Sends the request, following redirects. Raises HttpError as described
    // above. A request sent from inside one under way on the same thread (from
    // a progress observer) on the same client, or on a client of the same
    // connection share, is not sent: HttpError (status 0) at once, and the
    // request under way goes on. From another thread it waits its turn.
    HttpResponse Send(const HttpRequest& request);

    HttpResponse Get(const std::string& url, const Headers& headers = {});
    HttpResponse Head(const std::string& url, const Headers& headers = {});
    HttpResponse Delete(const std::string& url, const Headers& headers = {});
    HttpResponse Post(const std::string& url, std::string body, std::string contentType,
                      const Headers& headers = {});
    HttpResponse Put(const std::string& url, std::string body, std::string contentType,
                     const Headers& headers = {});

    // Whether credentials meant for `from` may follow a redirect to `to`:
    // the same scheme, host and port, or the same host moved from http to
    // https with the same port number or from port 80 to port 443.
    static bool SameOriginOrUpgrade(const std::string& from, const std::string& to);

private:
    bool SharedTransferHeldHere() const;

    struct Impl;
    mutable std::mutex mutex_;
    std::unique_ptr<Impl> impl_;
    std::atomic<std::thread::id> sending_{};  // the thread inside Send
    // The share, readable without mutex_: a request from inside a transfer
    // of the share must be refused before it waits for mutex_, which a
    // request of this client on another thread may hold while that one
    // waits for the very transfer (a lock-order inversion).
    mutable std::mutex shareMutex_;
    std::shared_ptr<ConnectionShare> shareSeen_;
};

}  // namespace net
