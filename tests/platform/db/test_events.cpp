#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/db/Events.h"
#include "platform/db/Query.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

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
    // Waits until the name has reached the count (or a few seconds passed).
    int WaitFor(const std::string& name, int count) {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait_for(lock, std::chrono::seconds(10), [&] { return counts_[name] >= count; });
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
    std::unique_ptr<TestDatabase> t_;
    int next_ = 0;
};

TEST_F(EventsTest, CommittedPostsAreDeliveredWithTheirCounts) {
    Received r;
    db::Events ev(t_->Db());
    ev.SetEvents({"REFRESH_ART_PS", "REFRESH_COMB_PS", "MARCA"});
    ev.SetCallback(r.Callback());
    ev.Register();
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
    ev.SetEvents({"REFRESH_ART_PS", "MARCA"});
    ev.SetCallback(r.Callback());
    ev.Register();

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
    ev.SetEvents({"REFRESH_ART_PS", "MARCA"});
    ev.SetCallback(r.Callback());
    ev.Register();
    Sync(r, "MARCA");
    ev.Unregister();
    EXPECT_FALSE(ev.Registered());

    Post({"REFRESH_ART_PS"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return calls == 1; }));
    }
    Post({"MARCA"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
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
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(10), [&] { return total >= 5; }));
    EXPECT_EQ(total, 5);
    EXPECT_LE(calls, 5);
    EXPECT_EQ(maxConcurrent, 1);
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
