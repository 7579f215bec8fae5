#include "platform/net/HttpServer.h"

#include "platform/net/HttpServerSession.h"
#include "platform/net/NetworkThreads.h"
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
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>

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
using Phase = detail::ConnectionSlot::Phase;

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

std::size_t detail::SessionShared::RequestLimit() const {
    const std::size_t most = std::numeric_limits<std::size_t>::max();
    return options.bodyLimit > most - kHeadLimit ? most : kHeadLimit + options.bodyLimit;
}

// The admission rule, as HttpServer::Options states it.

std::size_t detail::SessionShared::Held(const std::string& peer) const {
    const auto it = perPeer.find(peer);
    return it == perPeer.end() ? 0 : it->second;
}

Clock::duration detail::SessionShared::Age(const ConnectionSlot& slot, Clock::time_point now) const {
    // An answer makes progress as long as its bytes go out.
    if (slot.phase == Phase::Writing) return now - std::max(slot.since, slot.activity.LastWritten());
    if (slot.phase != Phase::Body) return now - std::max(slot.since, slot.handshaken);
    // A body makes progress as long as it keeps up with the least rate.
    Clock::duration behind{};
    if (options.bodyMinBytesPerSecond > 0)
        behind = now - slot.since -
                 std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                     static_cast<double>(slot.activity.bytes.load() - slot.bytesAtBody) /
                     static_cast<double>(options.bodyMinBytesPerSecond)));
    return std::max(now - slot.activity.Last(), behind);
}

