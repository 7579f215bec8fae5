#include "platform/net/HttpServer.h"

#include "platform/net/HttpServerSession.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <atomic>
#include <chrono>
#include <iterator>
#include <limits>
#include <mutex>
#include <thread>

namespace net {

namespace asio = boost::asio;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;

std::string HttpServer::Request::QueryValue(std::string_view name) const {
    for (const auto& [n, v] : query)
        if (n == name) return v;
    return {};
}

bool HttpServer::Request::HasQuery(std::string_view name) const {
    for (const auto& p : query)
        if (p.first == name) return true;
    return false;
}

std::vector<std::string> HttpServer::Request::QueryValues(std::string_view name) const {
    std::vector<std::string> out;
    for (const auto& [n, v] : query)
        if (n == name) out.push_back(v);
    return out;
}

void detail::SessionShared::Report(const std::string& what) {
    rtl::CurrentReporter().Error("Servidor HTTP", "Error al atender una conexión; se cierra y el servidor sigue.",
                                 what);
}

HttpServer::Response detail::SessionShared::Call(const HttpServer::Request& request) const {
    try {
        return handler(request);
    } catch (...) {
        HttpServer::Response r;
        r.status = 500;
        return r;
    }
}

namespace {

using Clock = std::chrono::steady_clock;

// How many queued connections are taken at once after one was announced.
constexpr int kAcceptBurst = 256;

// Peers remembered as displaced, beyond which the expired ones are
// forgotten (and all of them, if that is not enough).
constexpr std::size_t kMaxDisplaced = 4096;

}  // namespace

Clock::time_point detail::SessionShared::BodyDue(Clock::time_point bodyStart, std::uint64_t received) const {
    Clock::duration more{};
    if (options.bodyMinBytesPerSecond > 0)
        more = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
            static_cast<double>(received) / static_cast<double>(options.bodyMinBytesPerSecond)));
    return bodyStart + Idle() + more;
}

Clock::duration detail::SessionShared::HeadTime() const {
    return options.headTimeout > std::chrono::milliseconds::zero() ? Clock::duration(options.headTimeout)
                                                                   : Clock::duration(Idle());
}

Clock::duration detail::SessionShared::StallTime() const { return options.stallTime; }

std::size_t detail::SessionShared::RequestLimit() const {
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    return options.bodyLimit > most - kHeadLimit ? most : kHeadLimit + options.bodyLimit;
}

bool detail::SessionShared::Stalled(const ConnectionSlot& slot, Clock::time_point now) const {
    const auto stall = StallTime();
    if (slot.phase == ConnectionSlot::Phase::Handling) return false;
    if (now - slot.activity.Last() >= stall) return true;
    // A head that keeps trickling in is no better than a silent one.
    if (slot.phase == ConnectionSlot::Phase::Waiting) return slot.headStarted && now - slot.headStart >= stall;
    if (now - slot.bodyStart < stall) return false;
    const double seconds = std::chrono::duration<double>(now - slot.bodyStart - stall).count();
    const auto received = static_cast<double>(slot.activity.bytes.load() - slot.bytesAtBody);
    return received < seconds * static_cast<double>(options.bodyMinBytesPerSecond);
}

std::shared_ptr<detail::ConnectionSlot> detail::SessionShared::NewSlotLocked(const std::string& peer,
                                                                              const asio::any_io_executor& executor) {
    auto slot = std::make_shared<ConnectionSlot>();
    slot->peer = peer;
    slot->executor = executor;
    slots.push_back(slot);
    ++perPeer[peer];
    return slot;
}

bool detail::SessionShared::CallerLocked(const std::string& peer, Clock::time_point now) const {
    const auto c = callers.find(peer);
    return c != callers.end() && now - c->second < kCallerTime;
}

std::tuple<bool, bool, std::size_t> detail::SessionShared::WaitRankLocked(const std::string& peer,
                                                                           Clock::time_point now) const {
    const auto d = displaced.find(peer);
    const bool isDisplaced = d != displaced.end() && now - d->second < Idle();
    const auto p = perPeer.find(peer);
    return {isDisplaced, !CallerLocked(peer, now), p == perPeer.end() ? 0 : p->second};
}

