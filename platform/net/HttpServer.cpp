#include "platform/net/HttpServer.h"

#include "platform/net/Url.h"
#include "platform/rtl/Exception.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kUseAwaitable = asio::use_awaitable;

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

HttpServer::Request ToRequest(http::request<http::string_body>& in, const tcp::endpoint& peer) {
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

}  // namespace

std::string HttpServer::Request::QueryValue(std::string_view name) const {
    for (const auto& [n, v] : query)
        if (n == name) return v;
    return {};
}

bool HttpServer::Request::HasQuery(std::string_view name) const {
    for (const auto& p : query)
        if (p.first == name) return true;
    return false;
}

std::vector<std::string> HttpServer::Request::QueryValues(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : query)
        if (n == name) out.push_back(v);
    return out;
}

struct HttpServer::Impl {
    Handler handler;
    Options options;
    // Serialises Start and Stop and is held while Stop joins the threads, so
    // nothing a handler may call (Running, Port, BaseUrl) takes it: those read
    // the atomics below, or a handler still running would wait for Stop while
    // Stop waits for it.
    std::mutex lifecycle;
    std::atomic<bool> running{false};
    std::atomic<std::uint16_t> port{0};
    std::atomic<std::uint64_t> accepted{0};
    std::atomic<std::uint64_t> tlsHandshakes{0};
    std::atomic<std::uint64_t> tlsResumed{0};
    // Destroyed in this order in Stop: the acceptor, then the context (with
    // the suspended sessions it owns), then the TLS context they refer to.
    std::unique_ptr<ssl::context> sslContext;
    std::unique_ptr<asio::io_context> ioc;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;

    bool Tls() const { return !options.certFile.empty() && !options.keyFile.empty(); }
    std::chrono::seconds Idle() const { return std::chrono::seconds(options.idleTimeoutSeconds); }

    Response Call(const Request& request) {
        try {
            return handler(request);
        } catch (...) {
            Response r;
            r.status = 500;
            return r;
        }
    }

    template <class Stream>
    asio::awaitable<void> Serve(Stream& stream, const tcp::endpoint& peer) {
        auto& lowest = beast::get_lowest_layer(stream);
        beast::flat_buffer buffer;
        for (;;) {
            beast::error_code ec;
            http::request_parser<http::string_body> parser;
            parser.body_limit(options.bodyLimit);
            parser.header_limit(64 * 1024);

            lowest.expires_after(Idle());
            co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(kUseAwaitable, ec));
            if (ec) co_return;
            const unsigned version = parser.get().version();
            if (beast::iequals(parser.get()[http::field::expect], "100-continue")) {
                http::response<http::empty_body> proceed{http::status::continue_, version};
                co_await http::async_write(stream, proceed, asio::redirect_error(kUseAwaitable, ec));
                if (ec) co_return;
            }
            co_await http::async_read(stream, buffer, parser, asio::redirect_error(kUseAwaitable, ec));
            if (ec) co_return;

            const bool clientKeepAlive = parser.get().keep_alive();
            const bool head = parser.get().method() == http::verb::head;
            const Request request = ToRequest(parser.get(), peer);
            lowest.expires_never();  // the handler takes the time it needs
            Response answer = Call(request);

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

            lowest.expires_after(Idle());
            co_await http::async_write(stream, res, asio::redirect_error(kUseAwaitable, ec));
            if (ec || !keepAlive) co_return;
        }
    }

    asio::awaitable<void> PlainSession(tcp::socket socket) {
        try {
            beast::error_code ec;
            const tcp::endpoint peer = socket.remote_endpoint(ec);
            beast::tcp_stream stream(std::move(socket));
            co_await Serve(stream, peer);
            stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        } catch (...) {
        }
    }

    asio::awaitable<void> TlsSession(tcp::socket socket) {
        try {
            beast::error_code ec;
            const tcp::endpoint peer = socket.remote_endpoint(ec);
            beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), *sslContext);
            beast::get_lowest_layer(stream).expires_after(Idle());
            co_await stream.async_handshake(ssl::stream_base::server, asio::redirect_error(kUseAwaitable, ec));
            if (ec) co_return;
            ++tlsHandshakes;
            if (SSL_session_reused(stream.native_handle())) ++tlsResumed;
            co_await Serve(stream, peer);
            beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(5));
            co_await stream.async_shutdown(asio::redirect_error(kUseAwaitable, ec));
        } catch (...) {
        }
    }

    asio::awaitable<void> Listen() {
        for (;;) {
            beast::error_code ec;
            auto socket = co_await acceptor->async_accept(asio::make_strand(*ioc),
                                                          asio::redirect_error(kUseAwaitable, ec));
            if (ec) {
                if (ec == asio::error::operation_aborted || !acceptor->is_open()) co_return;
                continue;
            }
            ++accepted;
            tcp::socket plain(std::move(socket));
            auto executor = plain.get_executor();
            if (Tls())
                asio::co_spawn(executor, TlsSession(std::move(plain)), asio::detached);
            else
                asio::co_spawn(executor, PlainSession(std::move(plain)), asio::detached);
        }
    }
};

