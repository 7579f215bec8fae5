#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <firebird/Interface.h>

#include "platform/db/Events.h"
#include "platform/db/Query.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Only a guard against hanging when something is lost: every wait is for a
// condition, and this is far beyond what any delivery takes.
constexpr auto kLostAfter = std::chrono::minutes(2);

// Collects what the callback receives; the test thread waits on it.
class Received {
public:
    db::Events::Callback Callback() {
        return [this](const std::string& name, int count) {
            std::lock_guard<std::mutex> lock(m_);
            counts_[name] += count;
            ++calls_;
            threads_.push_back(std::this_thread::get_id());
            cv_.notify_all();
        };
    }
    // Waits until the name has reached the count.
    int WaitFor(const std::string& name, int count) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait_for(lock, kLostAfter, [&] { return counts_[name] >= count; });
        return counts_[name];
    }
    std::map<std::string, int> Counts() {
        std::lock_guard<std::mutex> lock(m_);
        return counts_;
    }
    std::vector<std::thread::id> Threads() {
        std::lock_guard<std::mutex> lock(m_);
        return threads_;
    }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::map<std::string, int> counts_;
    int calls_ = 0;
    std::vector<std::thread::id> threads_;
};

// Holds up the engine's delivery of events to this process: a request of
// its own, whose first delivery (the current counts, which the engine sends
// at once) does not return until Release. Deliveries to other listeners of
// the same database wait behind it.
class DeliveryBlocker {
public:
    explicit DeliveryBlocker(db::Database& d) : sink_(new Sink) {
        sink_->addRef();
        auto block = db::detail::BuildEventBlock({"BLOQUEO"}, 0);
        Firebird::IStatus* st = db::detail::Master()->getStatus();
        Firebird::ThrowStatusWrapper w(st);
        events_ = d.Attachment()->queEvents(&w, sink_, static_cast<unsigned>(block.size()), block.data());
        st->dispose();
        std::unique_lock<std::mutex> lock(sink_->m);
        sink_->cv.wait(lock, [&] { return sink_->held; });
    }
    ~DeliveryBlocker() {
        Release();
        Firebird::IStatus* st = db::detail::Master()->getStatus();
        Firebird::ThrowStatusWrapper w(st);
        try {
            events_->cancel(&w);
        } catch (const Firebird::FbException&) {
            events_->release();
        }
        st->dispose();
        sink_->release();
    }
    void Release() {
        std::lock_guard<std::mutex> lock(sink_->m);
        sink_->released = true;
        sink_->cv.notify_all();
    }

private:
    struct Sink final : Firebird::IEventCallbackImpl<Sink, Firebird::ThrowStatusWrapper> {
        std::mutex m;
        std::condition_variable cv;
        bool held = false, released = false;
        std::atomic<int> refs{0};
        void addRef() override { ++refs; }
        int release() override {
            int r = --refs;
            if (r == 0) delete this;
            return r;
        }
        void eventCallbackFunction(unsigned, const unsigned char*) override {
            std::unique_lock<std::mutex> lock(m);
            held = true;
            cv.notify_all();
            cv.wait(lock, [&] { return released; });
        }
    };
    Sink* sink_;
    Firebird::IEvents* events_ = nullptr;
};

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        t_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Empty);
        t_->Exec(R"(
CREATE TABLE AVISOS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40));
SET TERM ^ ;
CREATE TRIGGER AVISOS_AI FOR AVISOS AFTER INSERT POSITION 0 AS
BEGIN
  POST_EVENT NEW.NOMBRE;
END^
SET TERM ; ^
)");
    }
    // Posts the events in one transaction and commits it.
    void Post(const std::vector<std::string>& names) {
        for (const auto& n : names) {
            db::Statement st(t_->Db(), t_->Tr());
            st.SQL().Add("INSERT INTO AVISOS (ID, NOMBRE) VALUES (:ID, :NOMBRE)");
            st.ParamByName("ID").SetInteger(++next_);
            st.ParamByName("NOMBRE").SetString(n);
            st.ExecQuery();
        }
        t_->Tr().Commit();
    }
    // A round trip that is known to be delivered: after it, every earlier
    // committed post has been delivered too.
    void Sync(Received& r, const std::string& marker) {
        int before = r.Counts()[marker];
        Post({marker});
        ASSERT_EQ(r.WaitFor(marker, before + 1), before + 1);
    }
    static void Listen(db::Events& ev, std::vector<std::string> names, Received& r) {
        ev.SetEvents(std::move(names));
        ev.SetCallback(r.Callback());
        ev.Register();
    }
    std::unique_ptr<TestDatabase> t_;
    int next_ = 0;
};

