#include "tests/support/TestPki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

KeyPtr NewKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "key");
    return key;
}

// The value is in OpenSSL's configuration syntax, and ctx supplies the certificates that "hash"
// and "keyid" are computed from. X509_add_ext stores a copy, so the extension is freed here.
void AddExtension(X509* cert, X509V3_CTX* ctx, int nid, const char* value) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, ctx, nid, value);
    Check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `commonName`, signed by `issuerKey` as
// `issuer` (itself when null).
CertPtr NewCert(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey,
                const char* subjectAltName) {
    CertPtr cert(X509_new());
    X509* c = cert.get();
    // The field counts from zero, so 2 means version 3, the one that allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    // Valid from an hour ago, so a clock slightly behind still accepts it, until 30 days from now.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 30L * 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("ShopBridge tests"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                               -1, 0);
    // Must follow the name entries: a self-signed certificate copies its own finished subject as
    // issuer.
    X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name);

    X509V3_CTX ctx;
    X509V3_set_ctx(&ctx, issuer ? issuer : c, c, nullptr, nullptr, 0);
    AddExtension(c, &ctx, NID_subject_key_identifier, "hash");
    if (issuer) {
        // Copied from the issuer's subject key identifier, which is why the authority gets one
        // too.
        AddExtension(c, &ctx, NID_authority_key_identifier, "keyid:always");
        AddExtension(c, &ctx, NID_basic_constraints, "critical,CA:FALSE");
        AddExtension(c, &ctx, NID_key_usage, "critical,digitalSignature");
        AddExtension(c, &ctx, NID_ext_key_usage, "serverAuth");
        // Clients check the host against this list, so an address needs its own "IP:" entry.
        AddExtension(c, &ctx, NID_subject_alt_name, subjectAltName);
    } else {
        AddExtension(c, &ctx, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(c, &ctx, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Comes last because the signature covers everything set above. Without an issuer key the
    // certificate signs itself.
    Check(X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "sign");
    return cert;
}

void WriteCert(const std::string& path, X509* cert) {
    FILE* f = std::fopen(path.c_str(), "w");
    Check(f != nullptr, "write");
    PEM_write_X509(f, cert);
    std::fclose(f);
}

void WriteKey(const std::string& path, EVP_PKEY* key) {
    FILE* f = std::fopen(path.c_str(), "w");
    Check(f != nullptr, "write");
    // No cipher is given, so the key is stored unencrypted and loads without a passphrase.
    PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(f);
}

}  // namespace

TestPki::TestPki() {
    std::string templ = (std::filesystem::temp_directory_path() / "shopbridge-net-XXXXXX").string();
    // mkdtemp replaces the X's in place, so templ must be writable and dir can be set only
    // afterwards.
    Check(mkdtemp(templ.data()) != nullptr, "folder");
    dir = templ;
    caCert = dir + "/ca.pem";
    serverCert = dir + "/server.pem";
    serverKey = dir + "/server.key";
    otherHostCert = dir + "/other.pem";
    otherHostKey = dir + "/other.key";

    KeyPtr caKey = NewKey();
    CertPtr ca = NewCert(caKey.get(), "ShopBridge test CA", 1, nullptr, nullptr, nullptr);
    KeyPtr key = NewKey();
    CertPtr server = NewCert(key.get(), "127.0.0.1", 2, ca.get(), caKey.get(), "IP:127.0.0.1,DNS:localhost");
    KeyPtr otherKey = NewKey();
    CertPtr other = NewCert(otherKey.get(), "other.invalid", 3, ca.get(), caKey.get(), "DNS:other.invalid");

    WriteCert(caCert, ca.get());
    WriteCert(serverCert, server.get());
    WriteKey(serverKey, key.get());
    WriteCert(otherHostCert, other.get());
    WriteKey(otherHostKey, otherKey.get());
}

TestPki::~TestPki() {
    std::error_code ec;
    // The error_code overload reports a failed removal in ec instead of throwing out of the
    // destructor.
    std::filesystem::remove_all(dir, ec);
}

}  // namespace testsupport
