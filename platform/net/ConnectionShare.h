#pragma once
// Kept-alive connections (and TLS sessions) shared by several clients: the
// data module's reading and writing clients of one shop then go over one
// connection for a whole pass instead of one each.
//
// libcurl cannot use one pooled connection from two threads at once, so the
// clients of a share send one at a time: a request waits while another
// client of the share is in the middle of its own. Connections are only
// reused under the trust store they were verified with: clients that trust
// another store (another extra CA file, or the same file replaced) pool
// their connections apart.
#include <array>
#include <map>
#include <memory>
#include <mutex>

typedef void CURLSH;

namespace net {

class CaCertificates;

class ConnectionShare {
public:
    ConnectionShare();
    ~ConnectionShare();
    ConnectionShare(const ConnectionShare&) = delete;
    ConnectionShare& operator=(const ConnectionShare&) = delete;

    // For HttpClient: the libcurl share of the connections verified under
    // `store` (made on first use), and the lock held around a transfer.
    CURLSH* Handle(const std::shared_ptr<const CaCertificates>& store);
    std::mutex& TransferMutex() { return transfer_; }

private:
    std::mutex transfer_;
    std::array<std::recursive_mutex, 8> locks_;
    std::mutex sharesMutex_;
    // Kept with their store, so that no other store takes its address.
    std::map<const CaCertificates*, std::pair<std::shared_ptr<const CaCertificates>, CURLSH*>> shares_;
};

}  // namespace net