TEST_F(EventsTest, CommittedPostsAreDeliveredWithTheirCounts) {
    Received r;
    db::Events ev(t_->Db());
    Listen(ev, {"REFRESH_ART_PS", "REFRESH_COMB_PS", "MARCA"}, r);
    EXPECT_TRUE(ev.Registered());

    Post({"REFRESH_ART_PS", "REFRESH_ART_PS", "REFRESH_COMB_PS", "OTRO"});
    EXPECT_EQ(r.WaitFor("REFRESH_ART_PS", 2), 2);
    EXPECT_EQ(r.WaitFor("REFRESH_COMB_PS", 1), 1);
    Sync(r, "MARCA");
    auto c = r.Counts();
    EXPECT_EQ(c["REFRESH_ART_PS"], 2);
    EXPECT_EQ(c["REFRESH_COMB_PS"], 1);
    EXPECT_EQ(c.count("OTRO"), 0u);

    // later posts keep coming, each counted once
    Post({"REFRESH_COMB_PS"});
    EXPECT_EQ(r.WaitFor("REFRESH_COMB_PS", 2), 2);
    Sync(r, "MARCA");
    EXPECT_EQ(r.Counts()["REFRESH_ART_PS"], 2);

    // the callback never runs on the thread that registered
    for (auto id : r.Threads()) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(EventsTest, RolledBackAndEarlierPostsAreNotDelivered) {
    Post({"REFRESH_ART_PS"});  // before registering

    Received r;
    db::Events ev(t_->Db());
    Listen(ev, {"REFRESH_ART_PS", "MARCA"}, r);

    db::Statement st(t_->Db(), t_->Tr());
    st.SQL().Add("INSERT INTO AVISOS (ID, NOMBRE) VALUES (1000, 'REFRESH_ART_PS')");
    st.ExecQuery();
    t_->Tr().Rollback();

    Sync(r, "MARCA");
    EXPECT_EQ(r.Counts()["REFRESH_ART_PS"], 0);
}

TEST_F(EventsTest, NothingArrivesAfterUnregisterAndListeningCanResume) {
    Received r;
    db::Events ev(t_->Db());
    Listen(ev, {"REFRESH_ART_PS", "MARCA"}, r);
    Sync(r, "MARCA");
    ev.Unregister();
    EXPECT_FALSE(ev.Registered());

    {
        // a listener of its own tells when the post has been delivered
        Received p;
        db::Events probe(t_->Db());
        Listen(probe, {"REFRESH_ART_PS", "MARCA"}, p);
        Post({"REFRESH_ART_PS"});
        Sync(p, "MARCA");
        EXPECT_EQ(p.Counts()["REFRESH_ART_PS"], 1);
    }
    EXPECT_EQ(r.Counts()["REFRESH_ART_PS"], 0);

    // registering again reports only what is posted from then on
    ev.Register();
    Post({"REFRESH_ART_PS"});
    EXPECT_EQ(r.WaitFor("REFRESH_ART_PS", 1), 1);
    Sync(r, "MARCA");
    EXPECT_EQ(r.Counts()["REFRESH_ART_PS"], 1);
}

TEST_F(EventsTest, CallbackMayUnregisterItsOwnListener) {
    db::Events ev(t_->Db());
    std::mutex m;
    std::condition_variable cv;
    int calls = 0;
    ev.SetEvents({"MARCA"});
    bool reRegisterRefused = false;
    ev.SetCallback([&](const std::string&, int) {
        ev.Unregister();
        try {
            ev.Register();
        } catch (const db::Error&) {
            reRegisterRefused = true;
        }
        std::lock_guard<std::mutex> lock(m);
        ++calls;
        cv.notify_all();
    });
    ev.Register();
    Post({"MARCA"});
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(cv.wait_for(lock, kLostAfter, [&] { return calls == 1; }));
    }
    Received p;
    db::Events probe(t_->Db());
    Listen(probe, {"MARCA"}, p);
    Sync(p, "MARCA");  // delivered to every listener that still listens
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(reRegisterRefused);
    EXPECT_FALSE(ev.Registered());
    // from outside the callback it listens again
    ev.Register();
    EXPECT_TRUE(ev.Registered());
}

