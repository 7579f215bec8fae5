#include "NetTestSupport.h"
#include "platform/net/HttpClient.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

using namespace nettest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Waits generously for `f`; a test whose threads are stuck cannot end
// cleanly, so the process is ended with a message instead of hanging.
void WaitOrAbort(std::future<void>& f, const char* what) {
    if (f.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return;
    std::fprintf(stderr, "HttpServer test stuck: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

TEST(HttpServer, ParsesPathAndQueryInOrder) {
    RecordingServer server;
    net::HttpClient client;
    client.Get(server.Url("/api/a%20b/%C3%B1?x=1&y=a%26b&x=2&flag&&z=%C3%B1+%2B&e="));
    const auto r = server.Requests().at(0);
    EXPECT_EQ(r.method, "GET");
    EXPECT_EQ(r.target, "/api/a%20b/%C3%B1?x=1&y=a%26b&x=2&flag&&z=%C3%B1+%2B&e=");
    EXPECT_EQ(r.path, "/api/a b/ñ");
    EXPECT_EQ(r.rawQuery, "x=1&y=a%26b&x=2&flag&&z=%C3%B1+%2B&e=");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"x", "1"}, {"y", "a&b"}, {"x", "2"}, {"flag", ""}, {"z", "ñ +"}, {"e", ""}};
    EXPECT_EQ(r.query, expected);
    EXPECT_EQ(r.QueryValue("x"), "1");
    EXPECT_EQ(r.QueryValues("x"), (std::vector<std::string>{"1", "2"}));
    EXPECT_TRUE(r.HasQuery("flag"));
    EXPECT_FALSE(r.HasQuery("X"));
    EXPECT_EQ(r.QueryValue("missing"), "");
    EXPECT_EQ(r.peerAddress, "127.0.0.1");
    EXPECT_NE(r.peerPort, 0);
}

TEST(HttpServer, RequestHeadersAreCaseInsensitive) {
    RecordingServer server;
    net::HttpClient client;
    net::Headers h;
    h.Add("X-Custom-Header", "v1");
    h.Add("x-custom-header", "v2");
    client.Get(server.Url("/"), h);
    const auto r = server.Requests().at(0);
    EXPECT_EQ(r.headers.Get("X-CUSTOM-HEADER"), "v1");
    EXPECT_EQ(r.headers.GetAll("x-Custom-header"), (std::vector<std::string>{"v1", "v2"}));
}

TEST(HttpServer, AnswerCarriesStatusReasonHeadersAndContentType) {
    RecordingServer server([](const Request&) {
        Response r = Reply(201, "{\"id\":5}");
        r.reason = "Creado";
        r.contentType = "application/json";
        r.headers.Add("X-A", "1");
        r.headers.Add("X-A", "2");
        return r;
    });
    net::HttpClient client;
    const auto resp = client.Post(server.Url("/"), "{}", "application/json");
    EXPECT_EQ(resp.status, 201);
    EXPECT_EQ(resp.reason, "Creado");
    EXPECT_EQ(resp.body, "{\"id\":5}");
    EXPECT_EQ(resp.headers.Get("content-type"), "application/json");
    EXPECT_EQ(resp.headers.GetAll("X-A"), (std::vector<std::string>{"1", "2"}));
}

TEST(HttpServer, FailingHandlerGives500AndServerGoesOn) {
    RecordingServer server([](const Request& r) -> Response {
        if (r.path == "/bad") throw std::runtime_error("roto");
        return Reply(200, "ok");
    });
    net::HttpClient client;
    EXPECT_EQ(client.Get(server.Url("/bad")).status, 500);
    EXPECT_EQ(client.Get(server.Url("/good")).body, "ok");
}

TEST(HttpServer, ConnectionCloseFromHandlerEndsTheConnection) {
    RecordingServer server([](const Request&) {
        net::Headers h;
        h.Add("Connection", "close");
        return Reply(200, "bye", h);
    });
    net::HttpClient client;
    EXPECT_EQ(client.Get(server.Url("/1")).body, "bye");
    EXPECT_EQ(client.Get(server.Url("/2")).body, "bye");
    const auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_NE(reqs[0].peerPort, reqs[1].peerPort);
}

TEST(HttpServer, AnswersExpectContinueBeforeReadingTheBody) {
    RecordingServer server([](const Request& r) { return Reply(200, "got " + r.body); });
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), server.Server().Port()});
    const std::string head =
        "PUT /x HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n";
    asio::write(socket, asio::buffer(head));
    asio::streambuf buf;
    asio::read_until(socket, buf, "\r\n\r\n");
    std::string interim(asio::buffers_begin(buf.data()), asio::buffers_end(buf.data()));
    EXPECT_THAT(interim, StartsWith("HTTP/1.1 100 Continue\r\n"));
    buf.consume(buf.size());
    asio::write(socket, asio::buffer(std::string("hola!")));
    asio::read_until(socket, buf, "got hola!");
    std::string final(asio::buffers_begin(buf.data()), asio::buffers_end(buf.data()));
    EXPECT_THAT(final, StartsWith("HTTP/1.1 200 OK\r\n"));
}

