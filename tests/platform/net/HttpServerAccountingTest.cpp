// What a connection holds of the server's admission (its place, its
// address's count, its room among those refused or being closed) is given
// back by whatever ends it: its client closing, its session ending, or a
// stop of the server before its session began. And no caller waits without
// an answer past the server's wait for a place.
#include "NetTestSupport.h"
#include "RawPeer.h"

#include "platform/net/HttpServerSession.h"

#include <boost/asio/ip/address.hpp>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace nettest;
using ::testing::AnyOf;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace accounting_test {

using namespace std::chrono_literals;

const std::string kGet = "GET /x HTTP/1.1\r\nHost: a\r\n\r\n";
const std::string kGetClose = "GET /x HTTP/1.1\r\nHost: a\r\nConnection: close\r\n\r\n";

// Room for the clients' descriptors and the server's in one process.
void RaiseDescriptorLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

std::string Address(int block, int i) { return "127.0." + std::to_string(block) + "." + std::to_string(i); }

// Reads one whole answer of a kept connection (the body "ok").
std::string ReadKeptAnswer(RawPeer& peer, std::chrono::milliseconds wait = 30s) {
    std::string answer;
    while (answer.find("\r\n\r\nok") == std::string::npos) {
        bool closed = false;
        const std::string more = peer.ReadAll(&closed, 200ms);
        answer += more;
        if (closed || (more.empty() && !peer.Readable(wait))) break;
    }
    return answer;
}

// Every address of `addresses` holds its whole budget at once: each opens
// `budget` connections before any sends, then each asks on all of them;
// the answers, in order.
std::vector<std::string> FullBudgetFromEach(std::uint16_t port, const std::vector<std::string>& addresses,
                                            std::size_t budget,
                                            std::vector<std::unique_ptr<RawPeer>>& kept) {
    for (const auto& from : addresses)
        for (std::size_t i = 0; i < budget; ++i) kept.push_back(std::make_unique<RawPeer>(port, false, from));
    for (auto& peer : kept) peer->Send(kGet);
    std::vector<std::string> answers;
    for (auto& peer : kept) answers.push_back(ReadKeptAnswer(*peer));
    return answers;
}

// Stops of the server while connections arrive from many addresses, some
// silent, some asking, some over their address's budget, some closed to
// make room: once the server has stopped and started again, nothing of
// them is left. Every address holds its whole budget at once, and beside
// silent connections holding every place a newcomer has one of them closed
// for it (before, the sessions a stop destroyed before they began kept
// their places, their addresses' counts and the count of those being
// closed, and the start began from there).
TEST(HttpServerAccounting, StopsDuringABurstLeaveNothingBehind) {
    RaiseDescriptorLimit();
    net::HttpServer::Options o;
    o.maxConnections = 64;
    o.maxConnectionsPerPeer = 4;
    o.threads = 16;  // four network contexts: sessions are posted to others
    o.idleTimeoutSeconds = 120;
    o.stallTime = 100ms;
    // The burst's requests keep the contexts' threads busy, so that
    // sessions wait on them to begin.
    RecordingServer server(
        [](const Request& r) {
            if (r.path == "/slow") std::this_thread::sleep_for(100ms);
            return Reply(200, "ok");
        },
        o);
    const auto port = server.Server().Port();
    std::vector<std::string> addresses;
    for (int i = 1; i <= 16; ++i) addresses.push_back(Address(40, i));
    for (int round = 0; round < 8; ++round) {
        std::atomic<bool> done{false};
        std::atomic<int> opened{0};
        std::thread burst([&] {
            std::vector<std::unique_ptr<RawPeer>> peers;
            for (int i = 0; !done && i < 3000; ++i) {
                try {
                    peers.push_back(std::make_unique<RawPeer>(port, false, addresses[i % addresses.size()]));
                } catch (const std::exception&) {
                    continue;  // the listener closed or is not open yet
                }
                if (i % 3 == 0) peers.back()->Send("GET /slow HTTP/1.1\r\nHost: a\r\n\r\n");
                if (peers.size() > 400) peers.erase(peers.begin());
                ++opened;
            }
        });
        // Stopped while it takes connections in.
        const auto accepted = server.Server().Connections().accepted;
        while (server.Server().Connections().accepted < accepted + 150 && opened.load() < 3000)
            std::this_thread::sleep_for(1ms);
        server.Server().Stop();
        server.Server().Start();
        done = true;
        burst.join();
    }
    // With every client of the burst gone, a stop and a start.
    server.Server().Stop();
    server.Server().Start();

    std::vector<std::unique_ptr<RawPeer>> kept;
    const auto answers = FullBudgetFromEach(port, addresses, 4, kept);
    int refused = 0, other = 0;
    for (const auto& a : answers) {
        refused += a.rfind("HTTP/1.1 503 ", 0) == 0;
        other += a.rfind("HTTP/1.1 200 ", 0) != 0;
    }
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(other, 0);
    // Every place held, all of them idle past the stall time: a newcomer
    // of another address has one closed for it.
    std::this_thread::sleep_for(300ms);
    RawPeer newcomer(port, false, Address(41, 1));
    newcomer.Send(kGetClose);
    EXPECT_THAT(newcomer.ReadAll(nullptr, 30s), StartsWith("HTTP/1.1 200 "));
}

struct Callers {
    const char* name;
    int addresses;
    int connections;  // in all, dealt among the addresses
};
void PrintTo(const Callers& c, std::ostream* os) { *os << c.name; }

class ConnectCallClose : public ::testing::TestWithParam<Callers> {};

// Callers as a load tool makes them: each connection asks once and is
// closed, and its caller connects again at once, many at a time from one
// address or a few, each address under its budget. Not one of them is
// refused or closed without an answer (before, an address's count still
// held the connections whose clients had closed while their sessions,
// behind the handlers of their context, had not ended yet: past the
// budget they were refused 503, past the room for those closed without an
// answer).
TEST_P(ConnectCallClose, CallersUnderTheirBudgetAreAllAnswered) {
    RaiseDescriptorLimit();
    const Callers callers = GetParam();
    net::HttpServer::Options o;
    o.maxConnections = 512;
    o.maxConnectionsPerPeer = 64;
    o.threads = 16;
    o.idleTimeoutSeconds = 10;
    RecordingServer server(
        [](const Request&) {
            std::this_thread::sleep_for(5ms);  // a handler's work holds its thread
            return Reply(200, "ok");
        },
        o);
    const auto port = server.Server().Port();
    std::atomic<int> calls{0}, refused{0}, unanswered{0};
    constexpr int kCalls = 4000;
    std::vector<std::thread> threads;
    for (int c = 0; c < callers.connections; ++c)
        threads.emplace_back([&, from = Address(42, 1 + c % callers.addresses)] {
            while (calls.fetch_add(1) < kCalls) {
                // HTTP/1.1 without "Connection: close": the client closes
                // once it has read the answer.
                RawPeer peer(port, false, from);
                peer.Send(kGet);
                const std::string answer = ReadKeptAnswer(peer);
                if (answer.rfind("HTTP/1.1 503 ", 0) == 0) ++refused;
                else if (answer.rfind("HTTP/1.1 200 ", 0) != 0) ++unanswered;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(unanswered.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(LoadTool, ConnectCallClose,
                         ::testing::Values(Callers{"FiftyFromOneAddress", 1, 50},
                                           Callers{"TwoHundredFromFour", 4, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

// Clients from many addresses that send request after request on their
// connection and read none of the answers, their receive windows small:
// the server's writes to them stop moving. They fill every place with
// more of them waiting behind, and a newcomer is still answered: an answer
// that has not moved for the stall time is no progress (before, a
// connection whose answer was being written was never closed to make
// room, and its write waited for the idle time).
TEST(HttpServerAccounting, AnswersNobodyReadsMakeRoom) {
    RaiseDescriptorLimit();
    net::HttpServer::Options o;
    o.maxConnections = 16;
    o.idleTimeoutSeconds = 120;
    o.stallTime = 500ms;
    const std::string big(256 * 1024, 'b');
    RecordingServer server([&](const Request& r) { return Reply(200, r.path == "/big" ? big : "ok"); }, o);
    const auto port = server.Server().Port();
    std::string pipeline;
    for (int i = 0; i < 64; ++i) pipeline += "GET /big HTTP/1.1\r\nHost: a\r\n\r\n";
    std::vector<std::unique_ptr<RawPeer>> readers;
    for (int i = 1; i <= 48; ++i) {
        readers.push_back(std::make_unique<RawPeer>(port, false, Address(43, i), 4096));
        readers.back()->Send(pipeline);
    }
    // Every place taken by them, and their answers stuck.
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (server.Count() < 16 && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
    ASSERT_GE(server.Count(), 16u);
    RawPeer newcomer(port, false, Address(44, 1));
    newcomer.Send(kGetClose);
    EXPECT_THAT(newcomer.ReadAll(nullptr, 30s), StartsWith("HTTP/1.1 200 "));
}

// Every place held by an address of its own whose caller keeps its
// connection and calls again and again, never without progress for the
// stall time: newcomers are not left in the queue without an answer, each
// gets one (200 or 503 with "Retry-After") within the server's wait for a
// place (before, they waited in the listen queue with no end).
TEST(HttpServerAccounting, NewcomersBesideBusyCallersAreAnsweredWithinTheWait) {
    RaiseDescriptorLimit();
    net::HttpServer::Options o;
    o.maxConnections = 64;
    o.maxConnectionsPerPeer = 4;
    o.idleTimeoutSeconds = 120;
    o.stallTime = 3s;
    o.placeWait = 1s;
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    std::atomic<bool> done{false};
    std::atomic<int> ready{0}, failed{0};
    std::vector<std::thread> busy;
    for (int i = 1; i <= 64; ++i)
        busy.emplace_back([&, from = Address(45, i)] {
            RawPeer peer(port, false, from);
            bool counted = false;
            while (!done) {
                peer.Send(kGet);
                if (ReadKeptAnswer(peer).rfind("HTTP/1.1 200 ", 0) != 0) {
                    ++failed;
                    return;
                }
                if (!counted) ++ready;
                counted = true;
                std::this_thread::sleep_for(300ms);
            }
        });
    while (ready.load() < 64 && failed.load() == 0) std::this_thread::sleep_for(10ms);
    std::vector<std::unique_ptr<RawPeer>> newcomers;
    for (int i = 1; i <= 8; ++i) {
        newcomers.push_back(std::make_unique<RawPeer>(port, false, Address(46, i)));
        newcomers.back()->Send(kGetClose);
    }
    for (auto& n : newcomers) {
        const std::string answer = n->ReadAll(nullptr, 30s);
        EXPECT_THAT(answer, AnyOf(StartsWith("HTTP/1.1 200 "), StartsWith("HTTP/1.1 503 ")));
        if (answer.rfind("HTTP/1.1 503 ", 0) == 0) {
            EXPECT_THAT(answer, HasSubstr("Retry-After: 5\r\n"));
        }
    }
    done = true;
    for (auto& t : busy) t.join();
    EXPECT_EQ(failed.load(), 0);  // the busy callers kept their places
}

// A connection whose request its session has read but not yet looked at
// (its context's thread busy, or held up by the admission's lock) is a
// caller on its way, however long it was idle before: a newcomer has
// another, idle one closed for it, and with none other to close it waits
// (before, the read request counted as more of the time without progress,
// and under a flood the calls of a load tool and of kept-alive callers
// were closed unanswered).
TEST(HttpServerAccounting, ARequestReadButNotYetLookedAtIsNeverClosedToMakeRoom) {
    using Phase = net::detail::ConnectionSlot::Phase;
    using Admission = net::detail::SessionShared::Admission;
    net::detail::SessionShared shared;
    shared.options.maxConnections = 2;
    shared.options.stallTime = 100ms;
    std::chrono::steady_clock::time_point retry;
    std::shared_ptr<net::detail::ConnectionSlot> asked, idle, newcomer, later;
    ASSERT_EQ(shared.Admit("192.0.2.1", 0, asked, retry), Admission::Serve);
    ASSERT_EQ(shared.Admit("192.0.2.2", 0, idle, retry), Admission::Serve);
    // Each made a call, was answered and waits for its next one; `asked`
    // has been idle longer, and its next request has just been read.
    for (const auto& slot : {asked, idle}) {
        slot->activity.Note(kGet.size());
        shared.HeadBegins(*slot);
        for (const Phase phase : {Phase::Body, Phase::Handling, Phase::Writing, Phase::Waiting})
            ASSERT_TRUE(shared.SetPhase(*slot, phase));
    }
    asked->since -= 3s;
    idle->since -= 2s;
    asked->activity.Note(kGet.size());

    ASSERT_EQ(shared.Admit("192.0.2.3", 0, newcomer, retry), Admission::Serve);
    EXPECT_TRUE(idle->evicted);
    EXPECT_FALSE(asked->evicted);
    EXPECT_EQ(shared.Admit("192.0.2.4", 0, later, retry), Admission::Full);
    EXPECT_FALSE(asked->evicted);
}

// A connection taken in whose session has not begun yet (its context's
// thread busy) but whose request has arrived is a caller on its way too,
// however long since it was taken in: a newcomer has a silent one closed
// for it, and with none other to close it waits (before, the admission
// learnt of a connection's descriptor only once its session began, and on
// a busy service beside thousands of silent newcomers a quiet caller's
// request, there whole, was closed unanswered).
TEST(HttpServerAccounting, ARequestThereBeforeItsSessionBeganIsNeverClosedToMakeRoom) {
    using Admission = net::detail::SessionShared::Admission;
    net::detail::SessionShared shared;
    shared.options.maxConnections = 2;
    shared.options.stallTime = 100ms;
    int caller[2], quiet[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, caller), 0);
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, quiet), 0);
    ASSERT_EQ(::write(caller[1], kGet.data(), kGet.size()), static_cast<ssize_t>(kGet.size()));
    std::chrono::steady_clock::time_point retry;
    std::shared_ptr<net::detail::ConnectionSlot> asked, silent, newcomer, later;
    ASSERT_EQ(shared.Admit("192.0.2.1", 0, asked, retry, false, caller[0]), Admission::Serve);
    ASSERT_EQ(shared.Admit("192.0.2.2", 0, silent, retry, false, quiet[0]), Admission::Serve);
    // Neither session has begun; both were taken in long ago, `asked` first.
    asked->since -= 3s;
    silent->since -= 2s;

    // A queue behind the newcomers, as beside a flood.
    ASSERT_EQ(shared.Admit("192.0.2.3", 8, newcomer, retry, false, -1), Admission::Serve);
    EXPECT_TRUE(silent->evicted);
    EXPECT_FALSE(asked->evicted);
    EXPECT_EQ(shared.Admit("192.0.2.4", 8, later, retry, false, -1), Admission::Full);
    EXPECT_FALSE(asked->evicted);
    for (const int fd : {caller[0], caller[1], quiet[0], quiet[1]}) ::close(fd);
}

// The budget is shared by what one client holds: an IPv6 /64 (one machine
// or one customer line has all of it), an IPv4 address, and an IPv4
// address however it is written.
TEST(HttpServerAccounting, AddressesShareTheirBudgetByTheirSixtyFour) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:fffe", true},
        {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
        {"fe80::1", "fe80::2", true},
        {"::ffff:192.0.2.7", "192.0.2.7", true},
        {"192.0.2.7", "192.0.2.8", false},
        {"::1", "::2", true},
        {"127.0.0.1", "::1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        const auto a = net::detail::ShareOf(boost::asio::ip::make_address(c.a));
        const auto b = net::detail::ShareOf(boost::asio::ip::make_address(c.b));
        EXPECT_EQ(a == b, c.same) << a << " " << b;
    }
}

}  // namespace accounting_test

namespace accounting_test {

// A connection from each of as many addresses as there are places, each
// sending nothing, and more of them waiting in the listen queue: a caller
// behind them is taken in as the queue is, not after the silent ones'
// whole stall time (before, a connection that had received nothing kept
// its place for its share of the stall time, half of it at least, however
// long the queue behind it).
TEST(HttpServerAccounting, SilentConnectionsFromManyAddressesLetTheQueueIn) {
    RaiseDescriptorLimit();
    net::HttpServer::Options o;
    o.maxConnections = 16;
    o.idleTimeoutSeconds = 300;
    o.stallTime = 80s;  // its eighth, the floor of a connection just opened, is 10 s
    o.queueWait = 1s;
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int i = 1; i <= 24; ++i) silent.push_back(std::make_unique<RawPeer>(port, false, Address(47, i)));
    RawPeer caller(port, false, Address(48, 1));
    const auto start = std::chrono::steady_clock::now();
    caller.Send(kGetClose);
    const std::string answer = caller.ReadAll(nullptr, 120s);
    EXPECT_THAT(answer, StartsWith("HTTP/1.1 200 "));
    // Under the half of the stall time that the rule of before kept each
    // silent place for: the floor, and whatever a loaded machine adds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 35s);
}

// Two addresses at their budget hold every place with heads that keep
// trickling in, never whole. A newcomer from an address holding none has
// one of them closed for it and is answered. A newcomer from one of the
// two gains nothing by closing the other's (each one closed would
// reconnect and close another, as fast as they can connect): none of
// theirs is closed for it before the stall time.
TEST(HttpServerAccounting, ANewcomerFromAnAddressHoldingAsManyClosesNoneOfTheirs) {
    RaiseDescriptorLimit();
    net::HttpServer::Options o;
    o.maxConnections = 16;
    o.maxConnectionsPerPeer = 9;
    o.idleTimeoutSeconds = 300;
    o.headTimeout = 300s;
    o.stallTime = 80s;  // an address of 8: 5 to 10 s; one connection's worth: 40 to 80 s
    o.queueWait = 1s;
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    std::vector<std::unique_ptr<RawPeer>> heads;
    for (int a = 1; a <= 2; ++a)
        for (int i = 0; i < 8; ++i) {
            heads.push_back(std::make_unique<RawPeer>(port, false, Address(49, a)));
            heads.back()->Send("GET /x HTTP/1.1\r\n");
        }
    std::atomic<bool> done{false};
    std::atomic<int> closed{0};
    std::thread trickle([&] {
        while (!done) {
            for (auto& h : heads)
                if (h && !h->Send("X-A: a\r\n")) {
                    ++closed;
                    h.reset();
                }
            for (int i = 0; i < 5 && !done; ++i) std::this_thread::sleep_for(100ms);
        }
    });
    // It keeps its connection, and so the place it was given.
    RawPeer other(port, false, Address(50, 1));
    other.Send(kGet);
    EXPECT_THAT(ReadKeptAnswer(other, 60s), StartsWith("HTTP/1.1 200 "));
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (closed.load() < 1 && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(closed.load(), 1) << "the head closed for the newcomer from elsewhere";
    // Past the time an address of 8 would have one of its connections
    // closed (10 s at most), and a good while more.
    RawPeer same(port, false, Address(49, 1));
    same.Send(kGetClose);
    EXPECT_FALSE(same.Readable(20s)) << "the newcomer was answered or closed";
    EXPECT_EQ(closed.load(), 1) << "a trickling head was closed for it";
    done = true;
    trickle.join();
}

// A load tool at its address's budget, each of its new connections with its
// request still on its way (a slow network, a busy machine), beside a
// newcomer from an address holding none: the newcomer waits for a place,
// none of the tool's connections is closed for it before its request came,
// and every call is answered (before, a connection of an address holding
// 64 could be closed a 64th of its share of the stall time after opening).
TEST(HttpServerAccounting, ALoadToolsConnectionsOnTheirWayAreNotClosedForANewcomer) {
    RaiseDescriptorLimit();
    net::HttpServer::Options o;
    o.maxConnections = 64;
    o.maxConnectionsPerPeer = 64;
    o.idleTimeoutSeconds = 300;
    o.stallTime = 160s;  // an address of 64: 1.25 to 2.5 s; a connection just opened keeps 20 s
    o.queueWait = 0ms;   // no queue's pressure here
    RecordingServer server(nullptr, o);
    const auto port = server.Server().Port();
    std::vector<std::unique_ptr<RawPeer>> tool;
    for (int i = 0; i < 64; ++i) tool.push_back(std::make_unique<RawPeer>(port, false, Address(51, 1)));
    RawPeer newcomer(port, false, Address(52, 1));
    newcomer.Send(kGetClose);
    const auto limit = std::chrono::steady_clock::now() + 60s;
    while (server.Server().Connections().accepted < 65 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(server.Server().Connections().accepted, 65u);
    // Past the time its address's count alone would give each.
    std::this_thread::sleep_for(4s);
    for (auto& peer : tool) peer->Send(kGetClose);
    int answered = 0;
    for (auto& peer : tool) answered += peer->ReadAll(nullptr, 60s).rfind("HTTP/1.1 200 ", 0) == 0;
    EXPECT_EQ(answered, 64);
    EXPECT_THAT(newcomer.ReadAll(nullptr, 60s), StartsWith("HTTP/1.1 200 "));
}

}  // namespace accounting_test
