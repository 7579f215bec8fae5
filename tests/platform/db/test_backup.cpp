/*
 * Backs up a small Firebird database to a file, restores it under a new name and compares the two
 * through the same queries, then checks that backups and restores that cannot work raise
 * db::Error. The fixture builds the source database anew for each test and leaves it attached
 * while the backup runs. Query results are flattened to text by Read, so one string comparison
 * covers values, nulls and row order.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/db/Backup.h"
#include "platform/db/Query.h"
#include "tests/support/ErpDatabase.h"

using testsupport::NewTempPath;
using testsupport::TestDatabase;
namespace fs = std::filesystem;

namespace {

// Each call has its own transaction, so it sees only what was committed before. Every field ends
// in "|" and every row in a newline; a NULL comes out as empty text, which is why a row with no
// stock ends in "||".
std::string Read(db::Database& d, const std::string& sql) {
    db::Transaction tr(d);
    db::Query q(d, tr);
    q.SQL().SetText(sql);
    q.Open();
    std::string out;
    for (; !q.Eof(); q.Next()) {
        for (int i = 0; i < q.FieldCount(); ++i) out += q.Fields(i).AsString() + "|";
        out += "\n";
    }
    return out;
}

class BackupTest : public ::testing::Test {
protected:
    void SetUp() override {
        t_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Empty);
        // The trigger is created before the inserts, so 'Central' is stored as CENTRAL. SET TERM
        // keeps the semicolon inside the trigger body from ending the statement.
        t_->Exec(R"(
CREATE TABLE ALMACEN (ALMACEN_ VARCHAR(4) NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), STOCK NUMERIC(15,3));
CREATE GENERATOR GEN_PRUEBA;
SET GENERATOR GEN_PRUEBA TO 41;
SET TERM ^ ;
CREATE TRIGGER ALMACEN_BI FOR ALMACEN BEFORE INSERT POSITION 0 AS
BEGIN
  NEW.NOMBRE = UPPER(NEW.NOMBRE);
END^
SET TERM ; ^
INSERT INTO ALMACEN VALUES ('A1', 'Central', 12.5);
INSERT INTO ALMACEN VALUES ('A2', 'Tienda', NULL);
)");
        // the database stays attached: the backup runs beside the
        // connection that the update works on
    }
    std::unique_ptr<TestDatabase> t_;
};

TEST_F(BackupTest, BackupRestoresIntoADatabaseThatAnswersTheSameQueries) {
    std::string fbk = NewTempPath(".FBK");
    std::vector<std::string> lines;
    db::BackupDatabase({}, t_->Path(), fbk, [&](const std::string& l) { lines.push_back(l); });
    ASSERT_TRUE(fs::exists(fbk));
    EXPECT_GT(fs::file_size(fbk), 0u);
    EXPECT_FALSE(lines.empty());  // verbose output was read to its end

    std::string restored = NewTempPath(".fdb");
    db::RestoreDatabase({}, fbk, restored);
    ASSERT_TRUE(fs::exists(restored));

    const std::string rows = "SELECT ALMACEN_, NOMBRE, STOCK FROM ALMACEN ORDER BY ALMACEN_";
    db::Database r;
    r.SetDatabaseName(restored);
    r.Open();
    EXPECT_EQ(Read(r, rows), Read(t_->Db(), rows));
    // The comparison above would also pass if both sides were wrong in the same way, so the text
    // is checked literally too.
    EXPECT_EQ(Read(r, rows), "A1|CENTRAL|12.5|\nA2|TIENDA||\n");
    // A step of 0 reads the generator without moving it.
    EXPECT_EQ(Read(r, "SELECT GEN_ID(GEN_PRUEBA, 0) FROM RDB$DATABASE"), "41|\n");
    {
        // the trigger came along too
        db::Transaction tr(r);
        // The restored rows were already in upper case and prove nothing about the trigger; a new
        // lower-case name does. The commit is needed because Read looks from another transaction.
        db::Statement st(r, tr);
        st.SQL().Add("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A3', 'nuevo')");
        st.ExecQuery();
        tr.Commit();
    }
    EXPECT_EQ(Read(r, "SELECT NOMBRE FROM ALMACEN WHERE ALMACEN_ = 'A3'"), "NUEVO|\n");
    r.Close();
}

TEST_F(BackupTest, RestoreRefusesAnExistingDatabaseUnlessReplacing) {
    std::string fbk = NewTempPath(".FBK");
    db::BackupDatabase({}, t_->Path(), fbk);
    std::string restored = NewTempPath(".fdb");
    db::RestoreDatabase({}, fbk, restored);
    EXPECT_THROW(db::RestoreDatabase({}, fbk, restored), db::Error);
    EXPECT_NO_THROW(db::RestoreDatabase({}, fbk, restored, true));
}

TEST_F(BackupTest, FailuresAreReportedNotSwallowed) {
    struct Case {
        const char* what;
        std::string database, backup;
    };
    // In the first case only the target folder is missing; in the second the source was never
    // created.
    const Case cases[] = {
        {"backup folder missing", t_->Path(), NewTempPath("") + "/no-existe/copia.FBK"},
        {"database missing", NewTempPath(".fdb"), NewTempPath(".FBK")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            db::BackupDatabase({}, c.database, c.backup);
            ADD_FAILURE() << "no error";
        } catch (const db::Error& e) {
            EXPECT_FALSE(e.Message().empty());
        }
        // A failed backup must not leave a partial file that could be taken for a good copy.
        EXPECT_FALSE(fs::exists(c.backup));
    }
}

TEST_F(BackupTest, AnUnreachableServerIsAnError) {
    // The source database exists, so a backup that ignored the server name could succeed and fail
    // this test.
    db::ServiceLogin login;
    login.server = "127.0.0.1/1";  // nothing listens on port 1
    login.password = "x";
    EXPECT_THROW(db::BackupDatabase(login, t_->Path(), NewTempPath(".FBK")), db::Error);
}

}  // namespace
