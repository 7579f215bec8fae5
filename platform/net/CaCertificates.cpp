#include "platform/net/CaCertificates.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>

#include <atomic>
#include <map>
#include <mutex>

namespace net {

namespace {

std::atomic<unsigned long> gConstruidos{0};

// Where libcurl looks for the system's CA certificates when it is left to
// itself: the bundle and directory it was built with.
struct SystemLocations {
    std::string file;
    std::string dir;
};

const SystemLocations& System() {
    static const SystemLocations locations = [] {
        SystemLocations l;
        if (CURL* curl = curl_easy_init()) {
            char* value = nullptr;
            if (curl_easy_getinfo(curl, CURLINFO_CAINFO, &value) == CURLE_OK && value) l.file = value;
            value = nullptr;
            if (curl_easy_getinfo(curl, CURLINFO_CAPATH, &value) == CURLE_OK && value) l.dir = value;
            curl_easy_cleanup(curl);
        }
        if (l.file.empty() && l.dir.empty()) {
            l.file = X509_get_default_cert_file();
            l.dir = X509_get_default_cert_dir();
        }
        return l;
    }();
    return locations;
}

// The identity of the extra file as it is now: a replaced file gets a new store.
struct Key {
    std::string path;
    long long size = -1;
    long long mtimeSec = 0;
    long long mtimeNsec = 0;
    auto operator<=>(const Key&) const = default;
};

}  // namespace

CaCertificates::~CaCertificates() {
    if (store_) X509_STORE_free(store_);
}

unsigned long CaCertificates::StoresBuilt() { return gConstruidos.load(); }

std::shared_ptr<const CaCertificates> CaCertificates::For(const std::string& path) {
    Key key{path};
    if (!path.empty()) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) return nullptr;
        key.size = st.st_size;
        key.mtimeSec = st.st_mtim.tv_sec;
        key.mtimeNsec = st.st_mtim.tv_nsec;
    }
    static std::mutex mutex;
    static std::map<std::string, std::pair<Key, std::shared_ptr<const CaCertificates>>> stores;
    std::lock_guard lock(mutex);
    auto it = stores.find(path);
    if (it != stores.end() && it->second.first == key) return it->second.second;

    std::shared_ptr<CaCertificates> built(new CaCertificates());
    built->store_ = X509_STORE_new();
    if (!built->store_) return nullptr;
    const SystemLocations& system = System();
    // A missing system bundle leaves only the extra file, as libcurl would.
    if (!system.file.empty()) X509_STORE_load_file(built->store_, system.file.c_str());
    if (!system.dir.empty()) X509_STORE_load_path(built->store_, system.dir.c_str());
    ERR_clear_error();
    if (!path.empty()) {
        int added = 0;
        if (BIO* bio = BIO_new_file(path.c_str(), "r")) {
            while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
                X509_STORE_add_cert(built->store_, cert);  // a duplicate of a system one is harmless
                X509_free(cert);
                ++added;
            }
            BIO_free(bio);
        }
        ERR_clear_error();
        if (added == 0) return nullptr;
    }
    // The verification flags libcurl sets on the stores it builds itself.
    X509_STORE_set_flags(built->store_, X509_V_FLAG_PARTIAL_CHAIN | X509_V_FLAG_TRUSTED_FIRST);
    ++gConstruidos;
    stores[path] = {key, built};
    return built;
}

void CaCertificates::Install(CURL* curl) const {
    // libcurl loads nothing itself: the connection takes the shared store.
    curl_easy_setopt(curl, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, +[](CURL*, void* sslctx, void* userdata) -> CURLcode {
        const auto* self = static_cast<const CaCertificates*>(userdata);
        SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslctx), self->store_);
        return CURLE_OK;
    });
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
}

}  // namespace net
