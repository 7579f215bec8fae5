#pragma once
// Helpers of the net tests: a server that records what it receives, and a
// throw-away certificate authority made at test time.
#include "platform/net/HttpServer.h"
#include "tests/support/TestPki.h"

#include <functional>
#include <mutex>
#include <string>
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

using TestPki = testsupport::TestPki;

}  // namespace nettest