// What a raw connection receives until the server closes it (or a few
// seconds pass).
std::string SendRaw(std::uint16_t port, const std::string& text) {
    namespace asio = boost::asio;
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    boost::system::error_code ec;
    asio::write(socket, asio::buffer(text), ec);
    std::string answer;
    char chunk[4096];
    for (;;) {
        const size_t n = socket.read_some(asio::buffer(chunk), ec);
        if (ec) break;
        answer.append(chunk, n);
    }
    return answer;
}

// A body announced beyond the limit is refused with 413 before any of it is
// read (the request's 60 MB never arrive); headers beyond theirs with 431.
// The handler sees neither.
TEST(HttpServer, OversizedRequestsAreAnsweredWithTheirStatusBeforeTheBody) {
    net::HttpServer::Options o;
    o.bodyLimit = 4096;
    RecordingServer server([](const Request&) { return Reply(200, "ok"); }, o);
    const auto port = server.Server().Port();
    EXPECT_THAT(SendRaw(port, "POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 60000000\r\n\r\n"),
                StartsWith("HTTP/1.1 413 "));
    EXPECT_THAT(SendRaw(port, "POST /x HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n2000\r\n" +
                                  std::string(0x2000, 'x') + "\r\n0\r\n\r\n"),
                StartsWith("HTTP/1.1 413 "));
    EXPECT_THAT(SendRaw(port, "GET /x HTTP/1.1\r\nHost: a\r\nX-Relleno: " + std::string(70000, 'y') + "\r\n\r\n"),
                StartsWith("HTTP/1.1 431 "));
    EXPECT_TRUE(server.Requests().empty());
    // Within the limit, as before.
    EXPECT_THAT(SendRaw(port, "POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\nConnection: close\r\n\r\nabc"),
                StartsWith("HTTP/1.1 200 "));
}

// A connection of the test from a given local address (127.0.0.x) to the
// server's port.
boost::asio::ip::tcp::socket ConnectFrom(boost::asio::io_context& io, const std::string& from, std::uint16_t port) {
    namespace asio = boost::asio;
    asio::ip::tcp::socket socket(io);
    socket.open(asio::ip::tcp::v4());
    socket.bind({asio::ip::make_address(from), 0});
    socket.connect({asio::ip::make_address("127.0.0.1"), port});
    return socket;
}

// Sends `text` on the socket and reads the answer until the server closes.
std::string Exchange(boost::asio::ip::tcp::socket& socket, const std::string& text) {
    namespace asio = boost::asio;
    boost::system::error_code ec;
    asio::write(socket, asio::buffer(text), ec);
    std::string answer;
    char chunk[4096];
    for (;;) {
        const size_t n = socket.read_some(asio::buffer(chunk), ec);
        if (ec) break;
        answer.append(chunk, n);
    }
    return answer;
}

// True when the server closed the connection (within the read's wait).
bool Closed(boost::asio::ip::tcp::socket& socket) {
    char c;
    boost::system::error_code ec;
    socket.read_some(boost::asio::buffer(&c, 1), ec);
    return static_cast<bool>(ec);
}

