#include "platform/db/Events.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace db {

namespace detail {

std::vector<unsigned char> BuildEventBlock(const std::vector<std::string>& names, unsigned count) {
    std::vector<unsigned char> b;
    b.push_back(1);  // version of the event parameter block
    for (const auto& n : names) {
        if (n.empty() || n.size() > 255) throw Error("Nombre de evento no válido: " + n);
        b.push_back(static_cast<unsigned char>(n.size()));
        b.insert(b.end(), n.begin(), n.end());
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>((count >> (8 * i)) & 0xFF));
    }
    return b;
}

std::vector<unsigned> ReadEventCounts(const std::vector<unsigned char>& block) {
    std::vector<unsigned> counts;
    size_t i = 1;  // past the version byte
    while (i < block.size()) {
        size_t len = block[i];
        i += 1 + len;
        if (i + 4 > block.size()) break;
        unsigned c = 0;
        for (int k = 0; k < 4; ++k) c |= static_cast<unsigned>(block[i + k]) << (8 * k);
        counts.push_back(c);
        i += 4;
    }
    return counts;
}

}  // namespace detail

namespace {

// A safety net only: the server answers a new request at once.
constexpr auto kFirstDeliveryLimit = std::chrono::minutes(2);

struct Status {
    Firebird::IStatus* st = detail::Master()->getStatus();
    Firebird::ThrowStatusWrapper w{st};
    ~Status() { st->dispose(); }
    Firebird::ThrowStatusWrapper* operator&() { return &w; }
};

}  // namespace

// Everything the delivery thread and the server's callback share. The
// callback object holds it by shared pointer, so a late call from the server
// after the Events object is gone finds it still alive.
struct Events::State : std::enable_shared_from_this<Events::State> {
    std::mutex m;
    std::condition_variable cv;
    bool stop = false;
    bool hasPending = false;
    std::vector<unsigned char> pending;  // the last block the server delivered
    unsigned generation = 0;             // which queued request a delivery belongs to
    bool ready = false;                  // the counts to start from are known
    bool failed = false;                 // the server cancelled the request (attachment gone)

    // Used only by the delivery thread (and by Register before it starts).
    Firebird::IAttachment* attachment = nullptr;
    Firebird::IEvents* handle = nullptr;
    std::vector<std::string> names;
    std::vector<unsigned char> seen;  // counts already reported
    bool initial = true;              // the first delivery only gives the current counts
    Callback callback;
    std::thread worker;

    void Deliver(unsigned gen, unsigned length, const unsigned char* events) {
        std::lock_guard<std::mutex> lock(m);
        if (stop || gen != generation) return;
        if (length == 0 || !events) {
            failed = true;
            cv.notify_all();
            return;
        }
        pending.assign(events, events + length);
        hasPending = true;
        cv.notify_all();
    }
    void Queue();
    void Cancel();
    void Run();
};

namespace {

class EventSink final : public Firebird::IEventCallbackImpl<EventSink, Firebird::ThrowStatusWrapper> {
public:
    EventSink(std::shared_ptr<Events::State> state, unsigned generation)
        : state_(std::move(state)), generation_(generation) {}
    void addRef() override { ++refs_; }
    int release() override {
        int r = --refs_;
        if (r == 0) delete this;
        return r;
    }
    void eventCallbackFunction(unsigned length, const unsigned char* events) override {
        state_->Deliver(generation_, length, events);
    }

private:
    std::shared_ptr<Events::State> state_;
    unsigned generation_;
    std::atomic<int> refs_{0};
};

}  // namespace

// Asks the server for the next delivery of any name whose count passes the
// counts in `seen`. Not under the mutex: the server may deliver at once.
void Events::State::Queue() {
    unsigned gen;
    {
        std::lock_guard<std::mutex> lock(m);
        gen = ++generation;
    }
    // The sink is created holding a reference of its own so that a failing
    // queEvents frees it; the server keeps its own reference while queued.
    EventSink* sink = new EventSink(shared_from_this(), gen);
    sink->addRef();
    try {
        Status s;
        handle = attachment->queEvents(&s, sink, static_cast<unsigned>(seen.size()), seen.data());
    } catch (const Firebird::FbException&) {
        sink->release();
        detail::RethrowFirebird();
    }
    sink->release();
}

