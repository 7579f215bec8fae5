/*
 * Answers dynamic-DNS updates from a map of host names that lives in the options. Credentials are
 * checked first, then the host is looked up and its address compared and replaced, all under one
 * lock, so Address() never sees a half-made update.
 */
#include "tests/support/DnsUpdateStandIn.h"

namespace testsupport {

DnsUpdateStandIn::DnsUpdateStandIn(StandInServer& server, Options options) : options_(std::move(options)) {
    server.Mount("/nic/update", [this](const StandInRequest& r) {
        StandInResponse resp;
        resp.contentType = "text/plain";
        std::string user, password;
        std::lock_guard lock(mutex_);
        if (!BasicCredentials(r, user, password) || user != options_.user || password != options_.password) {
            resp.status = 401;
            resp.headers.Add("WWW-Authenticate", "Basic realm=\"No-IP\"");
            resp.body = "badauth";
            return resp;
        }
        const std::string host = r.QueryValue("hostname");
        // An empty "myip" asks for the address the request came from.
        const std::string ip = r.HasQuery("myip") && !r.QueryValue("myip").empty() ? r.QueryValue("myip") : r.peerAddress;
        auto it = options_.hosts.find(host);
        if (it == options_.hosts.end()) {
            resp.body = "nohost";
        } else if (it->second == ip) {
            resp.body = "nochg " + ip;
        } else {
            it->second = ip;
            resp.body = "good " + ip;
        }
        return resp;
    });
}

std::string DnsUpdateStandIn::Address(const std::string& host) const {
    std::lock_guard lock(mutex_);
    auto it = options_.hosts.find(host);
    return it == options_.hosts.end() ? "" : it->second;
}

}  // namespace testsupport