const char* const kGetClose = "GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";

// A newcomer that the server lets in only once a place is free for it: a
// place another connection left, which the server sees when it reads the
// close, or that of a connection of the newcomer's own address once the
// server has heard nothing on it for 2 s, counted from the moment it read
// its last byte. Both come a little later on a busy machine than the test's
// own clock says, and a newcomer that comes before is refused with 503; so
// a refused newcomer tries again, and the first one let in (as `letIn`
// tells) is returned, its request sent and its answer not yet read (its
// handler may still be running).
boost::asio::ip::tcp::socket NewcomerLetIn(boost::asio::io_context& io, const std::string& from, std::uint16_t port,
                                           const std::string& request, const std::function<bool()>& letIn) {
    namespace asio = boost::asio;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        auto s = ConnectFrom(io, from, port);
        asio::write(s, asio::buffer(request));
        bool refused = false;
        while (!letIn() && std::chrono::steady_clock::now() < limit) {
            pollfd p{s.native_handle(), POLLIN, 0};
            if (poll(&p, 1, 10) == 1) {
                // Answered (or closed) before it was let in: refused.
                refused = !letIn();
                break;
            }
        }
        if (!refused || std::chrono::steady_clock::now() >= limit) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// At the limit a newcomer is served: the connection that has gone longest
// without a whole request head makes room once it has for 2 s, not after
// the idle time. When every connection is inside a request, the newcomer
// waits (it is not accepted) until a place is given back, and is then
// answered.
TEST(HttpServer, AtTheLimitSilentConnectionsMakeRoomAndBusyOnesMakeTheNewcomerWait) {
    net::HttpServer::Options o;
    o.maxConnections = 2;
    o.idleTimeoutSeconds = 30;
    o.retryAfterSeconds = 7;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> inside{0};
    RecordingServer server(
        [&](const Request& r) {
            if (r.path == "/slow") {
                ++inside;
                released.wait();
            }
            return Reply(200, "ok");
        },
        o);
    // The handlers are let go on every way out of the test, so that a
    // failed expectation never leaves the server's stop waiting for them.
    struct LetGo {
        std::promise<void>& p;
        bool done = false;
        void operator()() {
            if (!done) p.set_value();
            done = true;
        }
        ~LetGo() { (*this)(); }
    } letGo{release};
    namespace asio = boost::asio;
    asio::io_context io;
    const auto port = server.Server().Port();
    auto silent1 = ConnectFrom(io, "127.0.0.1", port);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto silent2 = ConnectFrom(io, "127.0.0.1", port);
    asio::write(silent2, asio::buffer(std::string("GET /x HTTP/1.1\r\nHost: a\r\n")));  // half a head
    const auto halfSent = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    auto third = ConnectFrom(io, "127.0.0.2", port);
    EXPECT_THAT(Exchange(third, kGetClose), StartsWith("HTTP/1.1 200 "));
    EXPECT_TRUE(Closed(silent1));  // the oldest made room
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

    // Two requests inside the handler fill the places; the next request is
    // told to come back.
    // The third's place is free once the server has seen it close, which may
    // come a little after its answer: until then slow1 may be refused too.
    // Until the server has read its head, slow1 is a connection without a
    // request, which the next newcomer may close to make room.
    auto slow1 = NewcomerLetIn(io, "127.0.0.1", port, "GET /slow HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
                               [&] { return inside.load() >= 1; });
    // silent2, of the same address as the newcomer, has sent nothing for
    // 2 s: it makes room.
    std::this_thread::sleep_until(halfSent + std::chrono::milliseconds(2100));
    auto slow2 = NewcomerLetIn(io, "127.0.0.1", port, "GET /slow HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n",
                               [&] { return inside.load() >= 2; });
    ASSERT_EQ(inside.load(), 2);
    EXPECT_TRUE(Closed(silent2));  // its half head did not keep its place
    auto waiting = ConnectFrom(io, "127.0.0.3", port);
    asio::write(waiting, asio::buffer(std::string(kGetClose)));
    pollfd p{waiting.native_handle(), POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 300), 0);  // neither refused nor closed while it waits
    letGo();
    auto rest = [](asio::ip::tcp::socket& s) { return Exchange(s, ""); };
    EXPECT_THAT(rest(slow1), StartsWith("HTTP/1.1 200 "));
    EXPECT_THAT(rest(slow2), StartsWith("HTTP/1.1 200 "));
    EXPECT_THAT(rest(waiting), StartsWith("HTTP/1.1 200 "));
    auto after = ConnectFrom(io, "127.0.0.3", port);
    EXPECT_THAT(Exchange(after, kGetClose), StartsWith("HTTP/1.1 200 "));
}

