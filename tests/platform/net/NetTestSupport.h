#pragma once
// Helpers of the net tests: a server that records what it receives, and a
// throw-away certificate authority made at test time.
#include "platform/net/HttpServer.h"
#include "tests/support/TestPki.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

using Request = net::HttpServer::Request;
using Response = net::HttpServer::Response;

inline Response Reply(int status, std::string body = {}, net::Headers headers = {}) {
    Response r;
    r.status = status;
    r.body = std::move(body);
    r.headers = std::move(headers);
    return r;
}

// An answer that sends every request to `location`.
inline std::function<Response(const Request&)> RedirectTo(std::string location, int status) {
    return [location = std::move(location), status](const Request&) {
        net::Headers h;
        h.Add("Location", location);
        return Reply(status, "", h);
    };
}

// An HTTP(S) server on 127.0.0.1 and a free port that keeps every request
// it receives and answers through `reply` (200 "ok" when none is given).
class RecordingServer {
public:
    explicit RecordingServer(std::function<Response(const Request&)> reply = {},
                             net::HttpServer::Options options = {})
        : reply_(std::move(reply)),
          server_([this](const Request& r) { return Handle(r); }, std::move(options)) {
        server_.Start();
    }

    std::string Url(const std::string& pathAndQuery = "") const { return server_.BaseUrl() + pathAndQuery; }
    net::HttpServer& Server() { return server_; }

    std::vector<Request> Requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t Count() const {
        std::lock_guard lock(mutex_);
        return requests_.size();
    }

private:
    Response Handle(const Request& r) {
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(r);
        }
        return reply_ ? reply_(r) : Reply(200, "ok");
    }

    std::function<Response(const Request&)> reply_;
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    net::HttpServer server_;  // last: stopped before the rest goes away
};

// A bare TCP server on 127.0.0.1 for answers no well-behaved HTTP server
// gives (an endless body): each connection is handed to `serve` with its
// socket, one at a time, and closed after it. `serve` should end when
// Stopping() turns true or a write fails.
class RawServer {
public:
    explicit RawServer(std::function<void(int socket, const RawServer&)> serve) : serve_(std::move(serve)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&a), len) != 0 ||
            ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            throw std::runtime_error("raw test server");
        port_ = ntohs(a.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                const int s = ::accept(listener_, nullptr, nullptr);
                if (s < 0) return;  // the listener was shut down
                serve_(s, *this);
                ::close(s);
            }
        });
    }
    ~RawServer() {
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    std::string Url(const std::string& pathAndQuery = "") const {
        return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
    }
    bool Stopping() const { return stopping_; }

    // Reads the request head (up to the blank line) from the socket.
    static std::string ReadHead(int s) {
        std::string head;
        char c;
        while (head.find("\r\n\r\n") == std::string::npos && ::recv(s, &c, 1, 0) == 1) head += c;
        return head;
    }
    static bool Write(int s, const std::string& data) {
        return ::send(s, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
    }

private:
    std::function<void(int, const RawServer&)> serve_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

using TestPki = testsupport::TestPki;

}  // namespace nettest