detail::SessionShared::Admission detail::SessionShared::Admit(const std::string& peer, std::size_t queued,
                                                              std::shared_ptr<ConnectionSlot>& slot,
                                                              Clock::time_point& retry, bool late,
                                                              int descriptor, bool* madeRoom) {
    std::lock_guard lock(slotsMutex);
    // Its address's connections whose clients have closed count no more,
    // though their sessions have not ended yet: a client that closes and
    // connects again is not over its budget by its own past.
    if (options.maxConnectionsPerPeer > 0 && Held(peer) >= options.maxConnectionsPerPeer) LetGoneGoLocked(&peer);
    std::size_t beyond = refusing + closing;
    if (options.maxConnectionsPerPeer > 0 && Held(peer) >= options.maxConnectionsPerPeer) {
        Taken(false);
        if (refusing >= kMaxRefusing || beyond >= kMaxBeyond) return Admission::Close;
        ++refusing;  // the session's OpenConnection gives it back
        return Admission::Refuse;
    }
    if (options.maxConnections > 0 && slots.size() >= options.maxConnections) {
        // While more wait (this newcomer and the listen queue behind it)
        // than the places would take in within queueWait, no head under
        // way, nor a connection that has received nothing yet, keeps its
        // place once it has received nothing for longer than
        // that allows, down to an eighth of the stall time; over TLS, once
        // the ClientHello was whole, half of it (the server's own work is in
        // the handshake's time, and a busy server reads the head after it
        // late). Counted from its last byte, not its first: a head that
        // keeps coming in, however slowly its network carries it, is not
        // closed for the queue, only at its stall time.
        Clock::duration pressed = Clock::duration::max();
        if (options.queueWait > Clock::duration::zero())
            pressed = std::chrono::duration_cast<Clock::duration>(
                options.queueWait * static_cast<double>(slots.size()) /
                (static_cast<double>(queued) * needingPlaces + 1.0));
        const bool tls = !options.certFile.empty() && !options.keyFile.empty();
        const auto now = Clock::now();
        const std::size_t own = Held(peer);
        std::size_t chosen = slots.size();
        double most = 0;
        retry = Clock::time_point::max();
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const ConnectionSlot& s = *slots[i];
            if (s.phase == Phase::Handling || s.evicted) continue;
            // Its time without progress, as many times as its address
            // holds connections beyond the newcomer's, against its share of
            // the stall time: closing one of an address that holds no more
            // than the newcomer's would with it only moves a connection from
            // one address to the other (trickled heads from a few addresses
            // at their budget, each closed reconnecting at once, turned the
            // places over as fast as they could connect).
            const std::size_t holds = s.held ? *s.held : 1;
            const auto held = static_cast<double>(holds > own + 1 ? holds - own : 1);
            const auto age = Age(s, now);
            auto limit =
                std::chrono::duration_cast<Clock::duration>(options.stallTime / static_cast<long>(held) * s.share);
            // A connection just opened whose first bytes are not here yet
            // is a caller on its way, however many its address holds (a
            // load tool's new connection for each call on a busy machine):
            // it keeps the floor of a head under way. With a queue behind,
            // it is closed as a head under way is: silent connections from
            // thousands of addresses would otherwise keep the queue waiting
            // for their whole stall time.
            const bool fresh = s.phase == Phase::Waiting && s.activity.bytes.load() == 0;
            if (fresh) limit = std::max<Clock::duration>(limit, options.stallTime / 8);
            if (age < limit) {
                if ((s.phase != Phase::Head && !fresh) || pressed == Clock::duration::max()) {
                    retry = std::min(retry, now + (limit - age));
                    continue;
                }
                // A TLS client whose ClientHello was whole has gone on at
                // the server's pace since: through the handshake and its
                // first head.
                const bool answered = tls && s.helloWhole.load();
                Clock::duration floor = options.stallTime / 8;
                if (answered) floor = options.stallTime / 2;
                const Clock::duration pressedLimit =
                    std::max<Clock::duration>(floor, std::chrono::duration_cast<Clock::duration>(pressed * s.share));
                const auto silent = now - std::max(s.activity.Last(), s.since);
                if (silent < pressedLimit) {
                    retry = std::min(retry, now + std::min(limit - age, pressedLimit - silent));
                    continue;
                }
            }
            const double weight = std::chrono::duration<double>(age).count() * held;
            if (chosen != slots.size() && weight <= most) continue;
            // Bytes arrived that the server has not read yet (an idle
            // connection's next request, the end of a TLS handshake and the
            // head after it, a request there before its session began): the
            // client has gone on, the server is behind, and closing it would
            // reset what the client sent.
            // An answer that does not move is the client's doing, whatever
            // it sent after its request.
            int unread = 0;
            if (s.phase != Phase::Body && s.phase != Phase::Writing && s.descriptor >= 0 &&
                ::ioctl(s.descriptor, FIONREAD, &unread) == 0 && unread > 0)
                continue;
            // So are bytes read while it waited that its session has not
            // looked at yet (a busy context's thread, or this lock, holds
            // it back): a request, however long it was idle before.
            if (s.phase == Phase::Waiting && s.activity.bytes.load() != s.bytesAtWaiting) continue;
            chosen = i;
            most = weight;
        }
        // The closed connection's descriptor is held until its session
        // has ended: so many of those at once, and no more. Places whose
        // clients have gone are free (looked for now and then: it costs a
        // look at every place).
        if ((chosen == slots.size() || beyond >= kMaxBeyond) && now - sweptAt >= kSweepEvery) {
            sweptAt = now;
            if (LetGoneGoLocked(nullptr) > 0) chosen = slots.size();
            beyond = refusing + closing;
        }
        if (slots.size() < options.maxConnections) {
            // A place given back by a client gone: nothing to close.
        } else if (chosen == slots.size() || beyond >= kMaxBeyond) {
            // Past its wait for a place, the newcomer is told to come back.
            if (late && refusing < kMaxRefusing && beyond < kMaxBeyond) {
                ++refusing;
                return Admission::Refuse;
            }
            listenerWaits = true;
            listenerWantsRoom = beyond >= kMaxBeyond || (late && refusing >= kMaxRefusing);
            // Clients that have gone are looked for again in a while, though
            // nothing else changes until then.
            if (chosen == slots.size()) retry = std::min(retry, sweptAt + kSweepEvery);
            // A head's silence, or the queue's pressure, that it was waiting
            // for has often changed by then (a trickled head's next byte, a
            // shorter queue): looked at again at that rate, every place each
            // time, it took as much processor time as the connections it let in.
            retry = std::max(retry, now + kLookAgainAfter);
            return Admission::Full;
        } else {
            ConnectionSlot& closed = *slots[chosen];
            closed.evicted = true;
            closed.dropped = true;
            // Shut down on its session's executor, where its reads end; one
            // whose session has not begun yet shuts itself down (SlotSocket).
            if (closed.executor)
                asio::post(closed.executor, [victim = slots[chosen]] {
                    boost::system::error_code ec;
                    if (victim->socket) victim->socket->shutdown(tcp::socket::shutdown_both, ec);
                });
            DropLocked(chosen);
            ++closing;
            if (madeRoom) *madeRoom = true;
        }
    }
    Taken(true);
    slot = std::make_shared<ConnectionSlot>();
    slot->peer = peer;
    slot->descriptor = descriptor;
    // Spread evenly over one half to all of the stall time, whatever
    // the number of places (the golden ratio's multiples).
    const double spread = static_cast<double>(admissions++) * 0.6180339887498949;
    slot->share = 0.5 + 0.5 * (spread - static_cast<double>(static_cast<std::uint64_t>(spread)));
    slots.push_back(slot);
    slot->held = &perPeer[peer];
    ++*slot->held;
    return Admission::Serve;
}

