// Every byte of a request counts against the server's limits: the head, the
// chunk-size lines with their extensions, the body and the trailer fields.
// A request beyond them is answered 413 or 431 and its connection closed,
// the server's memory stays bounded, and the next caller is answered.
#include "NetTestSupport.h"
#include "RawPeer.h"
#include "platform/rtl/Reporter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>
#include <string>

using namespace nettest;
using ::testing::StartsWith;

namespace limits_test {

// The resident memory of this process (which runs the server), in bytes.
std::size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoull(line.substr(6)) * 1024;
    return 0;
}

struct Kind {
    const char* name;
    bool tls;
    std::size_t bodyLimit;  // 0: the server's default
};
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

class HttpServerLimits : public ::testing::TestWithParam<Kind> {
protected:
    static void SetUpTestSuite() { pki_ = std::make_unique<TestPki>(); }
    static void TearDownTestSuite() { pki_.reset(); }

    void SetUp() override {
        net::HttpServer::Options o;
        if (GetParam().tls) {
            o.certFile = pki_->serverCert;
            o.keyFile = pki_->serverKey;
        }
        if (GetParam().bodyLimit != 0) o.bodyLimit = GetParam().bodyLimit;
        server_ = std::make_unique<RecordingServer>(nullptr, o);
    }
    RawPeer Peer() const { return RawPeer(server_->Server().Port(), GetParam().tls); }

    // After a refused request the server still answers the next caller.
    void NextCallerIsAnswered() {
        auto peer = Peer();
        ASSERT_TRUE(peer.Send("GET /next HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n"));
        EXPECT_THAT(peer.ReadAll(), StartsWith("HTTP/1.1 200 "));
    }

    // Sends `head`, then `filler` again and again (up to `total` bytes), then
    // `tail`, stopping as soon as the server answers; returns the answer and
    // the most this process's memory grew meanwhile.
    std::string Stream(const std::string& head, const std::string& filler, std::size_t total,
                       const std::string& tail, std::size_t& grew) {
        auto peer = Peer();
        const std::size_t before = ResidentBytes();
        grew = 0;
        bool open = peer.Send(head);
        std::string block;
        while (block.size() < 1024 * 1024) block += filler;
        std::size_t sent = 0;
        while (open && sent < total && !peer.Readable(std::chrono::milliseconds(0))) {
            open = peer.Send(block);
            sent += block.size();
            if (sent % (8 * block.size()) == 0)
                grew = std::max(grew, ResidentBytes() - std::min(before, ResidentBytes()));
        }
        if (open && !peer.Readable(std::chrono::milliseconds(0))) peer.Send(tail);
        const std::string answer = peer.ReadAll();
        grew = std::max(grew, ResidentBytes() - std::min(before, ResidentBytes()));
        return answer;
    }

    std::unique_ptr<RecordingServer> server_;
    static std::unique_ptr<TestPki> pki_;
};
std::unique_ptr<TestPki> HttpServerLimits::pki_;

const std::string kChunkedHead = "POST /datasnap/rest/TPrestaShopServerMethods/Conectado HTTP/1.1\r\nHost: a\r\n"
                                 "Transfer-Encoding: chunked\r\n\r\n";

// A trailer field whose value is too large for the server's fields (65,534
// bytes: the whole request 65,656) is refused, not the end of the process.
TEST_P(HttpServerLimits, ATrailerValueBeyondTheFieldsIsRefused) {
    auto peer = Peer();
    const std::string request = kChunkedHead + "1\r\nx\r\n0\r\nX-T: " + std::string(65534, 'v') + "\r\n\r\n";
    peer.Send(request);
    EXPECT_THAT(peer.ReadAll(), StartsWith("HTTP/1.1 431 "));
    EXPECT_EQ(server_->Count(), 0u);
    NextCallerIsAnswered();
}

// A chunk extension of hundreds of MB, sent as fast as the server takes it,
// and megabytes of tiny trailer fields are cut at the limit: the server
// answers before they end, and its memory does not follow them.
TEST_P(HttpServerLimits, EndlessFramingIsCutAtTheLimit) {
    struct Case {
        const char* what;
        std::string head;
        std::string filler;
        std::size_t total;
        std::string tail;
        const char* status;
    };
    const Case cases[] = {
        {"chunk extension", kChunkedHead + "1;e=", "a", std::size_t{300} * 1024 * 1024, "\r\nx\r\n0\r\n\r\n",
         "HTTP/1.1 413 "},
        {"tiny trailer fields", kChunkedHead + "1\r\nx\r\n0\r\n", "a:b\r\n", std::size_t{16} * 1024 * 1024, "\r\n",
         "HTTP/1.1 431 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t grew = 0;
        const std::size_t handled = server_->Count();
        EXPECT_THAT(Stream(c.head, c.filler, c.total, c.tail, grew), StartsWith(c.status));
        EXPECT_LT(grew, std::size_t{100} * 1024 * 1024);
        EXPECT_EQ(server_->Count(), handled);
        NextCallerIsAnswered();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, HttpServerLimits,
                         ::testing::Values(Kind{"Plain8K", false, 8192}, Kind{"PlainDefault", false, 0},
                                           Kind{"Tls8K", true, 8192}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace limits_test

namespace limits_test {

// Keeps the errors reported while it is installed.
struct KeptReports : rtl::Reporter {
    KeptReports() : before(rtl::SetReporter(this)) {}
    ~KeptReports() override { rtl::SetReporter(before); }
    void Error(const std::string& title, const std::string& text, const std::string& detail) override {
        std::lock_guard lock(mutex);
        errors.push_back(title + ": " + text + " " + detail);
    }
    void Warning(const std::string&, const std::string&) override {}
    void Info(const std::string&, const std::string&) override {}
    rtl::Answer Ask(const std::string&, const std::string&, rtl::Answer a, bool) override { return a; }
    std::vector<std::string> Errors() {
        std::lock_guard lock(mutex);
        return errors;
    }
    rtl::Reporter* before;
    std::mutex mutex;
    std::vector<std::string> errors;
};

// What raises while a connection is served (here an answer field too large
// to be written) ends that connection alone and is reported; the server
// answers the next request.
TEST(HttpServerFaults, AFailureServingAConnectionIsReportedAndTheServerGoesOn) {
    KeptReports reports;
    RecordingServer server([](const Request& r) {
        net::Headers h;
        if (r.path == "/big") h.Add("X-Big", std::string(70000, 'b'));
        return Reply(200, "ok", h);
    });
    RawPeer first(server.Server().Port(), false);
    first.Send("GET /big HTTP/1.1\r\nHost: a\r\n\r\n");
    bool closed = false;
    EXPECT_EQ(first.ReadAll(&closed), "");
    EXPECT_TRUE(closed);
    // The report comes as the connection's work ends, a moment after the
    // close the client saw.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (reports.Errors().empty() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(reports.Errors().size(), 1u);
    EXPECT_THAT(reports.Errors()[0], ::testing::HasSubstr("field value too large"));
    RawPeer next(server.Server().Port(), false);
    next.Send("GET /next HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n");
    EXPECT_THAT(next.ReadAll(), StartsWith("HTTP/1.1 200 "));
}

}  // namespace limits_test
