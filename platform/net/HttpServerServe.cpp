// Inside HttpServer: the request loop of a connection, plain or TLS alike.
#include "platform/net/HttpServerSession.h"
#include "platform/net/HttpServerStream.h"
#include "platform/net/NetworkThreads.h"
#include "platform/net/Url.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net::detail {

namespace {

void ParseQuery(std::string_view text, std::vector<std::pair<std::string, std::string>>& out) {
    while (!text.empty()) {
        const auto amp = text.find('&');
        const std::string_view item = text.substr(0, amp);
        if (!item.empty()) {
            const auto eq = item.find('=');
            if (eq == std::string_view::npos)
                out.emplace_back(UrlDecode(item, true), std::string());
            else
                out.emplace_back(UrlDecode(item.substr(0, eq), true), UrlDecode(item.substr(eq + 1), true));
        }
        if (amp == std::string_view::npos) break;
        text.remove_prefix(amp + 1);
    }
}

HttpServer::Request ToRequest(boost::beast::http::request<boost::beast::http::string_body>& in,
                                     const boost::asio::ip::tcp::endpoint& peer) {
    HttpServer::Request r;
    r.method = std::string(in.method_string());
    r.target = std::string(in.target());
    std::string_view target = r.target;
    const auto hash = target.find('#');
    if (hash != std::string_view::npos) target = target.substr(0, hash);
    const auto q = target.find('?');
    r.path = UrlDecode(target.substr(0, q));
    if (q != std::string_view::npos) {
        r.rawQuery = std::string(target.substr(q + 1));
        ParseQuery(r.rawQuery, r.query);
    }
    for (const auto& field : in) r.headers.Add(std::string(field.name_string()), std::string(field.value()));
    r.body = std::move(in.body());
    r.peerAddress = peer.address().to_string();
    r.peerPort = peer.port();
    return r;
}

bool WantsClose(const Headers& headers) {
    for (const auto& v : headers.GetAll("Connection"))
        if (EqualsNoCase(v, "close")) return true;
    return false;
}

// Answers a request refused before its body was read (413, 431) and ends
// the connection so that the client reads the answer: closing a socket with
// unread data resets the connection, and a client still sending its body
// would then lose the answer. So the sending side is closed after the
// answer, and what the client still sends is read and dropped until it
// closes, for a few seconds at most; meanwhile the connection may be closed
// to make room as one whose head is arriving may.
boost::asio::awaitable<void> Refuse(HttpServerStream& stream, SessionShared& shared, ConnectionSlot* slot,
                                    boost::beast::http::status status, unsigned version) {
    namespace asio = boost::asio;
    namespace http = boost::beast::http;
    boost::beast::error_code ec;
    http::response<http::string_body> refused{status, version};
    refused.keep_alive(false);
    refused.prepare_payload();
    stream.ExpiresAfter(shared.Idle());
    co_await http::async_write(stream, refused, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return;
    if (slot && !shared.SetPhase(*slot, ConnectionSlot::Phase::Closing)) co_return;
    stream.ShutdownSend();
    stream.ExpiresAfter(std::min(shared.Idle(), std::chrono::seconds(5)));
    char dropped[16384];
    for (;;) {
        co_await stream.async_read_some(asio::buffer(dropped), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
    }
}

// Whether the bytes a chunked body's parser has not taken yet begin its
// last chunk, whose size line is whole: what follows them is its trailer
// fields.
bool AtTrailer(std::string_view rest) {
    if (rest.substr(0, 2) == "\r\n") rest.remove_prefix(2);  // the end of the chunk before
    std::size_t digits = 0;
    while (digits < rest.size() && rest[digits] == '0') ++digits;
    if (digits == 0 || digits == rest.size() || std::isxdigit(static_cast<unsigned char>(rest[digits])))
        return false;
    return rest.find("\r\n", digits) != std::string_view::npos;
}

// Reads more of a request into `buffer`, until `due`; false when the
// connection ends (the peer closed, the time ran out, or a failure), or the
// buffer is full.
boost::asio::awaitable<bool> ReadMore(HttpServerStream& stream, boost::beast::flat_buffer& buffer,
                                      std::chrono::steady_clock::time_point due, boost::beast::error_code& ec) {
    const auto left = due - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) co_return false;
    const std::size_t room = std::min<std::size_t>(64 * 1024, buffer.max_size() - buffer.size());
    if (room == 0) co_return false;
    stream.ExpiresAfter(left);
    const std::size_t n = co_await stream.async_read_some(
        buffer.prepare(room), boost::asio::redirect_error(boost::asio::use_awaitable, ec));
    buffer.commit(n);
    co_return !ec;
}

// What a request that went beyond a limit is answered.
enum class TooLarge { No, Head, Body };

// Gives the parser what the buffer holds, as far as it goes (headOnly: to
// the end of the head), counting in `taken` what it took; ec stays clear when
// it needs more. Trailer fields the parser cannot hold (a value beyond its
// 64 KiB) are fields too large.
[[gnu::noinline]] TooLarge Feed(boost::beast::http::request_parser<boost::beast::http::string_body>& parser,
                                boost::beast::flat_buffer& buffer, std::uint64_t& taken, bool headOnly,
                                boost::beast::error_code& ec) {
    namespace http = boost::beast::http;
    while (buffer.size() > 0 && !parser.is_done() && !(headOnly && parser.is_header_done())) {
        std::size_t n = 0;
        try {
            n = parser.put(buffer.data(), ec);
        } catch (const std::length_error&) {
            return TooLarge::Head;
        }
        buffer.consume(n);
        taken += n;
        if (ec == http::error::need_more) {
            ec = {};
            return TooLarge::No;
        }
        if (ec == http::error::header_limit) return TooLarge::Head;
        if (ec == http::error::body_limit) return TooLarge::Body;
        if (ec || n == 0) return TooLarge::No;
    }
    return TooLarge::No;
}

// The handler's answer, its thread counted busy meanwhile: the other
// connections of its context may need another.
[[gnu::noinline]] HttpServer::Response Handle(const SessionShared& shared, const HttpServer::Request& request) {
    const NetworkThreads::InHandler busy;
    return shared.Call(request);
}

}  // namespace

boost::asio::awaitable<void> Serve(HttpServerStream& stream, const boost::asio::ip::tcp::endpoint& peer,
                                   SessionShared& shared, ConnectionSlot* slot) {
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    namespace http = beast::http;
    constexpr auto kUseAwaitable = asio::use_awaitable;
    using Clock = std::chrono::steady_clock;

    using Phase = ConnectionSlot::Phase;
    if (slot) stream.Observe(&slot->activity);
    // Never holds more than one request may have: what a request sends past
    // its limit is never read.
    const std::size_t requestLimit = shared.RequestLimit();
    beast::flat_buffer buffer(requestLimit);
    for (;;) {
        beast::error_code ec;
        http::request_parser<http::string_body> parser;
        parser.body_limit(shared.options.bodyLimit);
        parser.header_limit(SessionShared::kHeadLimit);
        // What the parser took of this request so far.
        std::uint64_t taken = 0;
        TooLarge tooLarge = TooLarge::No;
        // Between requests the connection may be closed to make room.
        if (slot && !shared.SetPhase(*slot, Phase::Waiting)) co_return;
        // Over a limit: a few seconds for a head, which is answered 503.
        const auto waitDue = Clock::now() + (slot ? shared.Idle() : std::min(shared.Idle(), std::chrono::seconds(2)));
        // Once its first byte is here (over TLS, once the connection is),
        // the head has a time of its own to be whole: a head that trickles
        // in is closed like a silent one.
        Clock::time_point headDue = Clock::time_point::max();
        auto headBegins = [&] {
            if (headDue != Clock::time_point::max()) return;
            const auto begun = slot ? shared.HeadBegins(*slot) : Clock::now();
            headDue = begun + shared.HeadTime();
        };
        if (buffer.size() > 0 || (slot && shared.HeadStarted(*slot))) headBegins();
        for (;;) {
            tooLarge = Feed(parser, buffer, taken, true, ec);
            if (ec || tooLarge != TooLarge::No || parser.is_header_done()) break;
            // The parser refuses a head beyond its limit; a head still
            // short of it may lack no more than the buffer has room for.
            if (taken + buffer.size() >= SessionShared::kHeadLimit) {
                tooLarge = TooLarge::Head;
                break;
            }
            // A head under way has its own time alone; over a limit the
            // few seconds stand.
            const bool begun = headDue != Clock::time_point::max();
            if (!co_await ReadMore(stream, buffer, begun && slot ? headDue : std::min(waitDue, headDue), ec)) co_return;
            headBegins();
        }
        // A body announced beyond the limit, or headers beyond theirs, get
        // their status and the connection ends, before any of the body is
        // read; anything else (a peer gone, a timeout, garbage) just ends it.
        if (tooLarge != TooLarge::No) {
            co_await Refuse(stream, shared, slot,
                            tooLarge == TooLarge::Body ? http::status::payload_too_large
                                                       : http::status::request_header_fields_too_large,
                            11);
            co_return;
        }
        if (ec) co_return;
        const unsigned version = parser.get().version();
        if (!slot) {
            http::response<http::string_body> busy{http::status::service_unavailable, version};
            busy.set(http::field::retry_after, std::to_string(shared.options.retryAfterSeconds));
            busy.keep_alive(false);
            busy.prepare_payload();
            stream.ExpiresAfter(std::chrono::seconds(2));
            co_await http::async_write(stream, busy, asio::redirect_error(kUseAwaitable, ec));
            co_return;
        }
        // From here on the connection is inside a request, unless its body
        // stalls.
        if (!shared.SetPhase(*slot, Phase::Body)) co_return;
        if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
            http::response<http::empty_body> proceed{http::status::continue_, version};
            co_await http::async_write(stream, proceed, asio::redirect_error(kUseAwaitable, ec));
            if (ec) co_return;
        }
        // The body has a time of its own, which grows with what arrives: a
        // body that trickles in slower than the least rate is dropped. Its
        // bytes, and those of its framing (chunk-size lines and their
        // extensions, trailer fields), count against the request's limit,
        // and no piece of framing may be larger than a head.
        parser.eager(true);
        const auto bodyStart = Clock::now();
        const auto bytesAtBody = slot->activity.bytes.load();
        for (;;) {
            tooLarge = Feed(parser, buffer, taken, false, ec);
            if (ec || tooLarge != TooLarge::No || parser.is_done()) break;
            if (taken + buffer.size() >= requestLimit || buffer.size() >= SessionShared::kHeadLimit) {
                const auto rest = buffer.data();
                tooLarge = AtTrailer(std::string_view(static_cast<const char*>(rest.data()), rest.size()))
                               ? TooLarge::Head
                               : TooLarge::Body;
                break;
            }
            const auto due = shared.BodyDue(bodyStart, slot->activity.bytes.load() - bytesAtBody);
            if (!co_await ReadMore(stream, buffer, due, ec)) co_return;
        }
        if (tooLarge != TooLarge::No) {
            co_await Refuse(stream, shared, slot,
                            tooLarge == TooLarge::Body ? http::status::payload_too_large
                                                       : http::status::request_header_fields_too_large,
                            version);
            co_return;
        }
        if (ec) co_return;
        if (!shared.SetPhase(*slot, Phase::Handling)) co_return;

        const bool clientKeepAlive = parser.get().keep_alive();
        const bool head = parser.get().method() == http::verb::head;
        const HttpServer::Request request = ToRequest(parser.get(), peer);
        stream.ExpiresNever();  // the handler takes the time it needs
        HttpServer::Response answer = Handle(shared, request);

        http::response<http::string_body> res;
        res.version(version);
        res.result(static_cast<unsigned>(answer.status));
        if (!answer.reason.empty()) res.reason(answer.reason);
        for (const auto& [name, value] : answer.headers) {
            if (EqualsNoCase(name, "Connection") || EqualsNoCase(name, "Content-Length") ||
                EqualsNoCase(name, "Transfer-Encoding"))
                continue;
            res.insert(name, value);
        }
        if (!answer.contentType.empty() && !answer.headers.Has("Content-Type"))
            res.set(http::field::content_type, answer.contentType);
        const bool keepAlive = clientKeepAlive && !WantsClose(answer.headers);
        res.keep_alive(keepAlive);
        const int status = answer.status;
        if ((status >= 100 && status < 200) || status == 204 || status == 304) {
            // These answers have no body by definition.
            answer.body.clear();
            res.prepare_payload();
        } else if (head) {
            res.content_length(answer.body.size());
        } else {
            res.body() = std::move(answer.body);
            res.prepare_payload();
        }

        // An answer whose bytes stop moving (a client that reads nothing)
        // may be closed to make room after the stall time.
        if (!shared.SetPhase(*slot, Phase::Writing)) co_return;
        stream.ExpiresAfter(shared.Idle());
        co_await http::async_write(stream, res, asio::redirect_error(kUseAwaitable, ec));
        if (ec || !keepAlive) co_return;
    }
}

}  // namespace net::detail