// One address that keeps opening connections and never finishes a request
// holds at most its own share: another address is answered at once. The
// address's newcomers are refused at once (503, "Retry-After") while it
// holds its share, whatever its connections do; once they have ended (their
// heads' time is over) its next newcomer is answered.
TEST(HttpServer, OneAddressCannotTakeEveryPlace) {
    net::HttpServer::Options o;
    o.maxConnections = 50;
    o.maxConnectionsPerPeer = 10;
    o.idleTimeoutSeconds = 30;
    o.headTimeout = std::chrono::seconds(3);
    o.retryAfterSeconds = 7;
    RecordingServer server([](const Request&) { return Reply(200, "ok"); }, o);
    namespace asio = boost::asio;
    asio::io_context io;
    const auto port = server.Server().Port();
    std::vector<asio::ip::tcp::socket> flood;
    const std::string half = "GET /x HTTP/1.1\r\nHost: a\r\n";
    for (int i = 0; i < 20; ++i) {
        flood.push_back(ConnectFrom(io, "127.0.0.1", port));
        boost::system::error_code ec;
        asio::write(flood.back(), asio::buffer(half), ec);
    }
    const auto halfSent = std::chrono::steady_clock::now();
    const auto start = std::chrono::steady_clock::now();
    auto other = ConnectFrom(io, "127.0.0.2", port);
    EXPECT_THAT(Exchange(other, kGetClose), StartsWith("HTTP/1.1 200 "));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    // One of the address's eleventh and later, refused while its first ten
    // were still sending, is told to come back when it finishes its head.
    boost::system::error_code ec;
    asio::write(flood.back(), asio::buffer(std::string("Connection: close\r\n\r\n")), ec);
    const std::string refused = Exchange(flood.back(), "");
    EXPECT_THAT(refused, StartsWith("HTTP/1.1 503 "));
    EXPECT_THAT(refused, HasSubstr("Retry-After: 7\r\n"));
    // The first ten have sent nothing for 2 s: still the address's own,
    // a newcomer of it is refused.
    std::this_thread::sleep_until(halfSent + std::chrono::milliseconds(2100));
    auto over = ConnectFrom(io, "127.0.0.1", port);
    EXPECT_THAT(Exchange(over, kGetClose), StartsWith("HTTP/1.1 503 "));
    // Once their heads' time is over they are closed, and the address's
    // next newcomer is answered.
    auto later = NewcomerLetIn(io, "127.0.0.1", port, kGetClose, [&] { return server.Requests().size() >= 2u; });
    EXPECT_THAT(Exchange(later, ""), StartsWith("HTTP/1.1 200 "));
    EXPECT_TRUE(Closed(flood.front()));
    EXPECT_TRUE(server.Requests().size() == 2u);
}

