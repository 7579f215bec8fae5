#include "platform/net/CaCertificates.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace net {

void CaCertificates::Free::operator()(X509* x) const { X509_free(x); }

CaCertificates::CaCertificates() = default;
CaCertificates::~CaCertificates() = default;

bool CaCertificates::Load(const std::string& path) {
    certs_.clear();
    if (path.empty()) return true;
    if (BIO* bio = BIO_new_file(path.c_str(), "r")) {
        while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) certs_.emplace_back(cert);
        BIO_free(bio);
    }
    ERR_clear_error();
    return !certs_.empty();
}

void CaCertificates::Install(CURL* curl) const {
    if (certs_.empty()) return;
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, +[](CURL*, void* sslctx, void* userdata) -> CURLcode {
        const auto* self = static_cast<const CaCertificates*>(userdata);
        X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslctx));
        for (const auto& cert : self->certs_) X509_STORE_add_cert(store, cert.get());  // a duplicate is harmless
        return CURLE_OK;
    });
    curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
    // Each connection builds its own store, so the extra certificates never
    // land in one that libcurl keeps for later transfers.
    curl_easy_setopt(curl, CURLOPT_CA_CACHE_TIMEOUT, 0L);
}

}  // namespace net