HttpServer::HttpServer(Handler handler) : HttpServer(std::move(handler), Options{}) {}

HttpServer::HttpServer(Handler handler, Options options) : impl_(std::make_unique<Impl>()) {
    impl_->handler = std::move(handler);
    impl_->options = std::move(options);
    if (impl_->options.threads < 1) impl_->options.threads = 1;
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Start() {
    Impl& d = *impl_;
    std::lock_guard lock(d.lifecycle);
    if (d.ioc) return;

    auto ioc = std::make_unique<asio::io_context>(d.options.threads);
    std::unique_ptr<ssl::context> sslContext;
    if (d.Tls()) {
        sslContext = std::make_unique<ssl::context>(ssl::context::tls_server);
        try {
            sslContext->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                    ssl::context::no_sslv3 | ssl::context::single_dh_use);
            sslContext->use_certificate_chain_file(d.options.certFile);
            sslContext->use_private_key_file(d.options.keyFile, ssl::context::pem);
        } catch (const std::exception& e) {
            throw rtl::Exception("No se puede cargar el certificado del servidor HTTPS (" + d.options.certFile +
                                 ", " + d.options.keyFile + "): " + e.what());
        }
    }

    auto acceptor = std::make_unique<tcp::acceptor>(*ioc);
    beast::error_code ec;
    const auto address = asio::ip::make_address(d.options.address, ec);
    if (!ec) {
        const tcp::endpoint endpoint(address, d.options.port);
        acceptor->open(endpoint.protocol(), ec);
        if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor->bind(endpoint, ec);
        if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec)
        throw rtl::Exception("No se puede abrir el puerto " + std::to_string(d.options.port) + " en " +
                             d.options.address + ": " + ec.message());

    d.port = acceptor->local_endpoint().port();
    d.sslContext = std::move(sslContext);
    d.ioc = std::move(ioc);
    d.acceptor = std::move(acceptor);
    asio::co_spawn(*d.ioc, d.Listen(), asio::detached);
    for (int i = 0; i < d.options.threads; ++i) d.threads.emplace_back([ioc = d.ioc.get()] { ioc->run(); });
    d.running = true;
}

void HttpServer::Stop() {
    Impl& d = *impl_;
    std::lock_guard lock(d.lifecycle);
    if (!d.ioc) return;
    d.running = false;
    d.ioc->stop();
    for (auto& t : d.threads) t.join();
    d.threads.clear();
    d.acceptor.reset();
    d.ioc.reset();
    d.sslContext.reset();
}

bool HttpServer::Running() const { return impl_->running; }

bool HttpServer::Tls() const { return impl_->Tls(); }

std::uint16_t HttpServer::Port() const { return impl_->port; }

HttpServer::ConnectionCounts HttpServer::Connections() const {
    return {impl_->accepted.load(), impl_->tlsHandshakes.load(), impl_->tlsResumed.load()};
}

std::string HttpServer::BaseUrl() const {
    std::string host = impl_->options.address;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return std::string(Tls() ? "https" : "http") + "://" + host + ":" + std::to_string(Port());
}

}  // namespace net