// A body has a time of its own, which grows with what arrives: one that
// keeps up with the least rate is read through however long it takes (here
// longer than the head's time); one that trickles in slower is dropped, and
// its request never reaches the handler.
TEST(HttpServer, ABodyMustKeepUpWithTheLeastRate) {
    net::HttpServer::Options o;
    o.idleTimeoutSeconds = 1;
    o.bodyMinBytesPerSecond = 100;
    RecordingServer server([](const Request&) { return Reply(200, "ok"); }, o);
    namespace asio = boost::asio;
    asio::io_context io;
    const auto port = server.Server().Port();
    const std::string head = "POST /x HTTP/1.1\r\nHost: a\r\nContent-Length: 300\r\nConnection: close\r\n\r\n";
    // 300 bytes at 200 a second.
    auto fast = ConnectFrom(io, "127.0.0.1", port);
    asio::write(fast, asio::buffer(head));
    for (int i = 0; i < 6; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        asio::write(fast, asio::buffer(std::string(50, 'x')));
    }
    EXPECT_THAT(Exchange(fast, ""), StartsWith("HTTP/1.1 200 "));
    // A byte every 100 ms, until the server closes.
    auto slow = ConnectFrom(io, "127.0.0.1", port);
    asio::write(slow, asio::buffer(head));
    bool closed = false;
    std::string answer;
    for (int i = 0; i < 300 && !closed; ++i) {
        boost::system::error_code ec;
        asio::write(slow, asio::buffer(std::string(1, 'x')), ec);
        pollfd p{slow.native_handle(), POLLIN, 0};
        if (poll(&p, 1, 100) == 1) {
            char chunk[256];
            const size_t n = slow.read_some(asio::buffer(chunk), ec);
            answer.append(chunk, n);
            closed = static_cast<bool>(ec);
        }
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(answer, "");
    EXPECT_EQ(server.Requests().size(), 1u);
}

// At the limit in all, the place is taken from the address holding the
// most connections, never from one that holds few, however old its
// connection: a caller whose head is slow to arrive keeps its place. (Which
// of the address's connections goes depends on each one's share of the
// stall time.)
TEST(HttpServer, AtTheLimitInAllTheAddressHoldingTheMostMakesRoom) {
    net::HttpServer::Options o;
    o.maxConnections = 4;
    o.idleTimeoutSeconds = 30;
    RecordingServer server([](const Request&) { return Reply(200, "ok"); }, o);
    namespace asio = boost::asio;
    asio::io_context io;
    const auto port = server.Server().Port();
    const std::string half = "GET /x HTTP/1.1\r\nHost: a\r\n";
    auto quiet = ConnectFrom(io, "127.0.0.2", port);  // the oldest
    asio::write(quiet, asio::buffer(half));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<asio::ip::tcp::socket> heavy;
    for (int i = 0; i < 3; ++i) {
        heavy.push_back(ConnectFrom(io, "127.0.0.3", port));
        asio::write(heavy.back(), asio::buffer(half));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A newcomer from another address takes a place of 127.0.0.3.
    auto newcomer = ConnectFrom(io, "127.0.0.4", port);
    EXPECT_THAT(Exchange(newcomer, kGetClose), StartsWith("HTTP/1.1 200 "));
    int closed = 0;
    for (auto& h : heavy) {
        pollfd p{h.native_handle(), POLLIN, 0};
        closed += poll(&p, 1, 500) == 1 && Closed(h);
    }
    EXPECT_EQ(closed, 1);
    // The quiet caller's request, finished now, is answered.
    EXPECT_THAT(Exchange(quiet, "Connection: close\r\n\r\n"), StartsWith("HTTP/1.1 200 "));
}

TEST(HttpServer, PortInUseIsReported) {
    RecordingServer first;
    net::HttpServer::Options o;
    o.port = first.Server().Port();
    net::HttpServer second([](const Request&) { return Response{}; }, o);
    try {
        second.Start();
        ADD_FAILURE() << "second server bound the same port";
    } catch (const rtl::Exception& e) {
        EXPECT_THAT(e.Message(), HasSubstr(std::to_string(o.port)));
    }
    EXPECT_FALSE(second.Running());
}

TEST(HttpServer, StopsWithOpenConnectionsAndStartsAgain) {
    net::HttpServer server([](const Request&) { return Reply(200, "ok"); });
    server.Start();
    EXPECT_TRUE(server.Running());
    net::HttpClient client;  // keeps its connection open after the request
    EXPECT_EQ(client.Get(server.BaseUrl() + "/").status, 200);
    server.Stop();
    EXPECT_FALSE(server.Running());
    try {
        client.Get(server.BaseUrl() + "/");
        ADD_FAILURE() << "stopped server answered";
    } catch (const net::HttpError& e) {
        EXPECT_EQ(e.Status(), 0);
    }
    server.Start();
    EXPECT_EQ(client.Get(server.BaseUrl() + "/").body, "ok");
    server.Stop();
    server.Stop();  // harmless
}

TEST(HttpServer, ServesConnectionsAtTheSameTime) {
    // Two requests meet inside the handler: only possible when they run at
    // the same time on different connections.
    std::mutex m;
    std::condition_variable cv;
    int inside = 0;
    RecordingServer server([&](const Request&) {
        std::unique_lock lock(m);
        ++inside;
        cv.notify_all();
        const bool met = cv.wait_for(lock, std::chrono::seconds(10), [&] { return inside >= 2; });
        return Reply(200, met ? "met" : "alone");
    });
    std::string a, b;
    std::thread t1([&] { a = net::HttpClient().Get(server.Url("/1")).body; });
    std::thread t2([&] { b = net::HttpClient().Get(server.Url("/2")).body; });
    t1.join();
    t2.join();
    EXPECT_EQ(a, "met");
    EXPECT_EQ(b, "met");
}

TEST(HttpServer, HandlersThatWaitDoNotHoldUpTheOtherConnections) {
    // Three of four threads' handlers wait (a database that does not
    // answer); meanwhile other connections keep being answered, the ones
    // whose network thread is the waiting handler's included.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    int waiting = 0;
    net::HttpServer::Options o;
    o.threads = 4;
    RecordingServer server(
        [&](const Request& r) {
            if (r.path != "/wait") return Reply(200, "quick");
            std::unique_lock lock(m);
            ++waiting;
            cv.notify_all();
            cv.wait(lock, [&] { return release; });
            return Reply(200, "waited");
        },
        o);
    // Idle a while first: the server then looks at its threads less often.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    std::vector<std::future<std::string>> slow;
    for (int i = 0; i < 3; ++i)
        slow.push_back(std::async(std::launch::async, [&] { return net::HttpClient().Get(server.Url("/wait")).body; }));
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(60), [&] { return waiting == 3; }));
    }
    for (int i = 0; i < 20; ++i) EXPECT_EQ(net::HttpClient().Get(server.Url("/quick")).body, "quick") << i;
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    for (auto& f : slow) EXPECT_EQ(f.get(), "waited");
}

