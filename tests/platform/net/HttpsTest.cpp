#include "NetTestSupport.h"
#include "platform/net/HttpClient.h"

#include <openssl/opensslv.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace nettest;
using ::testing::HasSubstr;

namespace {

class Https : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pki_ = new TestPki(); }
    static void TearDownTestSuite() {
        delete pki_;
        pki_ = nullptr;
    }
    static net::HttpServer::Options Tls(const std::string& cert, const std::string& key) {
        net::HttpServer::Options o;
        o.certFile = cert;
        o.keyFile = key;
        return o;
    }
    static TestPki* pki_;
};
TestPki* Https::pki_ = nullptr;

std::string SecureFailure(net::HttpClient& client, const std::string& url) {
    try {
        client.Get(url);
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.Status(), 0);
        return e.Message();
    }
    ADD_FAILURE() << "accepted " << url;
    return {};
}

TEST_F(Https, TrustsTheExtraCaOnlyWhileItIsSet) {
    RecordingServer server({}, Tls(pki_->serverCert, pki_->serverKey));
    ASSERT_TRUE(server.Server().Tls());
    const std::string url = server.Url("/api/");
    const std::string host = "127.0.0.1:" + std::to_string(server.Server().Port());

    net::HttpClient client;
    EXPECT_THAT(SecureFailure(client, url), HasSubstr("No se puede establecer una conexión segura con " + host));

    client.SetCaFile(pki_->caCert);
    const auto resp = client.Get(url);
    EXPECT_EQ(resp.status, 200);
    EXPECT_EQ(resp.body, "ok");
    EXPECT_EQ(server.Requests().at(0).path, "/api/");

    // Neither the open connection nor a shared certificate store may keep
    // trusting the CA once it is removed, in this client or another.
    client.SetCaFile("");
    SecureFailure(client, url);
    net::HttpClient fresh;
    SecureFailure(fresh, url);
}

TEST_F(Https, VerifiesTheHostName) {
    RecordingServer server({}, Tls(pki_->otherHostCert, pki_->otherHostKey));
    net::HttpClient client;
    client.SetCaFile(pki_->caCert);
    SecureFailure(client, server.Url("/"));
    EXPECT_EQ(server.Count(), 0u);
}

TEST_F(Https, UnreadableCaFileFailsTheRequest) {
    RecordingServer server({}, Tls(pki_->serverCert, pki_->serverKey));
    net::HttpClient client;
    client.SetCaFile(pki_->dir + "/missing.pem");
    EXPECT_THAT(SecureFailure(client, server.Url("/")), HasSubstr("missing.pem"));
    client.SetCaFile(pki_->serverKey);  // a PEM file without certificates
    SecureFailure(client, server.Url("/"));
}

TEST_F(Https, OldProtocolChoicesMapToTheLowestAcceptedVersion) {
    const net::TlsVersion lowest = net::LowestTlsVersion();
#if OPENSSL_VERSION_NUMBER >= 0x30000000L
    EXPECT_GE(static_cast<int>(lowest), static_cast<int>(net::TlsVersion::Tls1_2));
#endif
    struct Case {
        net::TlsVersion asked;
        net::TlsVersion used;
    };
    const auto atLeast = [&](net::TlsVersion v) {
        return static_cast<int>(v) < static_cast<int>(lowest) ? lowest : v;
    };
    const Case cases[] = {
        {net::TlsVersion::Default, net::TlsVersion::Default},
        {net::TlsVersion::Ssl2, lowest},
        {net::TlsVersion::Ssl3, lowest},
        {net::TlsVersion::Tls1_0, atLeast(net::TlsVersion::Tls1_0)},
        {net::TlsVersion::Tls1_1, atLeast(net::TlsVersion::Tls1_1)},
        {net::TlsVersion::Tls1_2, atLeast(net::TlsVersion::Tls1_2)},
        {net::TlsVersion::Tls1_3, net::TlsVersion::Tls1_3},
    };
    RecordingServer server({}, Tls(pki_->serverCert, pki_->serverKey));
    for (const auto& c : cases) {
        net::HttpClient client;
        client.SetCaFile(pki_->caCert);
        EXPECT_EQ(client.SetMinTlsVersion(c.asked), c.used) << net::TlsVersionName(c.asked);
        EXPECT_EQ(client.Get(server.Url("/")).status, 200) << net::TlsVersionName(c.asked);
    }
}

TEST_F(Https, ServerRefusesUnloadableCertificate) {
    net::HttpServer server([](const Request&) { return Response{}; },
                           Tls(pki_->dir + "/missing.pem", pki_->serverKey));
    EXPECT_THROW(server.Start(), rtl::Exception);
    EXPECT_FALSE(server.Running());
}

}  // namespace

namespace {

// The counts a benchmark reads: a client that keeps its connection alive
// costs one accept and one handshake however many requests it sends.
TEST_F(Https, CountsAcceptedConnectionsAndHandshakes) {
    RecordingServer server({}, Tls(pki_->serverCert, pki_->serverKey));
    EXPECT_EQ(server.Server().Connections().accepted, 0u);
    net::HttpClient client;
    client.SetCaFile(pki_->caCert);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(client.Get(server.Url("/uno")).status, 200);
    auto c = server.Server().Connections();
    EXPECT_EQ(c.accepted, 1u);
    EXPECT_EQ(c.tlsHandshakes, 1u);

    net::HttpClient otro;
    otro.SetCaFile(pki_->caCert);
    EXPECT_EQ(otro.Get(server.Url("/dos")).status, 200);
    c = server.Server().Connections();
    EXPECT_EQ(c.accepted, 2u);
    EXPECT_EQ(c.tlsHandshakes, 2u);
    EXPECT_LE(c.tlsResumed, c.tlsHandshakes);
}

}  // namespace