void detail::SessionShared::GrantLocked() {
    const auto now = Clock::now();
    while (!waiters.empty() && (options.maxConnections == 0 || slots.size() < options.maxConnections)) {
        // The best by rank, the oldest among equals.
        auto best = waiters.begin();
        auto bestRank = WaitRankLocked((*best)->peer, now);
        for (auto it = std::next(waiters.begin()); it != waiters.end(); ++it) {
            const auto rank = WaitRankLocked((*it)->peer, now);
            if (rank < bestRank) {
                best = it;
                bestRank = rank;
            }
        }
        (*best)->granted = NewSlotLocked((*best)->peer, (*best)->executor);
        waiters.erase(best);
    }
}

bool detail::SessionShared::WaitLocked(const std::string& peer, const asio::any_io_executor& executor,
                                       std::shared_ptr<PlaceWaiter>& waiter) {
    std::size_t own = 0;
    for (const auto& w : waiters)
        if (w->peer == peer && ++own >= kMaxWaitingPerPeer) return false;
    const auto now = Clock::now();
    if (waiters.size() >= kMaxWaiting) {
        auto worst = waiters.begin();
        auto worstRank = WaitRankLocked((*worst)->peer, now);
        for (auto it = std::next(waiters.begin()); it != waiters.end(); ++it) {
            const auto rank = WaitRankLocked((*it)->peer, now);
            if (rank > worstRank) {
                worst = it;
                worstRank = rank;
            }
        }
        // Only a newcomer of a better kind (not displaced, a caller) takes
        // a waiting one's turn: among equals the first come keeps it.
        const auto rank = WaitRankLocked(peer, now);
        if (!(std::make_pair(std::get<0>(rank), std::get<1>(rank)) <
              std::make_pair(std::get<0>(worstRank), std::get<1>(worstRank))))
            return false;
        (*worst)->dropped = true;
        waiters.erase(worst);
    }
    waiter = std::make_shared<PlaceWaiter>();
    waiter->peer = peer;
    waiter->executor = executor;
    waiter->since = now;
    waiters.push_back(waiter);
    return true;
}

detail::SessionShared::Admission detail::SessionShared::Admit(const std::string& peer,
                                                              const asio::any_io_executor& executor,
                                                              std::shared_ptr<ConnectionSlot>& slot,
                                                              std::shared_ptr<PlaceWaiter>& waiter) {
    std::vector<std::shared_ptr<ConnectionSlot>> evict;
    Admission admission = Admission::Serve;
    {
        std::lock_guard lock(slotsMutex);
        bool forAll = false;
        admission = AdmitLocked(peer, executor, slot, evict, forAll);
        if (admission == Admission::Refuse && forAll && options.placeWait > std::chrono::milliseconds::zero() &&
            WaitLocked(peer, executor, waiter))
            admission = Admission::Wait;
    }
    Close(evict);
    if (admission == Admission::Refuse) {
        if (refusing.load() >= kMaxRefusing) return Admission::Close;
        ++refusing;  // the session's OpenConnection gives it back
    }
    return admission;
}

std::shared_ptr<detail::ConnectionSlot> detail::SessionShared::TryPlace(const std::shared_ptr<PlaceWaiter>& waiter,
                                                                         bool& over) {
    std::vector<std::shared_ptr<ConnectionSlot>> evict;
    std::shared_ptr<ConnectionSlot> slot;
    {
        std::lock_guard lock(slotsMutex);
        if (waiter->granted) return std::move(waiter->granted);
        over = waiter->dropped;
        if (over) return nullptr;
        bool forAll = false;
        if (AdmitLocked(waiter->peer, waiter->executor, slot, evict, forAll) == Admission::Serve)
            waiters.remove(waiter);
    }
    Close(evict);
    return slot;
}

void detail::SessionShared::StopWaiting(const std::shared_ptr<PlaceWaiter>& waiter) {
    std::lock_guard lock(slotsMutex);
    waiters.remove(waiter);
    if (const auto granted = std::move(waiter->granted)) {
        granted->evicted = true;
        if (--perPeer[granted->peer] == 0) perPeer.erase(granted->peer);
        slots.remove(granted);
        GrantLocked();
    }
}

