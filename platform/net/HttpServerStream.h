#pragma once
// Inside HttpServer: a connection's byte stream behind a narrow interface.
// The HTTP request loop reads and writes through it, so that it is compiled
// once for plain and TLS connections alike; only the few lines that read and
// write the real stream are compiled per kind of connection.
#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/system/error_code.hpp>

#include <chrono>
#include <cstddef>
#include <utility>
#include <vector>

namespace net::detail {

class HttpServerStream {
public:
    using executor_type = boost::asio::any_io_executor;
    using Completion = boost::asio::any_completion_handler<void(boost::system::error_code, std::size_t)>;

    virtual ~HttpServerStream() = default;

    virtual executor_type get_executor() = 0;
    // The time left to the reads and writes that follow, as a TCP stream
    // with a timeout keeps it; ExpiresNever lifts it.
    virtual void ExpiresAfter(std::chrono::seconds timeout) = 0;
    virtual void ExpiresNever() = 0;
    // Closes the sending side of the connection (the peer reads its end);
    // reads go on.
    virtual void ShutdownSend() = 0;

    // An asynchronous read stream and write stream as the HTTP code wants
    // them. A read fills the first non-empty buffer of the sequence, which
    // a read is allowed to do; a write hands every buffer on, so that a
    // header and its body still leave in one call.
    template <class MutableBufferSequence, class Token>
    auto async_read_some(const MutableBufferSequence& buffers, Token&& token) {
        boost::asio::mutable_buffer first;
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
             ++it) {
            first = boost::asio::mutable_buffer(*it);
            if (first.size() != 0) break;
        }
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, boost::asio::mutable_buffer b) { ReadSome(b, Completion(std::move(handler))); },
            token, first);
    }

    template <class ConstBufferSequence, class Token>
    auto async_write_some(const ConstBufferSequence& buffers, Token&& token) {
        std::vector<boost::asio::const_buffer> list;
        for (auto it = boost::asio::buffer_sequence_begin(buffers); it != boost::asio::buffer_sequence_end(buffers);
             ++it)
            list.emplace_back(*it);
        return boost::asio::async_initiate<Token, void(boost::system::error_code, std::size_t)>(
            [this](auto handler, std::vector<boost::asio::const_buffer> b) {
                WriteSome(std::move(b), Completion(std::move(handler)));
            },
            token, std::move(list));
    }

protected:
    virtual void ReadSome(boost::asio::mutable_buffer buffer, Completion done) = 0;
    virtual void WriteSome(std::vector<boost::asio::const_buffer> buffers, Completion done) = 0;
};

}  // namespace net::detail
