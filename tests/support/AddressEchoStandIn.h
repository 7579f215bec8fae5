#pragma once
// Stand-in of the public-address service: its REST method answers the
// caller's public address the way the real server's framework wraps a
// result, {"result":["203.0.113.7"]}. The address it answers is set by the
// test (every caller is 127.0.0.1 here).
#include <mutex>
#include <string>

#include "tests/support/StandInServer.h"

namespace testsupport {

class AddressEchoStandIn {
public:
    static constexpr const char* kPath = "/datasnap/rest/TZEMA/GetMyIP";

    // Mounts itself on the server (faults and the record of requests are the
    // server's).
    explicit AddressEchoStandIn(StandInServer& server, std::string address = "203.0.113.7");
    void SetAddress(std::string address);

private:
    mutable std::mutex mutex_;
    std::string address_;
};

}  // namespace testsupport