std::size_t detail::SessionShared::LetGoneGoLocked(const std::string* peer) {
    std::size_t gone = 0;
    // Their descriptors are held until their sessions end: a place given
    // back counts among those beyond the places, and no more are given
    // back beyond; an address's count is no descriptor, and falls at once.
    for (std::size_t i = 0; i < slots.size() && (peer || refusing + closing < kMaxBeyond);) {
        ConnectionSlot& s = *slots[i];
        // A request with the handler, or its answer, is the client's even
        // when it closed its sending side: it waits for the answer.
        char first = 0;
        if ((peer && (s.peer != *peer || !s.held)) || s.phase == Phase::Handling || s.phase == Phase::Writing ||
            s.evicted || s.descriptor < 0 || ::recv(s.descriptor, &first, 1, MSG_PEEK | MSG_DONTWAIT) != 0) {
            ++i;
            continue;
        }
        ++gone;
        if (peer) {
            // Its place stays until its session ends.
            if (--*s.held == 0) perPeer.erase(s.peer);
            s.held = nullptr;
            ++i;
            continue;
        }
        // Its session ends when it reads the end: not closed from here.
        s.evicted = true;
        s.dropped = true;
        DropLocked(i);
        ++closing;
    }
    return gone;
}

void detail::SessionShared::Reset() {
    std::lock_guard lock(slotsMutex);
    slots.clear();
    perPeer.clear();
    closing = 0;
    refusing = 0;
    needingPlaces = 1.0;
    listenerWaits = false;
    listenerWantsRoom = false;
    sweptAt = {};
}

std::string detail::ShareOf(const asio::ip::address& address) {
    if (!address.is_v6()) return address.to_string();
    const auto v6 = address.to_v6();
    if (v6.is_v4_mapped()) return asio::ip::make_address_v4(asio::ip::v4_mapped, v6).to_string();
    auto bytes = v6.to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return asio::ip::address_v6(bytes).to_string() + "/64";
}

void detail::SessionShared::Taken(bool needsPlace) {
    needingPlaces += (needsPlace ? 1.0 - needingPlaces : -needingPlaces) / 64.0;
}

void detail::SessionShared::NoNewcomer() {
    std::lock_guard lock(slotsMutex);
    Taken(false);
}

void detail::SessionShared::DropLocked(std::size_t i) {
    ConnectionSlot& s = *slots[i];
    if (s.held && --*s.held == 0) perPeer.erase(s.peer);
    s.held = nullptr;
    slots[i] = std::move(slots.back());
    slots.pop_back();
}

void detail::SessionShared::WakeLocked() {
    if (!listenerWaits || !wake) return;
    listenerWaits = false;
    listenerWantsRoom = false;
    wake();
}

void detail::SessionShared::Release(const std::shared_ptr<ConnectionSlot>& slot) {
    std::lock_guard lock(slotsMutex);
    slot->evicted = true;
    if (slot->dropped) {
        --closing;
        // Its place was given back when it was closed: its end is only
        // room beyond the places, which a listener waiting for a connection
        // to close does not need (woken for each, it looked at every place
        // again for nothing, as often as connections turned over).
        if (!listenerWantsRoom) return;
    } else
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (slots[i] == slot) {
                DropLocked(i);
                break;
            }
    WakeLocked();
}

void detail::SessionShared::Refused() {
    std::lock_guard lock(slotsMutex);
    --refusing;
    // The listener may wait for this room to close a connection in.
    WakeLocked();
}