detail::SessionShared::Admission detail::SessionShared::AdmitLocked(
    const std::string& peer, const asio::any_io_executor& executor, std::shared_ptr<ConnectionSlot>& slot,
    std::vector<std::shared_ptr<ConnectionSlot>>& evict, bool& forAll) {
    Admission admission = Admission::Serve;
    {
        const auto now = Clock::now();
        auto held = [&](const std::string& of) {
            const auto it = perPeer.find(of);
            return it == perPeer.end() ? std::size_t{0} : it->second;
        };
        // A peer that lost a connection to make room a moment ago takes no
        // other peer's place in turn: else the peers of a flood take places
        // from one another in an endless round, and every connection of
        // theirs is always a new one.
        const bool displacedPeer = [&] {
            const auto d = displaced.find(peer);
            return d != displaced.end() && now - d->second < Idle();
        }();
        auto stalled = [&](const ConnectionSlot& s) { return Stalled(s, now); };
        // A connection that has had a request answered (a caller keeping its
        // connection) is closed only when no other will do: `keepers` says
        // whether such may be chosen in this round.
        // So is one of a caller (an address a request of which reached
        // the handler lately), such as the connection a caller opens beside
        // its kept one.
        // And even then only once it has stalled: a caller's connection
        // that is sending its request is no flood's to take.
        bool keepers = false;
        auto mayGo = [&](const ConnectionSlot& s) {
            if (!s.served && !CallerLocked(s.peer, now)) return true;
            return keepers && stalled(s);
        };
        // Not inside a request: may be closed to make room.
        auto idle = [&](const ConnectionSlot& s) {
            if (!mayGo(s)) return false;
            return s.phase == ConnectionSlot::Phase::Waiting || (s.phase == ConnectionSlot::Phase::Body && stalled(s));
        };
        // A newcomer of the same peer takes the place of one that has sent
        // nothing for a while, and never of a body (stalled or not): else
        // a peer holding many connections would renew them as fast as it
        // can open new ones, and the server would spend itself on its new
        // connections (TLS handshakes) while its bodies, always new ones,
        // never stalled.
        auto idleForOwn = [&](const ConnectionSlot& s) {
            return mayGo(s) && s.phase == ConnectionSlot::Phase::Waiting && stalled(s);
        };
        auto leave = [&](std::list<std::shared_ptr<ConnectionSlot>>::iterator it) {
            ConnectionSlot& s = **it;
            s.evicted = true;
            if (displaced.size() >= kMaxDisplaced) {
                std::erase_if(displaced, [&](const auto& d) { return now - d.second >= Idle(); });
                if (displaced.size() >= kMaxDisplaced) displaced.clear();
            }
            // A kept connection closed between requests is no flood's: its
            // address is not barred.
            if (!(s.served && !s.headStarted)) displaced[s.peer] = now;
            if (--perPeer[s.peer] == 0) perPeer.erase(s.peer);
            evict.push_back(*it);
            slots.erase(it);
        };
        // For the peer's own limit: its own oldest connection not inside a
        // request leaves its place.
        auto makeRoomOfPeer = [&] {
            for (auto it = slots.begin(); it != slots.end(); ++it)
                if ((*it)->peer == peer && idleForOwn(**it)) {
                    leave(it);
                    return true;
                }
            return false;
        };
        // For the limit in all: the oldest connection not inside a request
        // of the peer that holds the most, provided that peer holds more
        // than the newcomer's would after the exchange (the newcomer's own
        // peer may always give one of its own). Many peers each under their
        // own limit then take places from one another, never from a peer
        // that holds few, whose whole request is served.
        // What a peer holds for the comparison: its kept connections (a
        // caller's, between its requests) do not make it one that holds
        // many, so the one it opens beside never goes for a flood's.
        std::unordered_map<std::string, std::size_t> keptOf;
        auto count = [&](const std::string& of) {
            const auto k = keptOf.find(of);
            return held(of) - (k == keptOf.end() ? 0 : k->second);
        };
        auto makeRoomFairly = [&] {
            keptOf.clear();
            for (const auto& s : slots)
                if (s->served) ++keptOf[s->peer];
            const std::size_t own = count(peer);
            auto chosen = slots.end();
            std::size_t most = 0;
            for (auto it = slots.begin(); it != slots.end(); ++it) {
                const ConnectionSlot& s = **it;
                if (s.peer == peer ? !idleForOwn(s) : !idle(s)) continue;
                const std::size_t n = count(s.peer);
                if (s.peer != peer && (n < own + 2 || displacedPeer)) continue;
                if (chosen == slots.end() || n > most) {
                    chosen = it;
                    most = n;
                }
            }
            if (chosen == slots.end()) return false;
            leave(chosen);
            return true;
        };
        // Failing that, for a peer that holds none or one (a caller with
        // its kept connection that opens another): the oldest stalled
        // connection of another peer that holds at least one and fewer than
        // the newcomer's would after the exchange plus two (a flood of one
        // half-sent request from each of many addresses would else take
        // every place).
        auto takeStalledPlace = [&] {
            const std::size_t own = held(peer);
            if (own > 1 || displacedPeer) return false;
            for (auto it = slots.begin(); it != slots.end(); ++it) {
                const std::size_t n = held((*it)->peer);
                if ((*it)->peer != peer && n >= 1 && n < own + 2 && mayGo(**it) && stalled(**it)) {
                    leave(it);
                    return true;
                }
            }
            return false;
        };
        // Every connection that has not had a request answered goes before
        // any that has.
        auto makeRoom = [&](auto&& rule) {
            keepers = false;
            if (rule()) return true;
            keepers = true;
            return rule();
        };
        if (options.maxConnectionsPerPeer > 0 && held(peer) >= options.maxConnectionsPerPeer &&
            !makeRoom(makeRoomOfPeer))
            admission = Admission::Refuse;
        if (admission == Admission::Serve && options.maxConnections > 0 && slots.size() >= options.maxConnections &&
            !makeRoom([&] { return makeRoomFairly() || takeStalledPlace(); })) {
            admission = Admission::Refuse;
            forAll = true;
        }
        if (admission == Admission::Serve) slot = NewSlotLocked(peer, executor);
    }
    return admission;
}

