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

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace net::detail {

// What a connection has received: how many bytes, and when the last of them
// arrived; and when its answers last moved. Written by the connection's
// reads and writes, read by the listener when it must make room.
struct ReadActivity {
    using Clock = std::chrono::steady_clock;
    std::atomic<std::uint64_t> bytes{0};
    std::atomic<Clock::rep> last{Clock::now().time_since_epoch().count()};

    // When an answer's bytes last went out (handed to the system).
    std::atomic<Clock::rep> wrote{Clock::now().time_since_epoch().count()};

    void Note(std::size_t n) {
        bytes += n;
        last = Clock::now().time_since_epoch().count();
    }
    void NoteWritten() { wrote = Clock::now().time_since_epoch().count(); }
    Clock::time_point Last() const { return Clock::time_point(Clock::duration(last.load())); }
    Clock::time_point LastWritten() const { return Clock::time_point(Clock::duration(wrote.load())); }
};

class HttpServerStream {
public:
    using executor_type = boost::asio::any_io_executor;
    using Completion = boost::asio::any_completion_handler<void(boost::system::error_code, std::size_t)>;

    virtual ~HttpServerStream() = default;

    virtual executor_type get_executor() = 0;
    // The time left to the reads and writes that follow, as a TCP stream
    // with a timeout keeps it; ExpiresNever lifts it.
    virtual void ExpiresAfter(std::chrono::steady_clock::duration timeout) = 0;
    virtual void ExpiresNever() = 0;
    // Closes the sending side of the connection (the peer reads its end);
    // reads go on.
    virtual void ShutdownSend() = 0;
    // The reads that follow note what they bring in `activity` (null: none).
    void Observe(ReadActivity* activity) { activity_ = activity; }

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
    // A read that completes calls this with what it brought.
    void Read(std::size_t n) {
        if (n > 0 && activity_) activity_->Note(n);
    }
    // A write that completes calls this with what it took.
    void Written(std::size_t n) {
        if (n > 0 && activity_) activity_->NoteWritten();
    }
    virtual void ReadSome(boost::asio::mutable_buffer buffer, Completion done) = 0;
    virtual void WriteSome(std::vector<boost::asio::const_buffer> buffers, Completion done) = 0;

private:
    ReadActivity* activity_ = nullptr;
};

}  // namespace net::detail
