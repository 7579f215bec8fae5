// The test databases go without forced writes (their page writes need not
// wait for the disk), while a database created through the database layer,
// as the system and its demo create theirs, keeps them.
#include <gtest/gtest.h>

#include <memory>

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "tests/support/ErpDatabase.h"

namespace {

int ForcedWrites(db::Database& d) {
    db::Transaction tr(d);
    db::Query q(d, tr);
    q.SQL().Add("SELECT MON$FORCED_WRITES FROM MON$DATABASE");
    q.Open();
    return q.Fields(0).AsInteger();
}

TEST(ForcedWrites, OffOnTestDatabasesOnWhereTheLayerCreatesOne) {
    using Kind = testsupport::TestDatabase::Kind;
    for (const Kind kind : {Kind::ErpCopy, Kind::Empty}) {
        testsupport::TestDatabase t(kind);
        EXPECT_EQ(ForcedWrites(t.Db()), 0) << (kind == Kind::ErpCopy ? "copy of the ERP template" : "empty");
    }

    db::Database created;
    created.SetDatabaseName(testsupport::NewTempPath(".fdb"));
    created.Create("WIN1252");
    EXPECT_EQ(ForcedWrites(created), 1);
    created.Close();
    created.Open();  // and after it is opened again
    EXPECT_EQ(ForcedWrites(created), 1);
    created.Close();
}

}  // namespace
