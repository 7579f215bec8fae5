// Which connections keep their place at the server's limits: the one that
// has gone longest without progress makes room, a head that trickles in no
// better than a silent one, an idle kept-alive connection of an address
// holding many sooner; a newcomer waits for a place without going over its
// address's budget.
#include "NetTestSupport.h"
#include "RawPeer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace nettest;
using ::testing::StartsWith;

namespace places_test {

using namespace std::chrono_literals;

const std::string kGet = "GET /x HTTP/1.1\r\nHost: a\r\n\r\n";
const std::string kGetClose = "GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";

// Reads one answer of a kept connection (the body "ok" of RecordingServer).
std::string ReadKeptAnswer(RawPeer& peer) {
    std::string answer;
    while (answer.find("\r\n\r\nok") == std::string::npos) {
        bool closed = false;
        const std::string more = peer.ReadAll(&closed, 200ms);
        answer += more;
        if (closed || (more.empty() && !peer.Readable(30s))) break;
    }
    return answer;
}

// A newcomer's request from `from`, sent again while it is refused (503) for
// a place the server does not see free yet, for 20 s at most; the last
// answer.
std::string CallUntilLetIn(std::uint16_t port, const std::string& from, bool tls = false) {
    const auto limit = std::chrono::steady_clock::now() + 20s;
    for (;;) {
        RawPeer peer(port, tls, from);
        peer.Send(kGetClose);
        const std::string answer = peer.ReadAll();
        if (answer.rfind("HTTP/1.1 503 ", 0) != 0 || std::chrono::steady_clock::now() >= limit) return answer;
        std::this_thread::sleep_for(100ms);
    }
}

struct Kind {
    const char* name;
    bool tls;
};
void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

class TricklingHeads : public ::testing::TestWithParam<Kind> {
protected:
    static void SetUpTestSuite() { pki_ = std::make_unique<TestPki>(); }
    static void TearDownTestSuite() { pki_.reset(); }
    static std::unique_ptr<TestPki> pki_;
};
std::unique_ptr<TestPki> TricklingHeads::pki_;

// Connections that each send a line of their head every 100 ms, never
// silent, hold every place; their heads (over TLS, with the handshake) have
// been arriving longer than the stall time, so a quiet caller takes one of
// their places, and each is closed once its head's time is over, however it
// keeps sending.
TEST_P(TricklingHeads, MakeRoomAndAreClosed) {
    const bool tls = GetParam().tls;
    net::HttpServer::Options o;
    o.maxConnections = 4;
    o.idleTimeoutSeconds = 120;
    o.stallTime = 500ms;
    o.headTimeout = 3s;
    if (tls) {
        o.certFile = pki_->serverCert;
        o.keyFile = pki_->serverKey;
    }
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    std::vector<std::unique_ptr<RawPeer>> tricklers;
    for (int i = 1; i <= 4; ++i) {
        tricklers.push_back(std::make_unique<RawPeer>(port, tls, "127.0.2." + std::to_string(i)));
        tricklers.back()->Send("GET /x HTTP/1.1\r\n");
    }
    std::atomic<int> closedWithoutAnswer{0};
    std::vector<std::thread> threads;
    for (auto& t : tricklers)
        threads.emplace_back([&, peer = t.get()] {
            const auto limit = std::chrono::steady_clock::now() + 40s;
            for (int line = 0; std::chrono::steady_clock::now() < limit; ++line) {
                if (peer->Readable(100ms)) {
                    bool closed = false;
                    if (peer->ReadAll(&closed, 1s).empty() && closed) ++closedWithoutAnswer;
                    return;
                }
                if (!peer->Send("X-L" + std::to_string(line) + ": v\r\n")) {
                    ++closedWithoutAnswer;
                    return;
                }
            }
        });
    // Their heads are older than the stall time (later on a busy machine).
    std::this_thread::sleep_for(1500ms);
    EXPECT_THAT(CallUntilLetIn(port, "127.0.0.9", tls), StartsWith("HTTP/1.1 200 "));
    for (auto& t : threads) t.join();
    EXPECT_EQ(closedWithoutAnswer.load(), 4);
    EXPECT_EQ(server.Count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, TricklingHeads, ::testing::Values(Kind{"Plain", false}, Kind{"Tls", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller that keeps its connection between its requests, idle for less
// time than a flood's silent connections, keeps its place while theirs
// make room, the one that has gone longest without progress first; the
// flood's addresses having had a request answered first changes nothing.
TEST(HttpServerPlaces, TheConnectionLongestWithoutProgressMakesRoom) {
    net::HttpServer::Options o;
    o.maxConnections = 3;
    o.idleTimeoutSeconds = 120;
    o.stallTime = 300ms;
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    RawPeer kept(port, false, "127.0.0.2");
    for (const char* from : {"127.0.1.1", "127.0.1.2"}) {
        RawPeer once(port, false, from);
        once.Send(kGetClose);
        ASSERT_THAT(once.ReadAll(), StartsWith("HTTP/1.1 200 "));
    }
    RawPeer flood1(port, false, "127.0.1.1");
    RawPeer flood2(port, false, "127.0.1.2");
    std::this_thread::sleep_for(300ms);
    kept.Send(kGet);
    ASSERT_THAT(ReadKeptAnswer(kept), StartsWith("HTTP/1.1 200 "));
    std::this_thread::sleep_for(400ms);  // all without progress for longer than the stall time
    EXPECT_THAT(CallUntilLetIn(port, "127.0.0.3"), StartsWith("HTTP/1.1 200 "));
    bool closed = false;
    flood1.ReadAll(&closed, 5s);
    EXPECT_TRUE(closed);  // the oldest of the flood made room
    kept.Send(kGet);
    EXPECT_THAT(ReadKeptAnswer(kept), StartsWith("HTTP/1.1 200 "));  // on its own connection still
}

// A kept connection idle longer than the others goes first, and its address
// is not barred for it: its caller's next connection takes a place.
TEST(HttpServerPlaces, ClosingAKeptConnectionDoesNotBarItsAddress) {
    net::HttpServer::Options o;
    o.maxConnections = 2;
    o.idleTimeoutSeconds = 120;
    o.stallTime = 300ms;
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    RawPeer kept1(port, false, "127.0.0.2");
    kept1.Send(kGet);
    ASSERT_THAT(ReadKeptAnswer(kept1), StartsWith("HTTP/1.1 200 "));
    RawPeer kept2(port, false, "127.0.0.4");
    kept2.Send(kGet);
    ASSERT_THAT(ReadKeptAnswer(kept2), StartsWith("HTTP/1.1 200 "));
    std::this_thread::sleep_for(600ms);
    RawPeer flood(port, false, "127.0.1.1");  // silent
    bool closed = false;
    kept1.ReadAll(&closed, 5s);
    EXPECT_TRUE(closed);  // the oldest kept place was the only one to take
    std::this_thread::sleep_for(600ms);
    EXPECT_THAT(CallUntilLetIn(port, "127.0.0.2"), StartsWith("HTTP/1.1 200 "));
    kept2.ReadAll(&closed, 5s);
    EXPECT_TRUE(closed);  // idle since before the flood's connection opened
}

// Clients that connect and go at once are no newcomers: they take no
// place, so an idle kept connection past its stall time is not closed for
// them, and its caller's next request is answered on it.
TEST(HttpServerPlaces, ClientsThatConnectAndGoTakeNoPlace) {
    net::HttpServer::Options o;
    o.maxConnections = 1;
    o.idleTimeoutSeconds = 120;
    o.stallTime = 1s;
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    RawPeer kept(port, false, "127.0.0.2");
    kept.Send(kGet);
    ASSERT_THAT(ReadKeptAnswer(kept), StartsWith("HTTP/1.1 200 "));
    for (int i = 0; i < 10; ++i) RawPeer(port, false, "127.0.1." + std::to_string(i + 1));  // opened, closed
    // All ten taken in, past the kept connection's stall time (the first
    // of them, taken while the kept one could not be closed yet, waited for
    // it).
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (server.Server().Connections().accepted < 11 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server.Server().Connections().accepted, 11u);
    kept.Send(kGet);
    EXPECT_THAT(ReadKeptAnswer(kept), StartsWith("HTTP/1.1 200 "));
}

// A newcomer's one request, sent once: the answer, whatever it is.
std::string CallOnce(std::uint16_t port, const std::string& from) {
    RawPeer peer(port, false, from);
    peer.Send(kGetClose);
    return peer.ReadAll(nullptr, 60s);
}

// A caller with its kept connection, calling on it, that opens another
// while a flood of one silent connection from each of many addresses holds
// every other place: the new one takes a stalled place of the flood, and
// the kept one stays.
TEST(HttpServerPlaces, AKeptCallersSecondConnectionTakesAFloodsStalledPlace) {
    net::HttpServer::Options o;
    o.maxConnections = 3;
    o.idleTimeoutSeconds = 120;
    o.stallTime = 300ms;
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    RawPeer kept(port, false, "127.0.0.2");
    RawPeer flood1(port, false, "127.0.1.1");
    RawPeer flood2(port, false, "127.0.1.2");
    for (int i = 0; i < 9; ++i) {  // the flood silent for longer than the stall time meanwhile
        kept.Send(kGet);
        ASSERT_THAT(ReadKeptAnswer(kept), StartsWith("HTTP/1.1 200 "));
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_THAT(CallOnce(port, "127.0.0.2"), StartsWith("HTTP/1.1 200 "));
    kept.Send(kGet);
    EXPECT_THAT(ReadKeptAnswer(kept), StartsWith("HTTP/1.1 200 "));  // on its own connection still
}

// Every place taken by fresh connections of many addresses, none stalled
// yet: a newcomer waits for a place instead of being refused, and gets the
// first one that stalls (the server, not accepting meanwhile, looks again
// when one may be closed).
TEST(HttpServerPlaces, ANewcomerAtTheLimitWaitsForAPlaceThatStalls) {
    net::HttpServer::Options o;
    o.maxConnections = 3;
    o.idleTimeoutSeconds = 120;
    o.stallTime = 500ms;
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    std::vector<std::unique_ptr<RawPeer>> flood;
    for (int i = 1; i <= 3; ++i) flood.push_back(std::make_unique<RawPeer>(port, false, "127.0.1." + std::to_string(i)));
    EXPECT_THAT(CallOnce(port, "127.0.0.9"), StartsWith("HTTP/1.1 200 "));
    EXPECT_EQ(server.Count(), 1u);
}

// A place given back while a newcomer waits is its own, not the next
// connection's that arrives (a flood reconnecting at once after each close
// would else take every place given back).
TEST(HttpServerPlaces, APlaceGivenBackGoesToTheNewcomerThatWaits) {
    net::HttpServer::Options o;
    o.maxConnections = 2;
    o.idleTimeoutSeconds = 120;
    o.stallTime = 120s;  // nothing stalls here: only a place given back frees one
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    auto flood1 = std::make_unique<RawPeer>(port, false, "127.0.1.1");
    RawPeer flood2(port, false, "127.0.1.2");
    std::string answer;
    std::thread quiet([&] { answer = CallOnce(port, "127.0.0.9"); });
    // The newcomer is waiting once the server has taken its connection; a
    // refused one would have its answer already.
    std::this_thread::sleep_for(300ms);
    flood1.reset();                                   // gives its place back
    RawPeer flood3(port, false, "127.0.1.3");         // and reconnects at once, from another address
    flood3.Send(kGetClose);
    quiet.join();
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 "));
}

// Callers that keep their connections and call again on them often, never
// silent for the stall time, filling every place from two addresses: an
// idle kept-alive connection of an address holding many makes room for a
// newcomer of another address, which is answered, never refused; and the
// callers whose connection was closed are let in again when they come
// back (a kept connection that the server closed before any answer is
// opened again and the request sent again, as clients do).
TEST(HttpServerPlaces, KeptAliveCallersOfFewAddressesMakeRoomForANewcomer) {
    net::HttpServer::Options o;
    o.maxConnections = 8;
    o.maxConnectionsPerPeer = 4;
    o.idleTimeoutSeconds = 120;
    o.stallTime = 1s;
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    std::atomic<bool> done{false};
    std::atomic<int> unanswered{0};
    std::vector<std::thread> callers;
    std::atomic<int> ready{0};
    for (int i = 0; i < 8; ++i)
        callers.emplace_back([&, i] {
            const std::string from = i < 4 ? "127.0.3.1" : "127.0.3.2";
            auto peer = std::make_unique<RawPeer>(port, false, from);
            bool counted = false;
            while (!done) {
                peer->Send(kGet);
                std::string answer = ReadKeptAnswer(*peer);
                if (answer.empty()) {  // closed while idle: a new connection, the request again
                    peer = std::make_unique<RawPeer>(port, false, from);
                    peer->Send(kGet);
                    answer = ReadKeptAnswer(*peer);
                }
                if (answer.rfind("HTTP/1.1 200 ", 0) != 0) ++unanswered;
                if (!counted) ++ready;
                counted = true;
                std::this_thread::sleep_for(600ms);  // less than the stall time
            }
        });
    while (ready.load() < 8) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(700ms);
    RawPeer newcomer(port, false, "127.0.0.9");
    newcomer.Send(kGetClose);
    EXPECT_THAT(newcomer.ReadAll(nullptr, 60s), StartsWith("HTTP/1.1 200 "));
    std::this_thread::sleep_for(1500ms);  // the callers come back meanwhile
    done = true;
    for (auto& t : callers) t.join();
    EXPECT_EQ(unanswered.load(), 0);
}

// Heads half sent from as many addresses as there are places, all taken in
// together: they do not all come due together a stall time later, so a
// newcomer gets a place before then (before, every one had to wait for the
// whole stall time, and one that came just after a wave for the next).
TEST(HttpServerPlaces, HeadsTakenInTogetherDoNotAllComeDueTogether) {
    net::HttpServer::Options o;
    o.maxConnections = 8;
    o.idleTimeoutSeconds = 120;
    o.stallTime = 6s;
    o.queueWait = 0ms;  // only the stall time here
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<RawPeer>> holders;
    for (int i = 1; i <= 8; ++i) {
        holders.push_back(std::make_unique<RawPeer>(port, false, "127.0.11." + std::to_string(i)));
        holders.back()->Send("GET /x HTTP/1.1\r\n");
    }
    EXPECT_THAT(CallOnce(port, "127.0.0.9"), StartsWith("HTTP/1.1 200 "));
    // None of the holders had gone without progress for the stall time.
    EXPECT_LT(std::chrono::steady_clock::now() - start, o.stallTime);
}

// Many more trickling heads than places, each from an address of its own,
// waiting in the system's queue: the places turn over faster than the stall
// time allows, at most a place's worth within the queue's wait, however
// short the stall time's floor (an eighth of it), so a caller behind them
// is answered within a few seconds of each eight (before, a place came free
// only once a head had trickled for the stall time: 8 s for each eight of
// the queue, over 90 s here).
TEST(HttpServerPlaces, ACallerBehindAQueueOfTricklingHeadsIsTakenIn) {
    net::HttpServer::Options o;
    o.maxConnections = 8;
    o.idleTimeoutSeconds = 120;
    o.headTimeout = 120s;
    o.stallTime = 8s;
    o.queueWait = 1s;
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<RawPeer>> tricklers;
    for (int i = 0; i < 100; ++i) {
        tricklers.push_back(std::make_unique<RawPeer>(port, false, "127.0.20." + std::to_string(i + 1)));
        tricklers.back()->Send("GET /x HTTP/1.1\r\nX-Goteo: g\r\n");
    }
    EXPECT_THAT(CallOnce(port, "127.0.0.9"), StartsWith("HTTP/1.1 200 "));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 50s);
    EXPECT_EQ(server.Count(), 1u);
}

// A caller on a slow network whose head comes in parts, none of them more
// than a moment after the one before, is still sending: a queue of trickling
// heads behind it makes the places turn over faster, but not its own, which
// is answered once whole (before, a head under way was closed under the
// queue's pressure once it had begun an eighth of the stall time ago, or
// half of that, however recently its last part came).
TEST(HttpServerPlaces, AHeadThatKeepsComingInIsNotClosedForTheQueueBehindIt) {
    net::HttpServer::Options o;
    o.maxConnections = 8;
    o.idleTimeoutSeconds = 120;
    o.headTimeout = 120s;
    o.stallTime = 16s;  // the pressure's floor: 2 s without a byte
    o.queueWait = 1s;
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    std::vector<std::unique_ptr<RawPeer>> tricklers;
    auto trickle = [&](int n, int from) {
        for (int i = 0; i < n; ++i) {
            tricklers.push_back(std::make_unique<RawPeer>(port, false, "127.0.21." + std::to_string(from + i)));
            tricklers.back()->Send("GET /x HTTP/1.1\r\nX-Goteo: g\r\n");
        }
    };
    trickle(8, 1);  // every place held
    RawPeer caller(port, false, "127.0.0.9");
    caller.Send("GET /x HTTP/1.1\r\n");
    trickle(100, 20);  // the queue behind it
    // Well past the floor under the old rule, well within the stall time.
    for (int part = 0; part < 12; ++part) {
        std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(caller.Send("X-Parte: " + std::to_string(part) + "\r\n")) << "closed at part " << part;
    }
    caller.Send("Connection: close\r\n\r\n");
    EXPECT_THAT(caller.ReadAll(nullptr, 60s), StartsWith("HTTP/1.1 200 "));
}

// Silent connections over their address's budget are each given a while
// for a head to answer 503; however many of them are waiting, a newcomer
// within its budget still has a stalled place made for it at once, and
// does not wait for them to end.
TEST(HttpServerPlaces, SilentConnectionsOverTheirBudgetDoNotHoldUpANewcomer) {
    net::HttpServer::Options o;
    o.maxConnections = 4;
    o.maxConnectionsPerPeer = 2;
    o.idleTimeoutSeconds = 120;
    o.stallTime = 300ms;
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    std::vector<std::unique_ptr<RawPeer>> holders, over;
    for (const char* from : {"127.0.23.1", "127.0.23.1", "127.0.23.2", "127.0.23.3"})
        holders.push_back(std::make_unique<RawPeer>(port, false, from));
    std::this_thread::sleep_for(400ms);  // every holder past its stall time
    for (int i = 0; i < 100; ++i) over.push_back(std::make_unique<RawPeer>(port, false, "127.0.23.1"));
    RawPeer caller(port, false, "127.0.0.9");
    caller.Send(kGetClose);
    EXPECT_THAT(caller.ReadAll(nullptr, 60s), StartsWith("HTTP/1.1 200 "));
    // It was let in while the first of them still waits its few seconds
    // for a head: had they taken all the room beyond the places, none could
    // be closed for it until one of theirs had ended.
    EXPECT_FALSE(over.front()->Readable(0ms));
    // Those over their budget took no place: the last of them, silent, is
    // closed without an answer (a place would keep it for the idle time).
    bool closed = false;
    EXPECT_EQ(over.back()->ReadAll(&closed, 30s), "");
    EXPECT_TRUE(closed);
}

// Newcomers that wait for a place cost the server nothing meanwhile: they
// wait in the system's queue, not in the server, which looks again only
// when a place is given back. Once places are, every one is answered.
TEST(HttpServerPlaces, WaitingNewcomersCostNothingAndAreAllAnswered) {
    rlimit limit{};  // room for the clients' descriptors and the server's
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    net::HttpServer::Options o;
    o.maxConnections = 256;
    o.idleTimeoutSeconds = 120;
    o.stallTime = 120s;  // the holders keep their places until they go,
    o.queueWait = 0ms;   // however many wait
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    std::vector<std::unique_ptr<RawPeer>> holders, waiting;
    for (int i = 0; i < 256; ++i)
        holders.push_back(std::make_unique<RawPeer>(port, false, "127.0." + std::to_string(5 + i / 200) + "." +
                                                                   std::to_string(i % 200 + 1)));
    for (int i = 0; i < 1000; ++i) {
        waiting.push_back(std::make_unique<RawPeer>(port, false, "127.0.8." + std::to_string(i % 250 + 1)));
        waiting.back()->Send(kGetClose);
    }
    // The process's processor time over two seconds of waiting: the
    // server's threads sleep (a tenth of a core is far more than a
    // woken thread now and then takes, on any machine).
    auto processor = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return std::chrono::seconds(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               std::chrono::microseconds(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
    };
    std::this_thread::sleep_for(200ms);  // the newcomers all queued
    const auto before = processor();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);
    const double cores = std::chrono::duration<double>(processor() - before).count() /
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(cores, 0.1);
    holders.clear();  // every place given back
    int answered = 0;
    for (auto& w : waiting) answered += w->ReadAll(nullptr, 60s).rfind("HTTP/1.1 200 ", 0) == 0;
    EXPECT_EQ(answered, 1000);
    EXPECT_EQ(server.Count(), 1000u);
}

// Newcomers beyond the places hold no descriptor of the server's: a
// process at its descriptor limit still answers a request that holds a
// place, its handler opening a file (before, every waiting newcomer held
// its accepted connection, and the handler's open failed). The server runs
// in a child process with a low descriptor limit.
TEST(HttpServerPlaces, NewcomersBeyondThePlacesLeaveTheHandlerItsDescriptors) {
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        int open = 0;
        for (int fd = 0; fd < 4096; ++fd) open += fcntl(fd, F_GETFD) != -1;
        const rlimit low{static_cast<rlim_t>(open + 48), static_cast<rlim_t>(open + 48)};
        setrlimit(RLIMIT_NOFILE, &low);
        net::HttpServer::Options o;
        o.maxConnections = 8;
        o.threads = 9;  // one for each handler that holds its place, one more
        o.idleTimeoutSeconds = 120;
        o.stallTime = 120s;  // the kept connection keeps its place
        o.queueWait = 0ms;
        net::HttpServer server(
            [](const Request& r) {
                if (r.path == "/hold") pause();  // its place held until the process ends
                const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
                if (fd < 0) return Reply(500, "no descriptor");
                ::close(fd);
                return Reply(200, "ok");
            },
            o);
        server.Start();
        const std::uint16_t port = server.Port();
        if (write(pipeFds[1], &port, sizeof port) != sizeof port) _exit(1);
        for (;;) pause();  // until the parent ends it
    }
    close(pipeFds[1]);
    std::uint16_t port = 0;
    ASSERT_EQ(read(pipeFds[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    struct EndChild {
        pid_t pid;
        ~EndChild() {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } end{child};
    RawPeer kept(port, false, "127.0.9.1");
    kept.Send(kGet);
    ASSERT_THAT(ReadKeptAnswer(kept), StartsWith("HTTP/1.1 200 "));
    std::vector<std::unique_ptr<RawPeer>> holders, waiting;
    for (int i = 0; i < 7; ++i) {
        holders.push_back(std::make_unique<RawPeer>(port, false, "127.0.9.2"));
        holders.back()->Send("GET /hold HTTP/1.1\r\nHost: a\r\n\r\n");
    }
    std::this_thread::sleep_for(300ms);  // the holders' requests with the handler
    for (int i = 0; i < 200; ++i) {
        waiting.push_back(std::make_unique<RawPeer>(port, false, "127.0.10." + std::to_string(i % 200 + 1)));
        waiting.back()->Send(kGetClose);
    }
    std::this_thread::sleep_for(500ms);  // the newcomers queued (or taken, where they are held)
    kept.Send(kGet);
    EXPECT_THAT(ReadKeptAnswer(kept), StartsWith("HTTP/1.1 200 "));
}

// Newcomers that wait while every place is with the handler: once places
// are given back, an address gets no more than its budget, and its
// newcomers beyond it are refused (503) as soon as they are taken.
TEST(HttpServerPlaces, NewcomersThatWaitedKeepToTheirAddresssBudget) {
    net::HttpServer::Options o;
    o.maxConnections = 3;
    o.maxConnectionsPerPeer = 2;
    o.idleTimeoutSeconds = 120;
    std::mutex m;
    std::condition_variable changed;
    bool release = false;
    int inside = 0;
    std::map<std::string, int> now, most;
    RecordingServer server(
        [&](const Request& r) {
            std::unique_lock lock(m);
            ++inside;
            most[r.peerAddress] = std::max(most[r.peerAddress], ++now[r.peerAddress]);
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
            // Once let go, each takes a while: the newcomers that got places
            // are inside together.
            lock.unlock();
            std::this_thread::sleep_for(300ms);
            lock.lock();
            --now[r.peerAddress];
            --inside;
            return Reply(200, "ok");
        },
        o);
    const auto port = server.Server().Port();
    const std::string hold = "GET /hold HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";
    std::vector<std::unique_ptr<RawPeer>> holders;
    for (const char* from : {"127.0.4.1", "127.0.4.2", "127.0.4.3"}) {
        holders.push_back(std::make_unique<RawPeer>(port, false, from));
        holders.back()->Send(hold);
    }
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(changed.wait_for(lock, 60s, [&] { return inside == 3; }));
    }
    // Five newcomers of 127.0.4.1, which holds one place, wait.
    std::vector<std::unique_ptr<RawPeer>> waiting;
    for (int i = 0; i < 5; ++i) {
        waiting.push_back(std::make_unique<RawPeer>(port, false, "127.0.4.1"));
        waiting.back()->Send(hold);
    }
    std::this_thread::sleep_for(300ms);
    {
        std::lock_guard lock(m);
        release = true;
    }
    changed.notify_all();
    int answered = 0, refused = 0;
    for (auto& w : waiting) {
        const std::string answer = w->ReadAll(nullptr, 60s);
        answered += answer.rfind("HTTP/1.1 200 ", 0) == 0;
        refused += answer.rfind("HTTP/1.1 503 ", 0) == 0;
    }
    EXPECT_EQ(answered + refused, 5);
    EXPECT_GE(answered, 1);
    std::lock_guard lock(m);
    EXPECT_LE(most["127.0.4.1"], 2);
}

// Silent connections left with the system hold no place: a caller beside
// them is answered though none of them may be closed for it (their stall
// time an hour, no queue's time), and the server has taken in nobody else;
// one of them that speaks later is served.
TEST(HttpServerPlaces, SilentConnectionsLeftWithTheSystemHoldNoPlace) {
    net::HttpServer::Options o;
    o.maxConnections = 2;
    o.idleTimeoutSeconds = 120;
    o.stallTime = 3600s;
    o.queueWait = 0ms;
    o.silentWait = 120s;
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 1; i <= 8; ++i)
        silent.push_back(std::make_unique<RawPeer>(port, false, "127.0.5." + std::to_string(i)));
    RawPeer caller(port, false, "127.0.0.9");
    caller.Send(kGetClose);
    EXPECT_THAT(caller.ReadAll(), StartsWith("HTTP/1.1 200 "));
    EXPECT_EQ(server.Server().Connections().accepted, 1u);
    silent[3]->Send(kGetClose);
    EXPECT_THAT(silent[3]->ReadAll(), StartsWith("HTTP/1.1 200 "));
    EXPECT_EQ(server.Server().Connections().accepted, 2u);
}

// One that says nothing at all is still taken in after its time, and closed
// at its head's time.
TEST(HttpServerPlaces, ASilentConnectionIsTakenInAfterItsTimeAndClosed) {
    net::HttpServer::Options o;
    o.idleTimeoutSeconds = 1;
    o.silentWait = 1s;
    RecordingServer server(nullptr, o);
    RawPeer silent(server.Server().Port(), false);
    bool closed = false;
    EXPECT_EQ(silent.ReadAll(&closed, 60s), "");
    EXPECT_TRUE(closed);
    EXPECT_EQ(server.Server().Connections().accepted, 1u);
}

}  // namespace places_test
