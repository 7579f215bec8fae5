#pragma once
// Inside HttpServer: the narrow stream interface over a real stream (a TCP
// stream with a timeout, or a TLS stream over one).
#include "platform/net/HttpServerStream.h"

#include <boost/asio/bind_executor.hpp>
#include <boost/beast/core/stream_traits.hpp>

namespace net::detail {

template <class Stream>
class HttpServerStreamOver final : public HttpServerStream {
public:
    explicit HttpServerStreamOver(Stream& stream) : stream_(stream) {}

    executor_type get_executor() override { return stream_.get_executor(); }
    void ExpiresAfter(std::chrono::steady_clock::duration timeout) override {
        boost::beast::get_lowest_layer(stream_).expires_after(timeout);
    }
    void ExpiresNever() override { boost::beast::get_lowest_layer(stream_).expires_never(); }
    void ShutdownSend() override {
        boost::system::error_code ec;
        boost::beast::get_lowest_layer(stream_).socket().shutdown(boost::asio::socket_base::shutdown_send, ec);
    }

protected:
    // The completion runs on the stream's executor, which is the session's
    // own (the erased handler's executor cannot be asked to never block).
    void ReadSome(boost::asio::mutable_buffer buffer, Completion done) override {
        stream_.async_read_some(
            buffer, boost::asio::bind_executor(stream_.get_executor(),
                                               [this, done = std::move(done)](boost::system::error_code ec,
                                                                              std::size_t n) mutable {
                                                   Read(n);
                                                   std::move(done)(ec, n);
                                               }));
    }
    void WriteSome(std::vector<boost::asio::const_buffer> buffers, Completion done) override {
        stream_.async_write_some(
            std::move(buffers), boost::asio::bind_executor(stream_.get_executor(),
                                                           [this, done = std::move(done)](boost::system::error_code ec,
                                                                                          std::size_t n) mutable {
                                                               Written(n);
                                                               std::move(done)(ec, n);
                                                           }));
    }

private:
    Stream& stream_;
};

}  // namespace net::detail
