#pragma once
// Extra trusted CA certificates (a PEM file named by a setting) for a
// libcurl transfer, added to the system's own rather than replacing them.
#include <memory>
#include <string>
#include <vector>

typedef void CURL;
typedef struct x509_st X509;

namespace net {

class CaCertificates {
public:
    CaCertificates();
    ~CaCertificates();
    CaCertificates(const CaCertificates&) = delete;
    CaCertificates& operator=(const CaCertificates&) = delete;

    // Reads every certificate of the PEM file; false when the file cannot
    // be read or holds none. An empty path clears the set and answers true.
    bool Load(const std::string& path);
    bool Empty() const { return certs_.empty(); }
    // Has the transfer add the certificates to the store of each new
    // connection. The object must outlive the transfer.
    void Install(CURL* curl) const;

private:
    struct Free {
        void operator()(X509* x) const;
    };
    std::vector<std::unique_ptr<X509, Free>> certs_;
};

}  // namespace net
