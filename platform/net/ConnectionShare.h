#pragma once
// Kept-alive connections (and TLS sessions) shared by several clients: the
// data module's reading and writing clients of one shop then go over one
// connection for a whole pass instead of one each.
//
// libcurl cannot use one pooled connection from two threads at once, so the
// clients of a share send one at a time: a request waits while another
// client of the share is in the middle of its own. Connections are only
// reused under the trust store they were verified with: a client whose extra
// CA file differs from the one the share first served sends on its own
// connections.
#include <array>
#include <memory>
#include <mutex>
#include <string>

typedef void CURLSH;

namespace net {

class ConnectionShare {
public:
    ConnectionShare();
    ~ConnectionShare();
    ConnectionShare(const ConnectionShare&) = delete;
    ConnectionShare& operator=(const ConnectionShare&) = delete;

    // For HttpClient: the libcurl share and the lock held around a transfer.
    CURLSH* Handle() const { return share_; }
    std::mutex& TransferMutex() { return transfer_; }
    // Whether a client trusting the extra CA file `caFile` may use the
    // share's connections; the first caller fixes the file.
    bool Admits(const std::string& caFile);

private:
    CURLSH* share_ = nullptr;
    std::mutex transfer_;
    std::array<std::recursive_mutex, 8> locks_;
    std::mutex trustMutex_;
    bool trustFixed_ = false;
    std::string caFile_;
};

}  // namespace net
