#pragma once
// Kept-alive connections (and TLS sessions) shared by several clients: the
// data module's reading and writing clients of one shop then go over one
// connection for a whole pass instead of one each.
//
// libcurl cannot use one pooled connection from two threads at once, so the
// clients of a share send one at a time: a request waits while another
// client of the share is in the middle of its own. On the thread of that
// other request (one sent from inside its progress observer) it would wait
// for itself for ever: it fails at once instead (HttpError), and the
// waiting request goes on. Connections are only
// reused under the trust store they were verified with: clients that trust
// another store (another extra CA file, or the same file replaced) pool
// their connections apart.
#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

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
    // `store` (made on first use).
    CURLSH* Handle(const std::shared_ptr<const CaCertificates>& store);

    // For HttpClient: held around a transfer, and while a handle joins or
    // leaves the share. A thread that holds it already (a client made or
    // freed inside another's progress observer) takes it again at once; a
    // second transfer is refused there before (TransferHeldHere).
    class Hold {
    public:
        explicit Hold(ConnectionShare& share);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        ConnectionShare& share_;
    };
    // Whether this thread is in the middle of a transfer of the share.
    bool TransferHeldHere() const;

private:
    std::recursive_mutex transfer_;
    std::atomic<std::thread::id> holder_{};
    int holds_ = 0;  // by the holder only
    std::array<std::recursive_mutex, 8> locks_;
    std::mutex sharesMutex_;
    // Kept with their store, so that no other store takes its address.
    std::map<const CaCertificates*, std::pair<std::shared_ptr<const CaCertificates>, CURLSH*>> shares_;
};

}  // namespace net
