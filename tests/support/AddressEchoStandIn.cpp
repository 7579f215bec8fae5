#include "tests/support/AddressEchoStandIn.h"

#include <nlohmann/json.hpp>

namespace testsupport {

AddressEchoStandIn::AddressEchoStandIn(StandInServer& server, std::string address) : address_(std::move(address)) {
    server.Mount(kPath, [this](const StandInRequest& r) {
        StandInResponse resp;
        if (r.method != "GET") {
            resp.status = 405;
            return resp;
        }
        std::lock_guard lock(mutex_);
        resp.body = nlohmann::json{{"result", nlohmann::json::array({address_})}}.dump();
        resp.contentType = "application/json";
        return resp;
    });
}

void AddressEchoStandIn::SetAddress(std::string address) {
    std::lock_guard lock(mutex_);
    address_ = std::move(address);
}

}  // namespace testsupport
