#include "NetTestSupport.h"
#include "platform/net/CaCertificates.h"
#include "platform/net/ConnectionShare.h"
#include "platform/net/HttpClient.h"

#include <openssl/opensslv.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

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

// Clients of one share go over one kept-alive connection, whichever of them
// sends; a client that trusts another CA file, or has no share, opens its
// own.
TEST_F(Https, ClientsOfAShareKeepOneConnection) {
    RecordingServer server({}, Tls(pki_->serverCert, pki_->serverKey));
    auto share = std::make_shared<net::ConnectionShare>();
    net::HttpClient lectura, escritura;
    for (net::HttpClient* c : {&lectura, &escritura}) {
        c->SetCaFile(pki_->caCert);
        c->SetConnectionShare(share);
    }
    lectura.SetCredentials("clave", "", net::AuthMode::Preemptive);
    escritura.SetCredentials("clave", "clave", net::AuthMode::Preemptive);
    escritura.SetRaiseOnErrorStatus(false);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lectura.Get(server.Url("/api/products/1")).status, 200);
        EXPECT_EQ(escritura.Put(server.Url("/api/products/1"), "<x/>", "text/xml").status, 200);
    }
    {
        // A client made for one request (and gone after it) takes the same connection.
        net::HttpClient suelto;
        suelto.SetCaFile(pki_->caCert);
        suelto.SetConnectionShare(share);
        EXPECT_EQ(suelto.Get(server.Url("/api/addresses/5")).status, 200);
    }
    EXPECT_EQ(lectura.Get(server.Url("/api/orders")).status, 200);
    auto c = server.Server().Connections();
    EXPECT_EQ(c.accepted, 1u);
    EXPECT_EQ(c.tlsHandshakes, 1u);
    // Each request still carries its own client's credentials.
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 8u);
    EXPECT_EQ(requests[0].headers.Get("Authorization"), net::BasicAuthHeader("clave", ""));
    EXPECT_EQ(requests[1].headers.Get("Authorization"), net::BasicAuthHeader("clave", "clave"));
    EXPECT_FALSE(requests[6].headers.Has("Authorization"));

    // Another trust store never takes a connection verified under this one.
    net::HttpClient otraConfianza;
    otraConfianza.SetConnectionShare(share);
    EXPECT_THROW(otraConfianza.Get(server.Url("/")), net::HttpError);
    net::HttpClient sinCompartir;
    sinCompartir.SetCaFile(pki_->caCert);
    EXPECT_EQ(sinCompartir.Get(server.Url("/")).status, 200);
    c = server.Server().Connections();
    EXPECT_EQ(c.accepted, 3u);
    // The clients of the first store still find their connection.
    EXPECT_EQ(escritura.Put(server.Url("/api/products/1"), "<x/>", "text/xml").status, 200);
    EXPECT_EQ(server.Server().Connections().accepted, 3u);
}

// Clients of one share used from several threads at once: each request is
// answered whole, none waits for ever.
TEST_F(Https, ASharedConnectionServesSeveralThreads) {
    RecordingServer server({}, Tls(pki_->serverCert, pki_->serverKey));
    auto share = std::make_shared<net::ConnectionShare>();
    std::vector<std::thread> hilos;
    std::atomic<int> correctas{0};
    for (int h = 0; h < 4; ++h)
        hilos.emplace_back([&, h] {
            net::HttpClient c;
            c.SetCaFile(pki_->caCert);
            c.SetConnectionShare(share);
            for (int i = 0; i < 10; ++i)
                if (c.Get(server.Url("/h" + std::to_string(h))).body == "ok") ++correctas;
        });
    for (auto& t : hilos) t.join();
    EXPECT_EQ(correctas.load(), 40);
    EXPECT_EQ(server.Server().Connections().accepted, 1u);
}

// The system bundle and an extra CA file are decoded once per process, not
// for each connection; a replaced file is read again.
TEST_F(Https, TheTrustStoreIsBuiltOncePerCaFile) {
    RecordingServer server({}, Tls(pki_->serverCert, pki_->serverKey));
    const std::string copia = pki_->dir + "/ca-copia.pem";
    std::filesystem::copy_file(pki_->caCert, copia, std::filesystem::copy_options::overwrite_existing);
    const unsigned long antes = net::CaCertificates::StoresBuilt();
    for (int i = 0; i < 5; ++i) {
        net::HttpClient c;  // a new connection and handshake each time
        c.SetCaFile(copia);
        EXPECT_EQ(c.Get(server.Url("/")).status, 200);
    }
    EXPECT_EQ(server.Server().Connections().tlsHandshakes, 5u);
    EXPECT_EQ(net::CaCertificates::StoresBuilt() - antes, 1u);

    // Another CA in the same file's place: the old one is no longer trusted.
    TestPki otra;
    std::filesystem::copy_file(otra.caCert, copia, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::last_write_time(copia, std::filesystem::last_write_time(copia) + std::chrono::seconds(5));
    net::HttpClient c;
    c.SetCaFile(copia);
    EXPECT_THROW(c.Get(server.Url("/")), net::HttpError);
    EXPECT_EQ(net::CaCertificates::StoresBuilt() - antes, 2u);
}

}  // namespace