bool detail::SessionShared::SetPhase(ConnectionSlot& slot, Phase phase) {
    std::lock_guard lock(slotsMutex);
    if (slot.evicted) return false;
    // Waiting keeps a head under way (over TLS the first began with the
    // handshake) and the time a connection has been idle.
    if (phase == Phase::Waiting && (slot.phase == Phase::Waiting || slot.phase == Phase::Head)) return true;
    if (phase == Phase::Body) slot.bytesAtBody = slot.activity.bytes.load();
    if (phase == Phase::Waiting) slot.bytesAtWaiting = slot.activity.bytes.load();
    slot.phase = phase;
    slot.since = Clock::now();
    // A connection between requests, or refused, may soon make room.
    if (phase == Phase::Waiting || phase == Phase::Closing) WakeLocked();
    return true;
}

Clock::time_point detail::SessionShared::HeadBegins(ConnectionSlot& slot) {
    std::lock_guard lock(slotsMutex);
    if (slot.phase == Phase::Waiting) {
        slot.phase = Phase::Head;
        slot.since = Clock::now();
    }
    return slot.since;
}

void detail::SessionShared::Handshaken(ConnectionSlot& slot) {
    std::lock_guard lock(slotsMutex);
    slot.handshaken = Clock::now();
}

bool detail::SessionShared::HeadStarted(ConnectionSlot& slot) {
    std::lock_guard lock(slotsMutex);
    return slot.phase == Phase::Head;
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
    // Destroyed in this order in Stop: the acceptor and the listener's
    // timer, then the context (with the suspended sessions it owns), then
    // the TLS context they refer to.
    std::unique_ptr<ssl::context> sslContext;
    std::unique_ptr<detail::NetworkThreads> network;
    std::size_t nextNetwork = 0;  // the listener's alone
    // Connections still in the listen queue when a newcomer before them
    // had waited its whole time for a place (the listener's alone).
    std::size_t overdue = 0;
    std::unique_ptr<tcp::acceptor> acceptor;
    // The listener's timer, on its strand: it waits on it for a place.
    std::unique_ptr<asio::steady_timer> wake;

    // Few contexts carry the connections, a quarter of the threads, one to
    // four: every connection handed to another context's thread costs
    // wake-ups of that thread (its taking in, its close, the listener told
    // of the place given back), more than all the rest of a short-lived
    // connection; more than one for the TLS handshakes, the server's own
    // work, and for kept-alive calls from many connections. The other
    // threads are spares for handlers that wait.
    static constexpr std::size_t kTakenInARow = 32;

    std::size_t Contexts() const { return static_cast<std::size_t>(std::clamp(options().threads / 4, 1, 4)); }

    const Options& options() const { return shared.options; }
    bool Tls() const { return !options().certFile.empty() && !options().keyFile.empty(); }

    // How many connections wait in the system's listen queue (Linux tells
    // it for a listening socket in place of the unacknowledged segments).
    std::size_t Queued() const {
        tcp_info info{};
        socklen_t size = sizeof info;
        if (::getsockopt(acceptor->native_handle(), IPPROTO_TCP, TCP_INFO, &info, &size) != 0) return 0;
        return info.tcpi_unacked;
    }

    // Admits one accepted connection and starts its session. While every
    // place is taken and none may be closed yet, it keeps the connection
    // and accepts no other (newcomers wait in the system's queue) until a
    // place is given back or one may be closed; false: the server stops.
    // Whether the client has closed (or reset) its connection before
    // sending anything: one that connects and goes is not a newcomer, and
    // takes no place, which would close another's.
    static bool Gone(int descriptor) {
        char first = 0;
        const auto peeked = ::recv(descriptor, &first, 1, MSG_PEEK | MSG_DONTWAIT);
        return peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
    }

    // An accepted connection's descriptor until its socket is made on the
    // context chosen for it: closed if the connection is not taken in.
    class Accepted {
    public:
        explicit Accepted(int descriptor) : descriptor_(descriptor) {}
        Accepted(Accepted&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
        ~Accepted() {
            if (descriptor_ >= 0) ::close(descriptor_);
        }
        Accepted(const Accepted&) = delete;
        Accepted& operator=(const Accepted&) = delete;
        Accepted& operator=(Accepted&&) = delete;
        int Descriptor() const { return descriptor_; }
        int Release() { return std::exchange(descriptor_, -1); }

    private:
        int descriptor_;
    };

    asio::awaitable<bool> Take(Accepted connection, const tcp::endpoint& remote) {
        boost::system::error_code ec;
        const std::string peer = detail::ShareOf(remote.address());
        const int descriptor = connection.Descriptor();
        std::shared_ptr<detail::ConnectionSlot> slot;
        bool madeRoom = false;
        const auto taken = Clock::now();
        const Clock::duration placeWait = options().placeWait;
        // Those that waited in the queue behind a newcomer that waited its
        // whole time are past theirs too.
        const bool behindLate = overdue > 0;
        if (behindLate) --overdue;
        for (bool waited = false;; waited = true) {
            if (waited && Gone(descriptor)) co_return true;
            Clock::time_point retry;
            const bool late = placeWait > Clock::duration::zero() && (behindLate || Clock::now() - taken >= placeWait);
            if (late && !behindLate && overdue == 0) overdue = Queued();
            const auto admission = shared.Admit(peer, Queued(), slot, retry, late, descriptor, &madeRoom);
            if (admission == detail::SessionShared::Admission::Close) co_return true;  // the peer sees it close
            if (admission != detail::SessionShared::Admission::Full) break;
            if (placeWait > Clock::duration::zero() && !late) retry = std::min(retry, taken + placeWait);
            wake->expires_at(retry);
            co_await wake->async_wait(asio::redirect_error(asio::use_awaitable, ec));
            if (!acceptor->is_open()) co_return false;
        }
        // What it holds is its session's from here: given back when the
        // session ends, or when a stop destroys it before it began.
        detail::OpenConnection counted(shared, std::move(slot));
        // A connection that took another's place though it has sent nothing
        // yet is most likely one of a silent flood, to be closed in its
        // turn and taken in again: its session stays on the listener's own
        // context, where its close and its end wake no other thread (handed
        // to another context, each such turn cost as much again; a caller's
        // request is there by the time a queue lets it in). The others are
        // dealt out over the contexts.
        int unread = 0;
        const bool here = madeRoom && ::ioctl(descriptor, FIONREAD, &unread) == 0 && unread == 0;
        // On a strand: a spare thread may join the context.
        tcp::socket plain(asio::make_strand(network->Context(here ? 0 : nextNetwork)));
        plain.assign(remote.protocol(), descriptor, ec);
        if (ec) co_return true;
        connection.Release();
        if (!here) nextNetwork = (nextNetwork + 1) % network->Size();
        // Answers go out as soon as they are written: without this, the
        // last short segment of an answer waits for the peer's delayed
        // acknowledgement (some 40 ms), on every new TLS connection and
        // on answers larger than a segment.
        plain.set_option(tcp::no_delay(true), ec);
        auto executor = plain.get_executor();
        if (Tls())
            asio::co_spawn(executor, detail::TlsSession(std::move(plain), *sslContext, shared, std::move(counted)),
                           asio::detached);
        else
            asio::co_spawn(executor, detail::PlainSession(std::move(plain), shared, std::move(counted)),
                           asio::detached);
        co_return true;
    }

    asio::awaitable<void> Listen() {
        const auto strand = co_await asio::this_coro::executor;
        for (std::size_t inARow = 0;; ++inARow) {
            boost::system::error_code ec;
            // Connections that keep coming (a flood reconnecting at once)
            // never leave the queue empty: now and then the listener lets
            // its context run the rest of its work, its sessions and a
            // stop among it.
            if (inARow >= kTakenInARow) {
                inARow = 0;
                co_await asio::post(strand, asio::use_awaitable);
                if (!acceptor->is_open()) co_return;
            }
            sockaddr_storage from{};
            socklen_t size = sizeof from;
            // The listener does not block: it takes what is queued.
            const int descriptor = ::accept4(acceptor->native_handle(), reinterpret_cast<sockaddr*>(&from), &size,
                                             SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (descriptor < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                inARow = 0;
                co_await acceptor->async_wait(tcp::acceptor::wait_read,
                                              asio::redirect_error(asio::use_awaitable, ec));
                if (ec == asio::error::operation_aborted || !acceptor->is_open()) co_return;
                continue;
            }
            if (descriptor < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)) {
                // Out of descriptors: the connection stays queued, and the
                // listener waits for a place given back (100 ms at most)
                // instead of spinning on the same error.
                {
                    std::lock_guard lock(shared.slotsMutex);
                    shared.listenerWaits = true;
                    shared.listenerWantsRoom = true;  // any descriptor closed
                }
                wake->expires_after(std::chrono::milliseconds(100));
                co_await wake->async_wait(asio::redirect_error(asio::use_awaitable, ec));
                continue;
            }
            if (descriptor < 0) {
                if (!acceptor->is_open()) co_return;
                continue;  // one connection that failed (reset while queued): the next
            }
            ++accepted;
            // Looked at before the socket is made, which costs the most of
            // taking a connection in.
            if (Gone(descriptor)) {
                ::close(descriptor);
                shared.NoNewcomer();
                continue;
            }
            tcp::endpoint remote;
            std::memcpy(remote.data(), &from, std::min<std::size_t>(size, sizeof from));
            remote.resize(size);
            if (!co_await Take(Accepted(descriptor), remote)) co_return;
        }
    }
};

std::size_t HttpServer::PlacesWithin(std::size_t headroom, std::size_t most) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::max<std::size_t>(most, 1);
    const auto descriptors = static_cast<std::size_t>(limit.rlim_cur);
    const std::size_t kept = headroom + detail::SessionShared::kMaxBeyond;
    return std::clamp<std::size_t>(descriptors > kept ? descriptors - kept : 1, 1, std::max<std::size_t>(most, 1));
}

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
    if (d.network) return;

    const std::size_t contexts = d.Contexts();
    auto network = std::make_unique<detail::NetworkThreads>(
        contexts, static_cast<std::size_t>(d.options().threads) - std::min<std::size_t>(contexts, 1),
        [](const std::string& what) { detail::SessionShared::Report(what); });
    asio::io_context& ioc = network->Context(0);
    std::unique_ptr<ssl::context> sslContext;
    if (d.Tls()) {
        sslContext = std::make_unique<ssl::context>(ssl::context::tls_server);
        try {
            sslContext->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                                    ssl::context::no_sslv3 | ssl::context::single_dh_use);
            sslContext->use_certificate_chain_file(d.options().certFile);
            sslContext->use_private_key_file(d.options().keyFile, ssl::context::pem);
            detail::WatchTlsHandshakes(sslContext->native_handle());
        } catch (const std::exception& e) {
            throw rtl::Exception("No se puede cargar el certificado del servidor HTTPS (" + d.options().certFile +
                                 ", " + d.options().keyFile + "): " + e.what());
        }
    }

    auto acceptor = std::make_unique<tcp::acceptor>(ioc);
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
        if (!ec && d.options().silentWait > std::chrono::seconds::zero()) {
            const int seconds =
                static_cast<int>(std::min<std::chrono::seconds::rep>(d.options().silentWait.count(), 3600));
            if (::setsockopt(acceptor->native_handle(), IPPROTO_TCP, TCP_DEFER_ACCEPT, &seconds, sizeof seconds) != 0)
                ec.assign(errno, boost::system::system_category());
        }
        // Taking the queued connections in one go must never block.
        if (!ec) acceptor->non_blocking(true, ec);
    }
    if (ec)
        throw rtl::Exception("No se puede abrir el puerto " + std::to_string(d.options().port) + " en " +
                             d.options().address + ": " + ec.message());

    d.port = acceptor->local_endpoint().port();
    d.sslContext = std::move(sslContext);
    d.network = std::move(network);
    d.nextNetwork = 0;
    d.overdue = 0;
    d.acceptor = std::move(acceptor);
    auto listening = asio::make_strand(ioc);
    d.wake = std::make_unique<asio::steady_timer>(listening);
    // Every session of a run before has given back what it held; nothing
    // of it is carried over all the same.
    d.shared.Reset();
    {
        std::lock_guard slotsLock(d.shared.slotsMutex);
        d.shared.wake = [timer = d.wake.get()] { asio::post(timer->get_executor(), [timer] { timer->cancel(); }); };
    }
    asio::co_spawn(listening, d.Listen(), asio::detached);
    d.network->Start();
    d.running = true;
}

void HttpServer::Stop() {
    Impl& d = *impl_;
    std::lock_guard lock(d.lifecycle);
    if (!d.network) return;
    d.running = false;
    d.network->Stop();
    {
        // The sessions given up below give their places back to nobody.
        std::lock_guard slotsLock(d.shared.slotsMutex);
        d.shared.wake = nullptr;
    }
    d.acceptor.reset();
    d.wake.reset();
    d.network.reset();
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
