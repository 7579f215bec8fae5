#pragma once
// The trust store of the TLS connections: the system's CA bundle plus, when
// a setting names one, an extra PEM file of CA certificates (a shop with a
// certificate of its own). Decoding the system bundle costs far more than a
// handshake, so each store is built once per process and shared by every
// connection of every client: it is rebuilt only when the extra file is
// replaced (another size or modification time).
#include <memory>
#include <string>

typedef void CURL;
typedef struct x509_store_st X509_STORE;

namespace net {

class CaCertificates {
public:
    ~CaCertificates();
    CaCertificates(const CaCertificates&) = delete;
    CaCertificates& operator=(const CaCertificates&) = delete;

    // The store for the extra file `path` ("" for the system's alone), built
    // the first time and kept for the process. Null when the extra file
    // cannot be read or holds no certificate.
    static std::shared_ptr<const CaCertificates> For(const std::string& path);

    // Has the transfer verify its new connections against this store
    // instead of loading the CA files itself. The object must outlive the
    // transfer.
    void Install(CURL* curl) const;

    // How many stores this process has built (each one decodes the system
    // bundle once).
    static unsigned long StoresBuilt();

private:
    CaCertificates() = default;
    X509_STORE* store_ = nullptr;
};

}  // namespace net
