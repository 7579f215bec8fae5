#pragma once
// A raw client connection of the server tests, plain or TLS, from a chosen
// loopback address: it sends bytes exactly as given (hostile ones too) and
// reads what the server answers until it closes.
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>

#include <poll.h>

#include <chrono>
#include <memory>
#include <string>

namespace nettest {

class RawPeer {
public:
    // receiveBuffer > 0: the socket's receive buffer, set before it
    // connects, so that the window it offers stays that small (a client
    // that reads nothing then blocks the server's writes soon).
    RawPeer(std::uint16_t port, bool tls, const std::string& from = "127.0.0.1", int receiveBuffer = 0)
        : socket_(io_), tlsContext_(boost::asio::ssl::context::tls_client) {
        namespace asio = boost::asio;
        socket_.open(asio::ip::tcp::v4());
        if (receiveBuffer > 0) socket_.set_option(asio::socket_base::receive_buffer_size(receiveBuffer));
        socket_.bind({asio::ip::make_address(from), 0});
        socket_.connect({asio::ip::make_address("127.0.0.1"), port});
        if (tls) {
            // The test's own server: what is tested is its HTTP, not its
            // certificate.
            tlsContext_.set_verify_mode(asio::ssl::verify_none);
            // TLS 1.2: nothing comes from the server after the handshake but
            // its answers (TLS 1.3 sends session tickets then, which would
            // look like an answer to Readable).
            SSL_CTX_set_max_proto_version(tlsContext_.native_handle(), TLS1_2_VERSION);
            tls_ = std::make_unique<asio::ssl::stream<asio::ip::tcp::socket&>>(socket_, tlsContext_);
            tls_->handshake(asio::ssl::stream_base::client);
        }
    }

    // False once the server no longer takes what is sent (it closed).
    bool Send(const std::string& bytes) {
        boost::system::error_code ec;
        if (tls_)
            boost::asio::write(*tls_, boost::asio::buffer(bytes), ec);
        else
            boost::asio::write(socket_, boost::asio::buffer(bytes), ec);
        return !ec;
    }
    // Ends the sending side: the server reads the end of the stream.
    void EndSending() {
        boost::system::error_code ec;
        if (tls_) {
            tls_->shutdown(ec);  // may wait for the server's own close: harmless
            return;
        }
        socket_.shutdown(boost::asio::socket_base::shutdown_send, ec);
    }
    // True when the server has sent something (or closed) within `wait`.
    bool Readable(std::chrono::milliseconds wait) {
        if (tls_ && SSL_has_pending(tls_->native_handle()) == 1) return true;
        pollfd p{socket_.native_handle(), POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(wait.count())) == 1;
    }
    // What the server sends until it closes; a read that waits longer than
    // `wait` for its next byte ends it too, with `closed` false.
    std::string ReadAll(bool* closed = nullptr, std::chrono::milliseconds wait = std::chrono::seconds(30)) {
        std::string answer;
        char chunk[16384];
        for (;;) {
            if (!Readable(wait)) {
                if (closed) *closed = false;
                return answer;
            }
            boost::system::error_code ec;
            const std::size_t n = tls_ ? tls_->read_some(boost::asio::buffer(chunk), ec)
                                       : socket_.read_some(boost::asio::buffer(chunk), ec);
            answer.append(chunk, n);
            if (ec) {
                if (closed) *closed = true;
                return answer;
            }
        }
    }

private:
    boost::asio::io_context io_;
    boost::asio::ip::tcp::socket socket_;
    boost::asio::ssl::context tlsContext_;
    std::unique_ptr<boost::asio::ssl::stream<boost::asio::ip::tcp::socket&>> tls_;
};

}  // namespace nettest
