#include "platform/net/ConnectionShare.h"

#include <curl/curl.h>

#include "platform/net/HttpClient.h"

namespace net {

ConnectionShare::ConnectionShare() {
    curl_global_init(CURL_GLOBAL_ALL);  // counted: harmless when done already
    share_ = curl_share_init();
    if (!share_) throw HttpError("No se puede crear el cliente HTTP", 0);
    curl_share_setopt(share_, CURLSHOPT_LOCKFUNC,
                      +[](CURL*, curl_lock_data data, curl_lock_access, void* self) {
                          static_cast<ConnectionShare*>(self)->locks_[static_cast<size_t>(data) % 8].lock();
                      });
    curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data data, void* self) {
        static_cast<ConnectionShare*>(self)->locks_[static_cast<size_t>(data) % 8].unlock();
    });
    curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

ConnectionShare::~ConnectionShare() {
    if (share_) curl_share_cleanup(share_);
    curl_global_cleanup();
}

bool ConnectionShare::Admits(const std::string& caFile) {
    std::lock_guard lock(trustMutex_);
    if (!trustFixed_) {
        trustFixed_ = true;
        caFile_ = caFile;
    }
    return caFile_ == caFile;
}

}  // namespace net
