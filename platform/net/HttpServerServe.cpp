// Inside HttpServer: the request loop of a connection, plain or TLS alike.
#include "platform/net/HttpServerSession.h"
#include "platform/net/HttpServerStream.h"
#include "platform/net/Url.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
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
// closes, for a few seconds at most; meanwhile the connection is no longer
// inside a request, and may be closed to make room.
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
    if (slot && !shared.SetPhase(*slot, ConnectionSlot::Phase::Waiting)) co_return;
    stream.ShutdownSend();
    stream.ExpiresAfter(std::min(shared.Idle(), std::chrono::seconds(5)));
    char dropped[16384];
    for (;;) {
        co_await stream.async_read_some(asio::buffer(dropped), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
    }
}

}  // namespace

boost::asio::awaitable<void> Serve(HttpServerStream& stream, const boost::asio::ip::tcp::endpoint& peer,
                                   SessionShared& shared, ConnectionSlot* slot) {
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    namespace http = beast::http;
    constexpr auto kUseAwaitable = asio::use_awaitable;

    using Phase = ConnectionSlot::Phase;
    if (slot) stream.Observe(&slot->activity);
    beast::flat_buffer buffer;
    for (;;) {
        beast::error_code ec;
        http::request_parser<http::string_body> parser;
        parser.body_limit(shared.options.bodyLimit);
        parser.header_limit(64 * 1024);

        // Between requests the connection may be closed to make room.
        if (slot && !shared.SetPhase(*slot, Phase::Waiting)) co_return;
        // Over a limit: a few seconds for a head, which is answered 503.
        stream.ExpiresAfter(slot ? shared.Idle() : std::min(shared.Idle(), std::chrono::seconds(2)));
        co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(kUseAwaitable, ec));
        // A body announced beyond the limit, or headers beyond theirs, get
        // their status and the connection ends, before any of the body is
        // read; anything else (a peer gone, a timeout, garbage) just ends it.
        if (ec == http::error::body_limit || ec == http::error::header_limit) {
            const bool cuerpo = ec == http::error::body_limit;
            co_await Refuse(stream, shared, slot,
                            cuerpo ? http::status::payload_too_large : http::status::request_header_fields_too_large,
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
        // body that trickles in slower than the least rate is dropped.
        const auto bodyStart = std::chrono::steady_clock::now();
        const auto bytesAtBody = slot->activity.bytes.load();
        while (!parser.is_done()) {
            const auto due = shared.BodyDue(bodyStart, slot->activity.bytes.load() - bytesAtBody);
            const auto left = due - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero()) co_return;
            stream.ExpiresAfter(left);
            co_await http::async_read_some(stream, buffer, parser, asio::redirect_error(kUseAwaitable, ec));
            if (ec == http::error::body_limit) {  // a chunked body that grew beyond the limit
                co_await Refuse(stream, shared, slot, http::status::payload_too_large, version);
                co_return;
            }
            if (ec) co_return;
        }
        if (!shared.SetPhase(*slot, Phase::Handling)) co_return;

        const bool clientKeepAlive = parser.get().keep_alive();
        const bool head = parser.get().method() == http::verb::head;
        const HttpServer::Request request = ToRequest(parser.get(), peer);
        stream.ExpiresNever();  // the handler takes the time it needs
        HttpServer::Response answer = shared.Call(request);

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

        stream.ExpiresAfter(shared.Idle());
        co_await http::async_write(stream, res, asio::redirect_error(kUseAwaitable, ec));
        if (ec || !keepAlive) co_return;
    }
}

}  // namespace net::detail
