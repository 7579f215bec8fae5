/*
 * Checks what the database layer does when something that a command depends on ends first: the
 * attachment, the transaction or a savepoint. Tests that destroy or drop a connection do so on a
 * second attachment, so the fixture's own one can still look at what was really stored in NOMBRES.
 * The others end work through methods, single statements and scripts, and check that the
 * transaction object and its marks stay in step with the server.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        t_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Empty);
        t_->Exec("CREATE TABLE NOMBRES (CODIGO VARCHAR(10) NOT NULL PRIMARY KEY);");
    }
    // A second attachment to the same database file.
    std::unique_ptr<db::Database> Attach() {
        auto d = std::make_unique<db::Database>();
        d->SetDatabaseName(t_->Path());
        d->Open();
        return d;
    }
    // Leaves the commit or rollback to the caller, so the row is lost if the transaction goes away
    // first. CODIGO is the primary key: the same code cannot be inserted twice while the first row
    // stands.
    void Insert(db::Database& d, db::Transaction& tr, const std::string& codigo) {
        db::Statement st(d, tr);
        st.SQL().Add("INSERT INTO NOMBRES (CODIGO) VALUES (:C)");
        st.ParamByName("C").SetString(codigo);
        st.ExecQuery();
    }
    std::unique_ptr<TestDatabase> t_;
};

TEST_F(DatabaseTest, ADatabaseDestroyedFirstLeavesItsTransactionsAndQueriesSafe) {
    auto d = Attach();
    auto tr = std::make_unique<db::Transaction>(*d);
    auto q = std::make_unique<db::Query>(*d, *tr);
    auto st = std::make_unique<db::Statement>(*d, *tr);
    Insert(*d, *tr, "perdido");
    q->SQL().Add("SELECT COUNT(*) FROM NOMBRES");
    q->Open();
    st->SQL().Add("INSERT INTO NOMBRES (CODIGO) VALUES ('x')");
    st->Prepare();

    // At this point the query is open, the statement prepared and the transaction holds an
    // uncommitted row, so each of them has something to let go of when the database disappears.
    d.reset();

    EXPECT_FALSE(tr->InTransaction());
    EXPECT_THROW(tr->Commit(), db::Error);  // its work is lost: no silent success
    EXPECT_THROW(q->Open(), db::Error);
    EXPECT_THROW(st->ExecQuery(), db::Error);
    EXPECT_THROW(tr->StartTransaction(), db::Error);
    EXPECT_THROW(q->GetDatabase(), db::Error);
    EXPECT_THROW(tr->GetDatabase(), db::Error);
    // The destructors must also cope with a database that is gone; running them here puts that
    // before the final count.
    q.reset();
    st.reset();
    tr.reset();
    EXPECT_EQ(t_->Count("NOMBRES"), 0);  // its work was rolled back
}

TEST_F(DatabaseTest, ATransactionDestroyedFirstLeavesItsQueriesSafe) {
    auto d = Attach();
    auto tr = std::make_unique<db::Transaction>(*d);
    // A second transaction on the same attachment shows that destroying the first one detaches
    // only its own commands.
    db::Transaction other(*d);
    auto q = std::make_unique<db::Query>(*d, *tr);
    auto st = std::make_unique<db::Statement>(*d, *tr);
    db::Query survivor(*d, other);
    Insert(*d, *tr, "perdido");
    q->SQL().Add("SELECT COUNT(*) FROM NOMBRES");
    q->Open();
    st->SQL().Add("INSERT INTO NOMBRES (CODIGO) VALUES ('x')");
    st->Prepare();

    tr.reset();

    // Query and Statement are reached through their common base, so both must give the same error,
    // with exactly this text.
    for (auto* c : {static_cast<db::Command*>(q.get()), static_cast<db::Command*>(st.get())}) {
        try {
            c->GetTransaction();
            ADD_FAILURE() << "a destroyed transaction must not be handed out";
        } catch (const db::Error& e) {
            EXPECT_STREQ(e.what(), "La transacción de la sentencia ya no existe");
        }
    }
    EXPECT_THROW(q->Open(), db::Error);
    EXPECT_THROW(st->ExecQuery(), db::Error);
    q.reset();
    st.reset();
    // Commands of another transaction keep theirs.
    survivor.SQL().Add("SELECT COUNT(*) FROM NOMBRES");
    survivor.Open();
    EXPECT_EQ(survivor.Fields(0).AsInteger(), 0);  // the destroyed one's work was rolled back
}

TEST_F(DatabaseTest, TransactionControlAsSqlTextIsRefusedAndTheTransactionGoesOn) {
    // One row goes in before the refused statements and one after. If a COMMIT got through to the
    // server, row 1 would survive the rollback and the count would be 1 instead of 0.
    Insert(t_->Db(), t_->Tr(), "1");
    for (const char* sql : {"COMMIT", "rollback work", "COMMIT RETAIN", "SET TRANSACTION READ COMMITTED"}) {
        SCOPED_TRACE(sql);
        db::Statement st(t_->Db(), t_->Tr());
        st.SQL().Add(sql);
        try {
            st.ExecQuery();
            ADD_FAILURE() << "must be refused";
        } catch (const db::Error& e) {
            EXPECT_NE(e.Message().find("COMMIT, ROLLBACK"), std::string::npos) << e.Message();
        }
        EXPECT_TRUE(t_->Tr().InTransaction());
    }
    Insert(t_->Db(), t_->Tr(), "2");
    t_->Tr().Rollback();
    EXPECT_EQ(t_->Count("NOMBRES"), 0);
}

TEST_F(DatabaseTest, CommitAndRollbackInAScriptKeepTheTransactionInStep) {
    // The first ROLLBACK drops 'deshecho' and COMMIT RETAIN keeps 'retenido'. The rollback to S1
    // undoes '2' but not '1', which COMMIT WORK then stores. 'abierto' is inserted after that
    // commit, so it is still pending when the script ends and the rollback below removes it.
    db::ExecuteScript(t_->Db(), t_->Tr(),
                      "INSERT INTO NOMBRES VALUES ('deshecho');\n"
                      "ROLLBACK;\n"
                      "INSERT INTO NOMBRES VALUES ('retenido');\n"
                      "COMMIT RETAIN;\n"
                      "INSERT INTO NOMBRES VALUES ('1');\n"
                      "SAVEPOINT S1;\n"
                      "INSERT INTO NOMBRES VALUES ('2');\n"
                      "ROLLBACK TO SAVEPOINT S1;\n"
                      "COMMIT WORK;\n"
                      "INSERT INTO NOMBRES VALUES ('abierto');\n");
    EXPECT_TRUE(t_->Tr().InTransaction());
    t_->Tr().Rollback();
    db::Query q(t_->Db(), t_->Tr());
    // The inner ORDER BY fixes the order in which LIST joins the codes; without it the expected
    // text would not be certain.
    q.SQL().Add("SELECT LIST(CODIGO, ',') FROM (SELECT CODIGO FROM NOMBRES ORDER BY CODIGO)");
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), "1,retenido");
}

TEST_F(DatabaseTest, TransactionMarksGoWithTheWorkTheyDescribe) {
    db::Transaction& tr = t_->Tr();
    // Savepoint commands go through an ordinary statement, so the marks can only follow them if
    // the layer recognises them in the SQL text.
    auto run = [&](const std::string& sql) {
        db::Statement st(t_->Db(), tr);
        st.SQL().Add(sql);
        st.ExecQuery();
    };
    // No limit on their number.
    for (int i = 0; i < 5000; ++i) tr.SetMark("doc " + std::to_string(i), "S");
    EXPECT_EQ(tr.Mark("doc 4999"), "S");
    EXPECT_EQ(tr.Mark("otro"), "");

    // A rollback to a savepoint gives back the marks as they stood when it
    // was set; releasing one keeps them; names in quotes keep their case.
    run("SAVEPOINT S1");
    // At S1 the marks of doc 1, 2 and 3 are all "S". Doc 1 changes before s2 is set and doc 2
    // after it, so going back to s2 restores doc 2 and leaves doc 1 at "N".
    tr.SetMark("doc 1", "N");
    tr.SetMark("nuevo", "S");
    run("savepoint \"s2\"");
    tr.SetMark("doc 2", "N");
    run("ROLLBACK TO SAVEPOINT \"s2\"");
    EXPECT_EQ(tr.Mark("doc 2"), "S");
    EXPECT_EQ(tr.Mark("doc 1"), "N");
    tr.SetMark("doc 3", "N");
    run("release savepoint \"s2\"");
    EXPECT_EQ(tr.Mark("doc 3"), "N");
    // Unquoted names ignore case, so s1 means S1, and the word SAVEPOINT may be left out. The
    // change to doc 3 outlived the release of s2 but is still later than S1, so it is undone here.
    run("rollback work to s1");
    EXPECT_EQ(tr.Mark("doc 1"), "S");
    EXPECT_EQ(tr.Mark("doc 3"), "S");
    EXPECT_EQ(tr.Mark("nuevo"), "");
    // S1 still stands after the rollback to it.
    tr.SetMark("nuevo", "S");
    run("ROLLBACK TO S1");
    EXPECT_EQ(tr.Mark("nuevo"), "");

    // Every end of the transaction forgets them.
    using Fin = void (db::Transaction::*)();
    for (Fin fin : {&db::Transaction::Commit, &db::Transaction::CommitRetaining, &db::Transaction::Rollback,
                    &db::Transaction::RollbackRetaining}) {
        // Gives the transaction real work to end, not just marks.
        Insert(t_->Db(), tr, "x");
        tr.SetMark("doc 1", "S");
        run("SAVEPOINT S1");
        (tr.*fin)();
        EXPECT_EQ(tr.Mark("doc 1"), "");
        // A savepoint of the ended transaction gives nothing back.
        tr.SetMark("doc 1", "N");
        // Success and failure are both accepted here. What counts is the mark afterwards: it must
        // stay "N" and not go back to the "S" it had when the old S1 was set.
        try {
            run("ROLLBACK TO SAVEPOINT S1");
        } catch (const db::Error&) {
            // the server no longer knows it
        }
        EXPECT_EQ(tr.Mark("doc 1"), "N");
        // The retaining variants leave the transaction open. It is closed before the table is
        // emptied, and the emptying matters because a committed 'x' would break the primary key in
        // the next round.
        if (tr.InTransaction()) tr.Rollback();
        t_->Exec("DELETE FROM NOMBRES;");
    }
}

TEST_F(DatabaseTest, ConnectedTellsWhenTheServerHasDroppedTheAttachment) {
    auto d = Attach();
    db::Transaction tr(*d);
    db::Query q(*d, tr);
    // CURRENT_CONNECTION is the attachment's own id, the same number that MON$ATTACHMENTS lists,
    // so the other connection can pick out exactly this one.
    q.SQL().Add("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    q.Open();
    const int64_t id = q.Fields(0).AsLargeInt();
    Insert(*d, tr, "perdido");
    EXPECT_TRUE(d->Connected());

    // another attachment drops it, as a server shutdown or an administrator would
    {
        db::Transaction other(t_->Db());
        db::Statement kill(t_->Db(), other);
        kill.SQL().Add("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID");
        kill.ParamByName("ID").SetInteger(id);
        kill.ExecQuery();
        other.Commit();
    }
    // Nothing has used this connection since it was dropped, so a state remembered from Open would
    // still say true; the answer has to come from the server.
    EXPECT_FALSE(d->Connected());
    EXPECT_FALSE(tr.InTransaction());
    EXPECT_THROW(tr.Commit(), db::Error);  // the insert went with the attachment

    // the service attaches again, and what it made before works on
    d->Open();
    EXPECT_TRUE(d->Connected());
    // The query keeps its text and runs again on the new attachment; a different id proves that it
    // is not the old one.
    q.Open();
    EXPECT_NE(q.Fields(0).AsLargeInt(), id);
    Insert(*d, tr, "de nuevo");
    tr.Commit();
    // Only the second insert is listed: 'perdido' was never committed and did not come back with
    // the new attachment.
    EXPECT_EQ(t_->Scalar("SELECT LIST(CODIGO) FROM NOMBRES"), "de nuevo");
}

}  // namespace
