#pragma once
// Stand-in of the dynamic-DNS update host: GET /nic/update?hostname=..&myip=..
// with Basic credentials, answered as the real service answers: "good <ip>"
// when the address changed, "nochg <ip>" when it had it already, "nohost"
// for a host name the account does not hold, and 401 "badauth" (with a
// Basic challenge) for missing or wrong credentials.
#include <map>
#include <mutex>
#include <string>

#include "tests/support/StandInServer.h"

namespace testsupport {

class DnsUpdateStandIn {
public:
    struct Options {
        std::string user = "cuenta@ejemplo.test";
        std::string password = "clave dns";
        std::map<std::string, std::string> hosts{{"tienda.ddns.test", "198.51.100.1"}};  // name -> address
    };

    DnsUpdateStandIn(StandInServer& server, Options options);
    // The address the service holds for a host name ("" when none).
    std::string Address(const std::string& host) const;

private:
    mutable std::mutex mutex_;
    Options options_;
};

}  // namespace testsupport
