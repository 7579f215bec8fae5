/*
 * Gives transfers a libcurl share handle for each certificate store, so connections and TLS
 * sessions are reused only among transfers with the same store. Separately, a Hold locks transfer_
 * for its lifetime and records which thread has it.
 */
#include "platform/net/ConnectionShare.h"

#include <curl/curl.h>

#include "platform/net/CaCertificates.h"
#include "platform/net/HttpClient.h"

namespace net {

ConnectionShare::ConnectionShare() {
    curl_global_init(CURL_GLOBAL_ALL);  // counted: harmless when done already
}

ConnectionShare::~ConnectionShare() {
    for (auto& [key, entry] : shares_) curl_share_cleanup(entry.second);
    curl_global_cleanup();
}

ConnectionShare::Hold::Hold(ConnectionShare& share) : share_(share) {
    share_.transfer_.lock();
    // Only the outermost hold records the thread; with two nested, the first release leaves
    // holder_ set.
    if (share_.holds_++ == 0) share_.holder_ = std::this_thread::get_id();
}

ConnectionShare::Hold::~Hold() {
    // Must come before the unlock, as transfer_ guards the count.
    if (--share_.holds_ == 0) share_.holder_ = std::thread::id();
    share_.transfer_.unlock();
}

bool ConnectionShare::TransferHeldHere() const { return holder_.load() == std::this_thread::get_id(); }

CURLSH* ConnectionShare::Handle(const std::shared_ptr<const CaCertificates>& store) {
    std::lock_guard lock(sharesMutex_);
    auto it = shares_.find(store.get());
    if (it != shares_.end()) return it->second.second;
    CURLSH* share = curl_share_init();
    if (!share) throw HttpError("No se puede crear el cliente HTTP", 0);
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data data, curl_lock_access, void* self) {
        // Locking and unlocking must pick the same slot for the same kind of data.
        static_cast<ConnectionShare*>(self)->locks_[static_cast<size_t>(data) % 8].lock();
    });
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data data, void* self) {
        static_cast<ConnectionShare*>(self)->locks_[static_cast<size_t>(data) % 8].unlock();
    });
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    // Keeping the store alive with its share stops its address, the key, from being reused by
    // another store.
    shares_.emplace(store.get(), std::make_pair(store, share));
    return share;
}

}  // namespace net