TEST(HttpServer, StopWaitsForAHandlerThatAsksForTheServerAddress) {
    // A stand-in shop producing a delayed answer while the test stops it: the
    // handler is still inside when Stop begins and then asks for the address.
    std::promise<void> entered, stopping;
    auto enteredFuture = entered.get_future();
    auto stoppingFuture = stopping.get_future();
    net::HttpServer* self = nullptr;
    std::string seenUrl;
    std::uint16_t seenPort = 0;
    net::HttpServer server([&](const Request&) {
        entered.set_value();
        stoppingFuture.wait();
        while (self->Running()) std::this_thread::yield();  // Stop has begun from here on
        seenUrl = self->BaseUrl();
        seenPort = self->Port();
        return Reply(200, "late");
    });
    self = &server;
    server.Start();
    const std::string url = server.BaseUrl();
    std::thread client([&] {
        try {
            net::HttpClient().Get(url + "/slow");
        } catch (const std::exception&) {
            // the answer may be cut off by the stop: only the server matters here
        }
    });
    WaitOrAbort(enteredFuture, "the request never reached the handler");

    std::promise<void> stopped;
    auto stoppedFuture = stopped.get_future();
    std::thread stopper([&] {
        stopping.set_value();
        server.Stop();
        stopped.set_value();
    });
    WaitOrAbort(stoppedFuture, "Stop did not return while a handler asked for BaseUrl()");
    stopper.join();
    client.join();
    EXPECT_EQ(seenUrl, url);
    EXPECT_EQ(seenPort, server.Port());
    EXPECT_FALSE(server.Running());
    server.Stop();  // harmless a second time
}

}  // namespace
