// The TLS session of HttpServer (see HttpServerSession.h).
#include "platform/net/HttpServerSession.h"
#include "platform/net/HttpServerStreamOver.h"

#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
#include <chrono>
#include <exception>

namespace net::detail {

namespace {

int SlotIndex() {
    static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
    return index;
}

void HandshakeStep(const SSL* ssl, int where, int) {
    if (!(where & SSL_CB_ACCEPT_LOOP) || SSL_get_state(ssl) != TLS_ST_SW_SRVR_HELLO) return;
    if (auto* slot = static_cast<ConnectionSlot*>(SSL_get_ex_data(ssl, SlotIndex()))) slot->helloWhole = true;
}

}  // namespace

void WatchTlsHandshakes(SSL_CTX* context) {
    SlotIndex();
    SSL_CTX_set_info_callback(context, HandshakeStep);
}

void WatchTlsHandshake(SSL* ssl, ConnectionSlot* slot) { SSL_set_ex_data(ssl, SlotIndex(), slot); }

boost::asio::awaitable<void> TlsSession(boost::asio::ip::tcp::socket socket, boost::asio::ssl::context& context,
                                        SessionShared& shared, OpenConnection counted) {
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    try {
        beast::error_code ec;
        const asio::ip::tcp::endpoint peer = socket.remote_endpoint(ec);
        beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), context);
        WatchTlsHandshake(stream.native_handle(), counted.Slot());
        const SlotSocket known(shared, counted.Slot(), beast::get_lowest_layer(stream).socket());
        // The handshake and the first request head have the head's time
        // from the connection's opening.
        if (counted.Slot()) shared.HeadBegins(*counted.Slot());
        beast::get_lowest_layer(stream).expires_after(std::min<std::chrono::steady_clock::duration>(
            shared.Idle(), shared.HeadTime()));
        co_await stream.async_handshake(asio::ssl::stream_base::server,
                                        asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
        ++shared.tlsHandshakes;
        // A handshake done is the client's doing: the connection has not
        // been silent (its request head's bytes are noted as they come),
        // and its time without progress starts again.
        if (counted.Slot()) {
            counted.Slot()->activity.Note(0);
            shared.Handshaken(*counted.Slot());
        }
        if (SSL_session_reused(stream.native_handle())) ++shared.tlsResumed;
        HttpServerStreamOver<beast::ssl_stream<beast::tcp_stream>> over(stream);
        co_await Serve(over, peer, shared, counted.Slot());
        beast::get_lowest_layer(stream).expires_after(std::chrono::seconds(5));
        co_await stream.async_shutdown(asio::redirect_error(asio::use_awaitable, ec));
    } catch (const std::exception& e) {
        SessionShared::Report(e.what());  // the connection ends; the server goes on
    } catch (...) {
        SessionShared::Report("excepción desconocida");
    }
}

}  // namespace net::detail