TEST_F(EventsTest, PostsDuringASlowCallbackAreAddedUpNotLost) {
    db::Events ev(t_->Db());
    std::mutex m;
    std::condition_variable cv;
    int total = 0, calls = 0, concurrent = 0, maxConcurrent = 0;
    ev.SetEvents({"MARCA"});
    ev.SetCallback([&](const std::string&, int count) {
        {
            std::lock_guard<std::mutex> lock(m);
            maxConcurrent = std::max(maxConcurrent, ++concurrent);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::lock_guard<std::mutex> lock(m);
        --concurrent;
        total += count;
        ++calls;
        cv.notify_all();
    });
    ev.Register();
    for (int i = 0; i < 5; ++i) Post({"MARCA"});
    std::unique_lock<std::mutex> lock(m);
    EXPECT_TRUE(cv.wait_for(lock, kLostAfter, [&] { return total >= 5; }));
    EXPECT_EQ(total, 5);
    EXPECT_LE(calls, 5);
    EXPECT_EQ(maxConcurrent, 1);
}

// Many posts from several attachments at once, while the listener keeps
// taking deliveries and asking for the next one: a post that lands between a
// delivery and the next request must still be counted, exactly once.
TEST_F(EventsTest, ManyConcurrentPostsAreAllCountedOnce) {
    Received r;
    db::Events ev(t_->Db());
    Listen(ev, {"REFRESH_ART_PS", "REFRESH_COMB_PS", "MARCA"}, r);

    constexpr int kThreads = 3, kPosts = 400;
    std::vector<std::thread> posters;
    for (int k = 0; k < kThreads; ++k) {
        posters.emplace_back([this, k] {
            db::Database d;
            d.SetDatabaseName(t_->Path());
            d.Open();
            db::Transaction tr(d);
            for (int i = 0; i < kPosts; ++i) {
                db::Statement st(d, tr);
                st.SQL().Add("EXECUTE BLOCK (N VARCHAR(20) = :N) AS BEGIN POST_EVENT N; END");
                st.ParamByName("N").SetString(i % 3 == 2 ? "REFRESH_COMB_PS" : "REFRESH_ART_PS");
                st.ExecQuery();
                tr.Commit();
            }
        });
    }
    for (auto& p : posters) p.join();
    const int art = kThreads * (kPosts - kPosts / 3), comb = kThreads * (kPosts / 3);
    EXPECT_EQ(r.WaitFor("REFRESH_ART_PS", art), art);
    EXPECT_EQ(r.WaitFor("REFRESH_COMB_PS", comb), comb);
    Sync(r, "MARCA");
    EXPECT_EQ(r.Counts()["REFRESH_ART_PS"], art);
    EXPECT_EQ(r.Counts()["REFRESH_COMB_PS"], comb);
}

// The counts that Register starts from are the engine's when Register
// returns: a post committed right after it is reported even when the
// engine's first delivery comes late (it carries the counts of its own
// moment, which then already hold that post).
TEST_F(EventsTest, APostRightAfterRegisterIsReportedWhenTheFirstDeliveryIsLate) {
    Received r;
    db::Events ev(t_->Db());
    ev.SetEvents({"REFRESH_ART_PS", "MARCA"});
    ev.SetCallback(r.Callback());
    {
        DeliveryBlocker blocker(t_->Db());
        std::mutex m;
        std::condition_variable cv;
        bool posted = false;
        std::thread registering([&] {
            ev.Register();
            Post({"REFRESH_ART_PS"});
            std::lock_guard<std::mutex> lock(m);
            posted = true;
            cv.notify_all();
        });
        {
            // Register may wait for the held delivery; then the post can
            // only follow once it is let go.
            std::unique_lock<std::mutex> lock(m);
            cv.wait_for(lock, std::chrono::milliseconds(500), [&] { return posted; });
        }
        blocker.Release();
        registering.join();
    }
    Sync(r, "MARCA");
    EXPECT_EQ(r.Counts()["REFRESH_ART_PS"], 1);
}

TEST_F(EventsTest, RegisterNeedsNamesAndAnOpenDatabase) {
    db::Events ev(t_->Db());
    EXPECT_THROW(ev.Register(), db::Error);
    EXPECT_THROW(ev.SetEvents({""}), db::Error);
    EXPECT_THROW(ev.SetEvents({std::string(256, 'A')}), db::Error);

    db::Database closed;
    db::Events ev2(closed);
    ev2.SetEvents({"MARCA"});
    EXPECT_THROW(ev2.Register(), db::Error);
    EXPECT_FALSE(ev2.Registered());
}

TEST(EventBlock, CountsRoundTrip) {
    auto b = db::detail::BuildEventBlock({"A", "LARGO_NOMBRE"}, 70000);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(db::detail::ReadEventCounts(b), (std::vector<unsigned>{70000, 70000}));
    EXPECT_EQ(b.size(), 1u + (1 + 1 + 4) + (1 + 12 + 4));
}

}  // namespace
