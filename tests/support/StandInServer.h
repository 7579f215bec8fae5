#pragma once
// The HTTP(S) server under the stand-in shops: it records every request it
// receives, hands each to the shop mounted on the longest matching path
// prefix, and can be told to fail: answer with a status and body of the
// test's choosing, wait before answering, cut the normal answer's body in
// half (a malformed document) or put stray text before it; and it can
// answer every request after a set latency. Text answers of
// 1 KB or more go gzip-compressed to a client that accepts it, as the web
// servers in front of real shops send them.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/HttpServer.h"

namespace testsupport {

using StandInRequest = net::HttpServer::Request;
using StandInResponse = net::HttpServer::Response;

// What the server does instead of (or besides) its normal answer, for the
// requests it matches.
struct Fault {
    std::string method;      // "" any method
    std::string pathPrefix;  // "" any path; compared with the decoded path
    int status = 0;          // not 0: answer with status, body, contentType and headers
    std::string body;
    std::string contentType;
    net::Headers headers;
    std::chrono::milliseconds delay{0};  // wait before answering
    bool malformed = false;  // the normal answer with its body cut in half
    std::string bodyPrefix;  // put before the normal answer's body (stray output of a site)
    // Not 0: the request is handled as usual (a creation is stored) and
    // answered with this status instead of its own, as a front server that
    // rewrites the shop's 201 into 200 does.
    int answeredAs = 0;
    int times = 1;           // requests it applies to; -1 for every one
    // Not empty: only requests whose query parameter queryName has the
    // value queryValue (one page of a list: "page", "3").
    std::string queryName;
    std::string queryValue;
};

class StandInServer {
public:
    using Handler = std::function<StandInResponse(const StandInRequest&)>;

    explicit StandInServer(net::HttpServer::Options options = {});
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // Requests whose path starts with the prefix (at a "/" boundary) go to
    // the handler; the longest prefix wins; others get 404.
    void Mount(std::string prefix, Handler handler);
    void Start();
    void Stop();
    bool Running() const;
    // "http://127.0.0.1:<port>" or "https://..."
    std::string BaseUrl() const;
    // Whether it serves HTTPS.
    bool Tls() const;
    std::uint16_t Port() const;

    std::vector<StandInRequest> Requests() const;
    std::size_t RequestCount() const;
    StandInRequest LastRequest() const;  // throws when none
    void ClearRequests();
    // The requests recorded so far, removed from the record in the same
    // step: one that arrives meanwhile is in this answer or the next.
    std::vector<StandInRequest> TakeRequests();

    void AddFault(Fault fault);
    void ClearFaults();

    // Time added before every answer, as a distant shop's round trip (0 by
    // default).
    void SetLatency(std::chrono::milliseconds latency);
    // Connections the server has taken (TCP accepts, TLS handshakes).
    net::HttpServer::ConnectionCounts Connections() const;

private:
    StandInResponse Handle(const StandInRequest& request);
    static void CompressIfAsked(const StandInRequest& request, StandInResponse& response);

    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, Handler>> mounts_;
    std::vector<StandInRequest> requests_;
    std::vector<Fault> faults_;
    std::chrono::milliseconds latency_{0};
    std::unique_ptr<net::HttpServer> server_;  // stopped first when the object goes
};

// Basic credentials of a request: user and password, or nothing.
bool BasicCredentials(const StandInRequest& request, std::string& user, std::string& password);

}  // namespace testsupport