void Events::State::Cancel() {
    if (!handle) return;
    Firebird::IEvents* h = handle;
    handle = nullptr;
    try {
        Status s;
        h->cancel(&s);
    } catch (const Firebird::FbException&) {
        // the attachment may be gone already; the request went with it
        h->release();
    }
}

void Events::State::Run() {
    for (;;) {
        std::vector<unsigned char> block;
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [this] { return stop || hasPending; });
            if (stop) break;
            block.swap(pending);
            hasPending = false;
        }
        // The request that delivered is spent; let go of it.
        if (handle) {
            handle->release();
            handle = nullptr;
        }
        std::vector<unsigned> before = detail::ReadEventCounts(seen);
        std::vector<unsigned> after = detail::ReadEventCounts(block);
        if (after.size() == before.size() && block.size() == seen.size()) {
            if (!initial) {
                for (size_t i = 0; i < after.size(); ++i) {
                    if (after[i] <= before[i]) continue;
                    try {
                        if (callback) callback(names[i], static_cast<int>(after[i] - before[i]));
                    } catch (...) {
                        // nothing to hand a callback's exception to on this thread
                    }
                }
            }
            seen.swap(block);
        }
        {
            std::lock_guard<std::mutex> lock(m);
            if (initial) {
                initial = false;
                ready = true;
                cv.notify_all();
            }
            if (stop) break;
        }
        try {
            Queue();
        } catch (const Error&) {
            // the attachment is gone: nothing more will be delivered
            break;
        }
    }
    Cancel();
}

Events::Events(Database& database) : db_(database) {}

Events::~Events() {
    try {
        Unregister();
    } catch (...) {
    }
    if (state_ && state_->worker.joinable()) {
        if (state_->worker.get_id() == std::this_thread::get_id())
            state_->worker.detach();  // misuse (destroyed from its own callback); do not deadlock
        else
            state_->worker.join();
    }
}

void Events::SetEvents(std::vector<std::string> names) {
    if (Registered()) throw Error("No se pueden cambiar los eventos mientras están registrados");
    for (const auto& n : names)
        if (n.empty() || n.size() > 255) throw Error("Nombre de evento no válido: " + n);
    names_ = std::move(names);
}

void Events::SetCallback(Callback callback) {
    if (Registered()) throw Error("No se puede cambiar el aviso de eventos mientras están registrados");
    callback_ = std::move(callback);
}

bool Events::Registered() const {
    if (!state_) return false;
    std::lock_guard<std::mutex> lock(state_->m);
    return !state_->stop;
}

void Events::Register() {
    if (Registered()) return;
    if (names_.empty()) throw Error("No hay eventos que registrar");
    if (state_ && state_->worker.joinable()) {
        // From its own callback the running call would overlap the first
        // call of the new registration.
        if (state_->worker.get_id() == std::this_thread::get_id())
            throw Error("No se pueden registrar los eventos desde su propio aviso");
        state_->worker.join();
    }
    auto st = std::make_shared<State>();
    st->attachment = db_.Attachment();
    st->names = names_;
    st->seen = detail::BuildEventBlock(names_, 0);
    st->callback = callback_;
    st->Queue();
    state_ = st;
    st->worker = std::thread([st] { st->Run(); });
    // The server's first delivery gives the counts to start from, read when
    // it is made, not when it was asked for. Until it is in, a post would be
    // taken for part of them and never reported: so wait for it here, and a
    // post committed after Register returns is always reported.
    bool ready;
    {
        std::unique_lock<std::mutex> lock(st->m);
        st->cv.wait_for(lock, kFirstDeliveryLimit, [&] { return st->ready || st->failed || st->stop; });
        ready = st->ready;
    }
    if (!ready) {
        Unregister();
        throw Error("El servidor no ha respondido al registro de los eventos de la base de datos");
    }
}

void Events::Unregister() {
    if (!state_) return;
    {
        std::lock_guard<std::mutex> lock(state_->m);
        if (state_->stop) return;
        state_->stop = true;
        state_->cv.notify_all();
    }
    // From the callback itself the delivery thread is this thread: it cancels
    // the request once the callback returns.
    if (state_->worker.joinable() && state_->worker.get_id() != std::this_thread::get_id()) state_->worker.join();
}

}  // namespace db
