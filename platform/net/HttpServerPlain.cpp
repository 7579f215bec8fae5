// The plain-TCP session of HttpServer (see HttpServerSession.h).
#include "platform/net/HttpServerSession.h"
#include "platform/net/HttpServerStreamOver.h"

#include <boost/beast/core/tcp_stream.hpp>

#include <exception>

namespace net::detail {

// Serves one unencrypted connection: the peer's address is read before the socket moves into the
// stream, Serve then answers requests over it, and the sending side is closed last, a failure
// there being ignored.
boost::asio::awaitable<void> PlainSession(boost::asio::ip::tcp::socket socket, SessionShared& shared,
                                          OpenConnection counted) {
    // The locals live inside the try, so even after a throw the slot forgets the socket before the
    // stream is destroyed; `counted`, a parameter, outlives both and keeps the slot valid until
    // then.
    try {
        boost::beast::error_code ec;
        const boost::asio::ip::tcp::endpoint peer = socket.remote_endpoint(ec);
        boost::beast::tcp_stream stream(std::move(socket));
        const SlotSocket known(shared, counted.Slot(), stream.socket());
        HttpServerStreamOver<boost::beast::tcp_stream> over(stream);
        co_await Serve(over, peer, shared, counted.Slot());
        stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
    } catch (const std::exception& e) {
        SessionShared::Report(e.what());  // the connection ends; the server goes on
    } catch (...) {
        SessionShared::Report("excepción desconocida");
    }
}

}  // namespace net::detail
