// The statement counts that the job benchmark reads: a statement prepared
// once and run twice counts one preparation and two runs; changing its text
// prepares it again; a commit counts once.
#include <gtest/gtest.h>

#include "platform/db/Counters.h"
#include "platform/db/Query.h"
#include "tests/support/ErpDatabase.h"

namespace {

TEST(StatementCounts, RunsAndPreparationsAreCountedApart) {
    testsupport::TestDatabase t(testsupport::TestDatabase::Kind::Empty);
    t.Exec("CREATE TABLE CUENTA (ID INTEGER NOT NULL PRIMARY KEY);");

    const db::StatementCounts antes = db::CountStatements();
    db::Statement st(t.Db(), t.Tr());
    st.SQL().Add("INSERT INTO CUENTA (ID) VALUES (:ID)");
    for (int id = 1; id <= 2; ++id) {
        st.ParamByName("ID").SetInteger(id);
        st.ExecQuery();
    }
    db::Query q(t.Db(), t.Tr());
    q.SQL().Add("SELECT COUNT(*) FROM CUENTA");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    const db::StatementCounts despues = db::CountStatements();
    EXPECT_EQ(despues.executed - antes.executed, 3u);
    EXPECT_EQ(despues.prepared - antes.prepared, 2u);
    t.Tr().Commit();
    EXPECT_EQ(db::CountStatements().commits - despues.commits, 1u);
}

}  // namespace
