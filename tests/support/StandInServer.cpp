/*
 * Answers HTTP requests that a net::HttpServer passes to Handle, which records each one, picks at
 * most one fault and one mounted handler, and builds the response. The mounts, the record, the
 * faults and the latency are shared between the test and the serving threads under mutex_. Handle
 * makes its choices under that lock, then waits, runs the handler and compresses without it. Mount
 * keeps the handlers ordered so that Handle can take the first match.
 */
#include "tests/support/StandInServer.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <thread>

#include "platform/rtl/Encoding.h"
#include "tests/support/Compression.h"

namespace testsupport {

// The callback captures this, which stays valid because the object can't be copied or moved.
// server_ is the last member, so everything Handle uses already exists when it is built.
StandInServer::StandInServer(net::HttpServer::Options options)
    : server_(std::make_unique<net::HttpServer>([this](const StandInRequest& r) { return Handle(r); },
                                                std::move(options))) {}

StandInServer::~StandInServer() {
    server_->Stop();
}

void StandInServer::Mount(std::string prefix, Handler handler) {
    std::lock_guard lock(mutex_);
    mounts_.emplace_back(std::move(prefix), std::move(handler));
    // Longest prefix first, so the first match in Handle is the most specific: "/a/b" is tried
    // before "/a". The stable sort keeps mounting order among equal lengths, so of two identical
    // prefixes the earlier one wins.
    std::stable_sort(mounts_.begin(), mounts_.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

void StandInServer::Start() { server_->Start(); }
void StandInServer::Stop() { server_->Stop(); }
bool StandInServer::Running() const { return server_->Running(); }
std::string StandInServer::BaseUrl() const { return server_->BaseUrl(); }
bool StandInServer::Tls() const { return server_->Tls(); }
std::uint16_t StandInServer::Port() const { return server_->Port(); }

std::vector<StandInRequest> StandInServer::Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::size_t StandInServer::RequestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

StandInRequest StandInServer::LastRequest() const {
    std::lock_guard lock(mutex_);
    if (requests_.empty()) throw std::logic_error("the stand-in received no request");
    return requests_.back();
}

std::vector<StandInRequest> StandInServer::TakeRequests() {
    std::vector<StandInRequest> taken;
    std::lock_guard lock(mutex_);
    taken.swap(requests_);
    return taken;
}

void StandInServer::ClearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void StandInServer::AddFault(Fault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

void StandInServer::ClearFaults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

void StandInServer::SetLatency(std::chrono::milliseconds latency) {
    std::lock_guard lock(mutex_);
    latency_ = latency;
}

net::HttpServer::ConnectionCounts StandInServer::Connections() const { return server_->Connections(); }

StandInResponse StandInServer::Handle(const StandInRequest& request) {
    std::optional<Fault> fault;
    Handler handler;
    std::chrono::milliseconds latency{0};
    {
        // The fault and the handler are copied out so that the lock can end before the waits and
        // the handler call. Otherwise one delayed request would block the others, and a handler
        // calling Requests() would deadlock.
        std::lock_guard lock(mutex_);
        latency = latency_;
        // Recorded before anything is decided, so requests answered by a fault or with 404 appear
        // too, even while their answer is still delayed.
        requests_.push_back(request);
        for (auto it = faults_.begin(); it != faults_.end(); ++it) {
            if (it->times == 0) continue;
            if (!it->method.empty() && it->method != request.method) continue;
            if (!request.path.starts_with(it->pathPrefix)) continue;
            if (!it->queryName.empty() && request.QueryValue(it->queryName) != it->queryValue) continue;
            // Copied before the count goes down, as erase destroys the entry and invalidates the
            // iterator; the break must follow at once. With times 2 it serves two requests and is
            // then removed, while -1 is never counted down.
            fault = *it;
            if (it->times > 0 && --it->times == 0) faults_.erase(it);
            break;
        }
        for (const auto& [prefix, h] : mounts_) {
            if (!request.path.starts_with(prefix)) continue;
            // "/shop" takes "/shop" and "/shop/x" but not "/shopping". The size test comes first,
            // so the index stays inside the path.
            if (request.path.size() == prefix.size() || prefix.ends_with("/") || request.path[prefix.size()] == '/') {
                handler = h;
                break;
            }
        }
    }
    if (latency.count() > 0) std::this_thread::sleep_for(latency);
    // Added to the general latency: 50 ms and a delay of 200 ms make 250 ms.
    if (fault && fault->delay.count() > 0) std::this_thread::sleep_for(fault->delay);
    // The handler is skipped altogether, so the shop does not act on the request. This answer is
    // also never compressed.
    if (fault && fault->status != 0) {
        StandInResponse r;
        r.status = fault->status;
        r.body = fault->body;
        r.contentType = fault->contentType;
        r.headers = fault->headers;
        return r;
    }
    StandInResponse r;
    if (handler) {
        r = handler(request);
    } else {
        r.status = 404;
        r.contentType = "text/html; charset=UTF-8";
        r.body = "<html><body><h1>Not Found</h1></body></html>";
    }
    if (fault && fault->answeredAs != 0) r.status = fault->answeredAs;
    // Cut before the prefix is added and before compression: 100 bytes with a 10-byte prefix
    // become 60, and the gzip stream itself stays intact.
    if (fault && fault->malformed) r.body.resize(r.body.size() / 2);
    if (fault && !fault->bodyPrefix.empty()) r.body = fault->bodyPrefix + r.body;
    CompressIfAsked(request, r);
    return r;
}

// A text answer of some size goes gzip-compressed to a client that asks
// for it, as the web servers in front of the shops send it.
void StandInServer::CompressIfAsked(const StandInRequest& request, StandInResponse& r) {
    constexpr std::size_t kMinimum = 1024;
    // A body of exactly 1024 bytes is compressed. One that already carries a Content-Encoding is
    // left alone, as it would otherwise be encoded twice.
    if (r.body.size() < kMinimum || r.headers.Has("Content-Encoding")) return;
    const std::string type = r.headers.Has("Content-Type") ? r.headers.Get("Content-Type") : r.contentType;
    if (!type.starts_with("text/") && !type.starts_with("application/json") && !type.starts_with("application/xml"))
        return;
    bool gzip = false;
    for (const auto& value : request.headers.GetAll("Accept-Encoding"))
        gzip = gzip || value.find("gzip") != std::string::npos;
    if (!gzip) return;
    r.body = Compress(r.body, Encoding::Gzip);
    r.headers.Set("Content-Encoding", "gzip");
    r.headers.Add("Vary", "Accept-Encoding");
}

// Writes user and password only on success. The split is at the first colon, so "ann:b:c" gives
// "ann" and "b:c".
bool BasicCredentials(const StandInRequest& request, std::string& user, std::string& password) {
    const std::string header = request.headers.Get("Authorization");
    if (header.size() < 6 || !net::EqualsNoCase(header.substr(0, 6), "Basic ")) return false;
    const auto decoded = rtl::TryBase64Decode(header.substr(6));
    if (!decoded) return false;
    const auto colon = decoded->find(':');
    if (colon == std::string::npos) return false;
    user = decoded->substr(0, colon);
    password = decoded->substr(colon + 1);
    return true;
}

}  // namespace testsupport
