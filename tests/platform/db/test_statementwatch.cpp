// The plans the server chose, as the layer reads them: a read by an indexed
// column goes through its index, one by a column nothing indexes reads the
// table whole; an installed watcher is handed every statement run, with its
// text and detailed plan, and none once it is taken away.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/db/Query.h"
#include "platform/db/StatementWatch.h"
#include "tests/support/ErpDatabase.h"

namespace {

TEST(StatementPlans, TheServersPlanOfEachStatementIsRead) {
    testsupport::TestDatabase t(testsupport::TestDatabase::Kind::Empty);
    t.Exec("CREATE TABLE PLANES (ID INTEGER NOT NULL PRIMARY KEY, OTRO INTEGER);");

    const struct {
        std::string sql;
        std::string plan, detallado;
    } casos[] = {
        {"SELECT OTRO FROM PLANES WHERE ID = :ID", "INDEX", "Unique Scan"},
        {"SELECT ID FROM PLANES WHERE OTRO = :ID", "NATURAL", "Table \"PLANES\" Full Scan"},
        {"UPDATE PLANES SET OTRO = 1 WHERE OTRO = :ID", "NATURAL", "Full Scan"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.sql);
        db::Query q(t.Db(), t.Tr());
        q.SQL().Add(c.sql);
        EXPECT_NE(q.Plan().find(c.plan), std::string::npos) << q.Plan();
        EXPECT_NE(q.Plan(true).find(c.detallado), std::string::npos) << q.Plan(true);
    }
    db::Statement st(t.Db(), t.Tr());
    st.SQL().Add("INSERT INTO PLANES (ID) VALUES (:ID)");
    EXPECT_EQ(st.Plan().find("NATURAL"), std::string::npos) << st.Plan();
}

TEST(StatementPlans, AWatcherIsHandedEveryStatementRunWithItsPlan) {
    testsupport::TestDatabase t(testsupport::TestDatabase::Kind::Empty);
    t.Exec("CREATE TABLE PLANES (ID INTEGER NOT NULL PRIMARY KEY, OTRO INTEGER);");

    std::vector<std::pair<std::string, std::string>> vistas;
    db::StatementWatch::Install(
        [&](const std::string& sql, const std::string& plan) { vistas.emplace_back(sql, plan); });
    db::Statement st(t.Db(), t.Tr());
    st.SQL().Add("INSERT INTO PLANES (ID) VALUES (:ID)");
    for (int id = 1; id <= 2; ++id) {
        st.ParamByName("ID").SetInteger(id);
        st.ExecQuery();
    }
    db::Query q(t.Db(), t.Tr());
    q.SQL().Add("SELECT ID FROM PLANES WHERE OTRO IS NULL");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    db::StatementWatch::Install(nullptr);
    q.Close();
    q.Open();  // not watched any more

    ASSERT_EQ(vistas.size(), 3u);
    EXPECT_EQ(vistas[0].first, "INSERT INTO PLANES (ID) VALUES (?)");
    EXPECT_EQ(vistas[1], vistas[0]);
    EXPECT_EQ(vistas[2].first, "SELECT ID FROM PLANES WHERE OTRO IS NULL");
    EXPECT_NE(vistas[2].second.find("Table \"PLANES\" Full Scan"), std::string::npos) << vistas[2].second;
    EXPECT_FALSE(db::StatementWatch::Installed());
}

}  // namespace
