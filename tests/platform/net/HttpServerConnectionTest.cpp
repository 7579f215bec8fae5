// What the server does with the connections it accepts, plain and TLS alike.
#include "NetTestSupport.h"
#include "platform/net/HttpClient.h"

#include <dirent.h>
#include <netinet/tcp.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace nettest;

namespace {

// TCP_NODELAY of the server's own end of the connection a request came on:
// the socket of this process whose local port is the server's and whose
// peer is the request's sender. "none" when no such socket is found.
std::string NoDelayOfServerSide(std::uint16_t serverPort, const Request& request) {
    DIR* dir = ::opendir("/proc/self/fd");
    if (!dir) return "none";
    std::string found = "none";
    while (const dirent* e = ::readdir(dir)) {
        const int fd = std::atoi(e->d_name);
        struct stat st {};
        if (e->d_name[0] == '.' || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        sockaddr_in local{}, peer{};
        socklen_t ll = sizeof local, pl = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &ll) != 0 || local.sin_family != AF_INET ||
            ntohs(local.sin_port) != serverPort)
            continue;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &pl) != 0 || ntohs(peer.sin_port) != request.peerPort)
            continue;  // the listener, or another client's connection
        int on = -1;
        socklen_t len = sizeof on;
        if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &len) == 0) found = on ? "on" : "off";
    }
    ::closedir(dir);
    return found;
}

struct Kind {
    const char* name;
    bool tls;
};
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

class HttpServerConnection : public ::testing::TestWithParam<Kind> {
protected:
    static void SetUpTestSuite() { pki_ = std::make_unique<TestPki>(); }
    static void TearDownTestSuite() { pki_.reset(); }

    net::HttpServer::Options Options() const {
        net::HttpServer::Options o;
        if (GetParam().tls) {
            o.certFile = pki_->serverCert;
            o.keyFile = pki_->serverKey;
        }
        return o;
    }
    std::unique_ptr<net::HttpClient> Client() const {
        auto c = std::make_unique<net::HttpClient>();
        if (GetParam().tls) c->SetCaFile(pki_->caCert);
        return c;
    }

    static std::unique_ptr<TestPki> pki_;
};
std::unique_ptr<TestPki> HttpServerConnection::pki_;

// Without TCP_NODELAY the last short segment of an answer waits for the
// client's delayed acknowledgement, some 40 ms on every new TLS connection
// and on every answer larger than a segment.
TEST_P(HttpServerConnection, AcceptedConnectionsSendWithoutDelay) {
    std::unique_ptr<RecordingServer> server;
    server = std::make_unique<RecordingServer>(
        [&server](const Request& r) { return Reply(200, NoDelayOfServerSide(server->Server().Port(), r)); },
        Options());
    auto client = Client();
    EXPECT_EQ(client->Get(server->Url("/")).body, "on");
    EXPECT_EQ(client->Get(server->Url("/again")).body, "on");  // the same connection, kept alive
    EXPECT_EQ(Client()->Get(server->Url("/")).body, "on");     // a new one
}

// Bodies many times the size of a socket's buffers travel whole in both
// directions, on a kept-alive connection.
TEST_P(HttpServerConnection, LargeBodiesArriveWhole) {
    std::string sent(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>('a' + (i * 7919) % 26);
    RecordingServer server([](const Request& r) { return Reply(200, r.body + r.body); }, Options());
    auto client = Client();
    for (int round = 0; round < 2; ++round) {
        const auto answer = client->Post(server.Url("/echo"), sent, "application/octet-stream");
        ASSERT_EQ(answer.status, 200);
        ASSERT_EQ(answer.body.size(), 2 * sent.size());
        EXPECT_TRUE(answer.body == sent + sent);
    }
    EXPECT_EQ(server.Server().Connections().accepted, 1u);
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, HttpServerConnection,
                         ::testing::Values(Kind{"Plain", false}, Kind{"Tls", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