void detail::SessionShared::Release(const std::shared_ptr<ConnectionSlot>& slot) {
    std::lock_guard lock(slotsMutex);
    if (slot->evicted) return;  // its place was given away already
    slot->evicted = true;
    if (--perPeer[slot->peer] == 0) perPeer.erase(slot->peer);
    for (auto it = slots.begin(); it != slots.end(); ++it)
        if (it->get() == slot.get()) {
            slots.erase(it);
            break;
        }
    // The place goes to a newcomer that waits for one before a later
    // connection (a flood's reconnection) can take it.
    GrantLocked();
}

asio::awaitable<std::shared_ptr<detail::ConnectionSlot>> detail::WaitForPlace(SessionShared& shared,
                                                                              std::shared_ptr<PlaceWaiter> waiter) {
    // Given up whatever ends the wait (the server's stop destroys it too).
    struct Leave {
        SessionShared& shared;
        std::shared_ptr<PlaceWaiter> waiter;
        ~Leave() {
            if (waiter) shared.StopWaiting(waiter);
        }
    } leave{shared, waiter};
    asio::steady_timer timer(co_await asio::this_coro::executor);
    const auto due = waiter->since + shared.options.placeWait;
    for (;;) {
        bool over = false;
        if (auto slot = shared.TryPlace(waiter, over)) {
            leave.waiter.reset();
            co_return slot;
        }
        const auto now = Clock::now();
        if (over || now >= due) break;
        // A place given back is granted at once; a stalled one is looked
        // for again at this pace.
        timer.expires_after(std::min<Clock::duration>(std::chrono::milliseconds(50), due - now));
        boost::system::error_code ec;
        co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
    co_return nullptr;
}

bool detail::SessionShared::SetPhase(ConnectionSlot& slot, ConnectionSlot::Phase phase) {
    std::lock_guard lock(slotsMutex);
    if (slot.evicted) return false;
    if (phase == ConnectionSlot::Phase::Body && slot.phase != phase) {
        slot.bodyStart = Clock::now();
        slot.bytesAtBody = slot.activity.bytes.load();
    }
    if (slot.phase == ConnectionSlot::Phase::Handling && phase == ConnectionSlot::Phase::Waiting) slot.served = true;
    if (phase == ConnectionSlot::Phase::Handling) {
        const auto now = Clock::now();
        if (callers.size() >= kMaxDisplaced && !callers.contains(slot.peer)) {
            std::erase_if(callers, [&](const auto& c) { return now - c.second >= kCallerTime; });
            if (callers.size() >= kMaxDisplaced) callers.clear();
        }
        callers[slot.peer] = now;
    }
    // The head's time ends with it; over TLS the first one's began with
    // the handshake, before its Waiting.
    if (phase != ConnectionSlot::Phase::Waiting || slot.phase != ConnectionSlot::Phase::Waiting)
        slot.headStarted = false;
    slot.phase = phase;
    return true;
}

Clock::time_point detail::SessionShared::HeadBegins(ConnectionSlot& slot) {
    std::lock_guard lock(slotsMutex);
    if (!slot.headStarted) {
        slot.headStart = Clock::now();
        slot.headStarted = true;
    }
    return slot.headStart;
}

bool detail::SessionShared::HeadStarted(ConnectionSlot& slot) {
    std::lock_guard lock(slotsMutex);
    return slot.headStarted;
}

void detail::SessionShared::Close(const std::vector<std::shared_ptr<ConnectionSlot>>& slots) {
    for (const auto& slot : slots)
        asio::post(slot->executor, [slot] {
            boost::system::error_code ec;
            if (slot->socket) slot->socket->close(ec);
        });
}

struct HttpServer::Impl {
    // The handler, the options and the TLS counters, which the sessions use.
    detail::SessionShared shared;
    // Serialises Start and Stop and is held while Stop joins the threads, so
    // nothing a handler may call (Running, Port, BaseUrl) takes it: those read
    // the atomics below, or a handler still running would wait for Stop while
    // Stop waits for it.
    std::mutex lifecycle;
    std::atomic<bool> running{false};
    std::atomic<std::uint16_t> port{0};
    std::atomic<std::uint64_t> accepted{0};
    // Destroyed in this order in Stop: the acceptor, then the context (with
    // the suspended sessions it owns), then the TLS context they refer to.
    std::unique_ptr<ssl::context> sslContext;
    std::unique_ptr<asio::io_context> ioc;
    std::unique_ptr<tcp::acceptor> acceptor;
    std::vector<std::thread> threads;

    const Options& options() const { return shared.options; }
    bool Tls() const { return !options().certFile.empty() && !options().keyFile.empty(); }

    // Takes one accepted connection: admits it (or closes it, far over the
    // limits) and starts its session.
    void Take(tcp::socket socket) {
        boost::system::error_code ec;
        ++accepted;
        const auto remote = socket.remote_endpoint(ec);
        if (ec) {
            socket.close(ec);  // gone already
            return;
        }
        std::shared_ptr<detail::ConnectionSlot> slot;
        std::shared_ptr<detail::PlaceWaiter> waiter;
        const auto admission = shared.Admit(remote.address().to_string(), socket.get_executor(), slot, waiter);
        if (admission == detail::SessionShared::Admission::Close) {
            socket.close(ec);  // far over the limits: the peer sees the connection close
            return;
        }
        tcp::socket plain(std::move(socket));
        // Answers go out as soon as they are written: without this, the
        // last short segment of an answer waits for the peer's delayed
        // acknowledgement (some 40 ms), on every new TLS connection and
        // on answers larger than a segment.
        plain.set_option(tcp::no_delay(true), ec);
        auto executor = plain.get_executor();
        if (Tls())
            asio::co_spawn(executor,
                           detail::TlsSession(std::move(plain), *sslContext, shared, std::move(slot), std::move(waiter)),
                           asio::detached);
        else
            asio::co_spawn(executor, detail::PlainSession(std::move(plain), shared, std::move(slot), std::move(waiter)),
                           asio::detached);
    }

    asio::awaitable<void> Listen() {
        for (;;) {
            boost::system::error_code ec;
            auto socket = co_await acceptor->async_accept(asio::make_strand(*ioc),
                                                          asio::redirect_error(asio::use_awaitable, ec));
            if (ec) {
                if (ec == asio::error::operation_aborted || !acceptor->is_open()) co_return;
                // Out of descriptors (or another passing failure): wait a
                // little instead of spinning on the same error, so that the
                // connections being served can end and free theirs.
                asio::steady_timer pause(*ioc, std::chrono::milliseconds(100));
                co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
                if (!acceptor->is_open()) co_return;
                continue;
            }
            Take(std::move(socket));
            // Whatever else is already waiting in the queue is taken now, in
            // one go: under a flood of connections each trip back through
            // the event loop costs a thread wake-up, and a caller waits
            // behind everything queued before it.
            for (int more = 0; more < kAcceptBurst; ++more) {
                tcp::socket next(asio::make_strand(*ioc));
                acceptor->accept(next, ec);
                if (ec) break;  // nothing more waiting (or a failure the next round meets)
                Take(std::move(next));
            }
        }
    }
};

HttpServer::HttpServer(Handler handler) : HttpServer(std::move(handler), Options{}) {}

HttpServer::HttpServer(Handler handler, Options options) : impl_(std::make_unique<Impl>()) {
    impl_->shared.handler = std::move(handler);
    impl_->shared.options = std::move(options);
    if (impl_->shared.options.threads < 1) impl_->shared.options.threads = 1;
}

HttpServer::~HttpServer() { Stop(); }

void HttpServer::Start() {
    Impl& d = *impl_;
    std::lock_guard lock(d.lifecycle);
    if (d.ioc) return;

    auto ioc = std::make_unique<asio::io_context>(d.options().threads);
    std::unique_ptr<ssl::context> sslContext;
    if (d.Tls()) {
        sslContext = std::make_unique<ssl::context>(ssl::context::tls_server);
        try {
            sslContext->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                    ssl::context::no_sslv3 | ssl::context::single_dh_use);
            sslContext->use_certificate_chain_file(d.options().certFile);
            sslContext->use_private_key_file(d.options().keyFile, ssl::context::pem);
        } catch (const std::exception& e) {
            throw rtl::Exception("No se puede cargar el certificado del servidor HTTPS (" + d.options().certFile +
                                 ", " + d.options().keyFile + "): " + e.what());
        }
    }

    auto acceptor = std::make_unique<tcp::acceptor>(*ioc);
    boost::system::error_code ec;
    const auto address = asio::ip::make_address(d.options().address, ec);
    if (!ec) {
        // Started again after a stop, a server whose port the system chose
        // listens where it did.
        const tcp::endpoint endpoint(address, d.options().port != 0 ? d.options().port : d.port.load());
        acceptor->open(endpoint.protocol(), ec);
        if (!ec) acceptor->set_option(asio::socket_base::reuse_address(true), ec);
        if (!ec) acceptor->bind(endpoint, ec);
        if (!ec) acceptor->listen(asio::socket_base::max_listen_connections, ec);
        // Taking the queued connections in one go must never block.
        if (!ec) acceptor->non_blocking(true, ec);
    }
    if (ec)
        throw rtl::Exception("No se puede abrir el puerto " + std::to_string(d.options().port) + " en " +
                             d.options().address + ": " + ec.message());

    d.port = acceptor->local_endpoint().port();
    d.sslContext = std::move(sslContext);
    d.ioc = std::move(ioc);
    d.acceptor = std::move(acceptor);
    asio::co_spawn(*d.ioc, d.Listen(), asio::detached);
    for (int i = 0; i < d.options().threads; ++i)
        d.threads.emplace_back([ioc = d.ioc.get()] {
            // What a connection's work raises past its session ends that
            // work (its connection with it), never the server: it is
            // reported and the loop goes on.
            for (;;) {
                try {
                    ioc->run();
                    return;
                } catch (const std::exception& e) {
                    detail::SessionShared::Report(e.what());
                } catch (...) {
                    detail::SessionShared::Report("excepción desconocida");
                }
            }
        });
    d.running = true;
}

void HttpServer::Stop() {
    Impl& d = *impl_;
    std::lock_guard lock(d.lifecycle);
    if (!d.ioc) return;
    d.running = false;
    d.ioc->stop();
    for (auto& t : d.threads) t.join();
    d.threads.clear();
    d.acceptor.reset();
    d.ioc.reset();
    d.sslContext.reset();
}

bool HttpServer::Running() const { return impl_->running; }

bool HttpServer::Tls() const { return impl_->Tls(); }

std::uint16_t HttpServer::Port() const { return impl_->port; }

HttpServer::ConnectionCounts HttpServer::Connections() const {
    return {impl_->accepted.load(), impl_->shared.tlsHandshakes.load(), impl_->shared.tlsResumed.load()};
}

std::string HttpServer::BaseUrl() const {
    std::string host = impl_->options().address;
    if (host.find(':') != std::string::npos) host = "[" + host + "]";
    return std::string(Tls() ? "https" : "http") + "://" + host + ":" + std::to_string(Port());
}

}  // namespace net
