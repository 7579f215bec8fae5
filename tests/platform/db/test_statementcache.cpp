// Prepared statements kept per attachment: a query of a text prepared before
// takes the kept statement (its parameters bound anew, its rows its own),
// at most the limit are kept, and none is used past the attachment it was
// prepared on or past a metadata change.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/Counters.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

uint64_t Prepared() { return db::CountStatements().prepared; }

class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        t_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Empty);
        t_->Exec("CREATE TABLE NOMBRES (CODIGO INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20));"
                 "INSERT INTO NOMBRES VALUES (1, 'uno');"
                 "INSERT INTO NOMBRES VALUES (2, 'dos');"
                 "INSERT INTO NOMBRES VALUES (3, 'tres');");
        d_ = std::make_unique<db::Database>();
        d_->SetDatabaseName(t_->Path());
        d_->Open();
        d_->SetStatementCacheLimit(db::StatementCache::kDefaultLimit);
    }

    // The name of `codigo` read by a query of its own on `tr`.
    std::string Nombre(db::Transaction& tr, int codigo) {
        db::Query q(*d_, tr);
        q.SQL().Add("SELECT NOMBRE FROM NOMBRES WHERE CODIGO = :CODIGO");
        q.ParamByName("CODIGO").SetInteger(codigo);
        q.Open();
        return q.Eof() ? "(ninguno)" : q.Fields(0).AsString();
    }

    std::unique_ptr<TestDatabase> t_;
    std::unique_ptr<db::Database> d_;
};

TEST_F(StatementCacheTest, ATextPreparedOnceServesLaterQueriesWithTheirOwnParameters) {
    db::Transaction tr(*d_);
    EXPECT_EQ(Nombre(tr, 1), "uno");
    EXPECT_EQ(d_->CachedStatements(), 1u);

    const uint64_t antes = Prepared();
    EXPECT_EQ(Nombre(tr, 2), "dos");
    EXPECT_EQ(Nombre(tr, 9), "(ninguno)");
    // one query object whose text changes back and forth reuses both texts
    db::Query q(*d_, tr);
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        q.SQL().SetText("SELECT NOMBRE FROM NOMBRES WHERE CODIGO = :CODIGO");
        q.ParamByName("CODIGO").SetInteger(3);
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), "tres");
        q.SQL().SetText("SELECT COUNT(*) FROM NOMBRES WHERE CODIGO > :CODIGO");
        q.ParamByName("CODIGO").SetInteger(vuelta);
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), 3 - vuelta);
    }
    EXPECT_EQ(Prepared() - antes, 1u);  // the count, once

    // A statement kept through a commit works in the next transaction and
    // sees what that one sees.
    db::Statement ins(*d_, tr);
    ins.SQL().Add("INSERT INTO NOMBRES VALUES (:CODIGO, :NOMBRE)");
    ins.ParamByName("CODIGO").SetInteger(4);
    ins.ParamByName("NOMBRE").SetString("cuatro");
    ins.ExecQuery();
    tr.Commit();
    db::Transaction otra(*d_);
    EXPECT_EQ(Nombre(otra, 4), "cuatro");
    EXPECT_EQ(Prepared() - antes, 2u);  // and the insert
}

TEST_F(StatementCacheTest, TwoLiveQueriesOfOneTextNeverShareAStatement) {
    db::Transaction tr(*d_);
    EXPECT_EQ(Nombre(tr, 1), "uno");  // one kept
    db::Query a(*d_, tr), b(*d_, tr);
    for (db::Query* q : {&a, &b}) q->SQL().Add("SELECT NOMBRE FROM NOMBRES WHERE CODIGO = :CODIGO");
    a.ParamByName("CODIGO").SetInteger(1);
    b.ParamByName("CODIGO").SetInteger(2);
    a.Open();
    b.Open();
    a.Open();  // run again after b: its own statement and parameters
    EXPECT_EQ(a.Fields(0).AsString(), "uno");
    EXPECT_EQ(b.Fields(0).AsString(), "dos");
    EXPECT_EQ(d_->CachedStatements(), 0u);  // a took the kept one, b prepared its own
    a.Unprepare();
    b.Unprepare();
    EXPECT_EQ(d_->CachedStatements(), 2u);  // both wait for the next two
}

TEST_F(StatementCacheTest, AtMostTheLimitIsKeptAndTheOneUnusedLongestGoesFirst) {
    d_->SetStatementCacheLimit(2);
    db::Transaction tr(*d_);
    auto correr = [&](const std::string& sql) {
        db::Query q(*d_, tr);
        q.SQL().Add(sql);
        q.Open();
    };
    const char* const kTextos[] = {"SELECT 1 FROM RDB$DATABASE", "SELECT 2 FROM RDB$DATABASE",
                                   "SELECT 3 FROM RDB$DATABASE"};
    for (const char* sql : kTextos) correr(sql);
    EXPECT_EQ(d_->CachedStatements(), 2u);

    uint64_t antes = Prepared();
    correr(kTextos[2]);  // kept
    correr(kTextos[1]);  // kept
    EXPECT_EQ(Prepared() - antes, 0u);
    correr(kTextos[0]);  // went first: prepared again, and 3, now the oldest, goes
    EXPECT_EQ(Prepared() - antes, 1u);
    correr(kTextos[2]);
    EXPECT_EQ(Prepared() - antes, 2u);

    d_->SetStatementCacheLimit(0);  // nothing kept at all
    EXPECT_EQ(d_->CachedStatements(), 0u);
    antes = Prepared();
    correr(kTextos[2]);
    correr(kTextos[2]);
    EXPECT_EQ(Prepared() - antes, 2u);
    EXPECT_EQ(d_->CachedStatements(), 0u);
}

// After each way an attachment or transaction can end, a query of a kept
// text works: on the same attachment it takes the kept statement, on a new
// attachment it prepares anew, and never runs a statement of one gone.
TEST_F(StatementCacheTest, NoKeptStatementOutlivesItsAttachmentAndEndedTransactionsLeaveThemUsable) {
    struct Caso {
        const char* nombre;
        std::function<void(db::Database&, TestDatabase&, std::unique_ptr<db::Transaction>&)> fin;
        bool reusado;  // the next query takes the kept statement
    };
    const Caso casos[] = {
        {"commit", [](db::Database&, TestDatabase&, std::unique_ptr<db::Transaction>& tr) { tr->Commit(); }, true},
        {"rollback", [](db::Database&, TestDatabase&, std::unique_ptr<db::Transaction>& tr) { tr->Rollback(); }, true},
        {"commit retaining", [](db::Database&, TestDatabase&, std::unique_ptr<db::Transaction>& tr) { tr->CommitRetaining(); },
         true},
        {"transaction destroyed", [](db::Database&, TestDatabase&, std::unique_ptr<db::Transaction>& tr) { tr.reset(); }, true},
        {"database closed",
         [](db::Database& d, TestDatabase&, std::unique_ptr<db::Transaction>&) {
             d.Close();
             d.Open();
         },
         false},
        {"attachment dropped by the server",
         [](db::Database& d, TestDatabase& t, std::unique_ptr<db::Transaction>&) {
             db::Transaction propia(d);
             db::Query q(d, propia);
             q.SQL().Add("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
             q.Open();
             const int64_t id = q.Fields(0).AsLargeInt();
             q.Unprepare();
             db::Transaction otra(t.Db());
             db::Statement kill(t.Db(), otra);
             kill.SQL().Add("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID");
             kill.ParamByName("ID").SetInteger(id);
             kill.ExecQuery();
             otra.Commit();
             EXPECT_FALSE(d.Connected());
             EXPECT_EQ(d.CachedStatements(), 0u);
             d.Open();
         },
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto tr = std::make_unique<db::Transaction>(*d_);
        // one statement kept, and one held by a query when the end comes
        EXPECT_EQ(Nombre(*tr, 1), "uno");
        auto vivo = std::make_unique<db::Query>(*d_, *tr);
        vivo->SQL().Add("SELECT COUNT(*) FROM NOMBRES");
        vivo->Open();

        c.fin(*d_, *t_, tr);

        db::Transaction siguiente(*d_);
        const uint64_t antes = Prepared();
        EXPECT_EQ(Nombre(siguiente, 2), "dos");
        EXPECT_EQ(Prepared() - antes, c.reusado ? 0u : 1u);
        if (!tr) {
            EXPECT_THROW(vivo->Open(), db::Error);  // its transaction is gone
        } else {
            vivo->Open();  // prepared again where its attachment ended
            EXPECT_EQ(vivo->Fields(0).AsInteger(), 3);
        }
        vivo.reset();
        // what the query held is kept for the next one
        const uint64_t luego = Prepared();
        db::Query q(*d_, siguiente);
        q.SQL().Add("SELECT COUNT(*) FROM NOMBRES");
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), 3);
        EXPECT_EQ(Prepared() - luego, 0u);
    }
}

TEST_F(StatementCacheTest, ADatabaseDestroyedWithKeptAndHeldStatementsLeavesItsQueriesSafe) {
    db::Transaction tr(*d_);
    EXPECT_EQ(Nombre(tr, 1), "uno");
    auto q = std::make_unique<db::Query>(*d_, tr);
    q->SQL().Add("SELECT NOMBRE FROM NOMBRES WHERE CODIGO = :CODIGO");
    q->ParamByName("CODIGO").SetInteger(2);
    q->Open();  // holds the kept statement
    d_.reset();
    EXPECT_THROW(q->Open(), db::Error);
    q.reset();
}

TEST_F(StatementCacheTest, MetadataChangesAreNeitherBlockedNorMissedByKeptStatements) {
    db::Transaction tr(*d_);
    auto todos = [&](db::Transaction& t) {
        db::Query q(*d_, t);
        q.SQL().Add("SELECT * FROM NOMBRES ORDER BY CODIGO");
        q.Open();
        return q.FieldCount();
    };
    EXPECT_EQ(todos(tr), 2);
    tr.Commit();
    ASSERT_GT(d_->CachedStatements(), 0u);

    // A column added here is seen by the next query of the same text.
    db::ExecuteScript(*d_, tr, "ALTER TABLE NOMBRES ADD NOTA VARCHAR(10);");
    tr.Commit();
    EXPECT_EQ(todos(tr), 3);

    // A drop that is rolled back: the table and its rows are there for the
    // next query of a text kept before.
    {
        db::Statement borrar(*d_, tr);
        borrar.SQL().Add("DROP TABLE NOMBRES");
        borrar.ExecQuery();
        EXPECT_TRUE(tr.ChangesMetadata());
    }
    tr.Rollback();
    EXPECT_FALSE(tr.ChangesMetadata());
    EXPECT_EQ(todos(tr), 3);
    EXPECT_EQ(Nombre(tr, 3), "tres");
    tr.Commit();

    // A kept statement on a table does not stop this attachment dropping it.
    EXPECT_EQ(todos(tr), 3);
    ASSERT_GT(d_->CachedStatements(), 0u);
    db::ExecuteScript(*d_, tr, "DROP TABLE NOMBRES;");
    tr.Commit();
    EXPECT_EQ(d_->CachedStatements(), 0u);
    db::Query q(*d_, tr);
    q.SQL().Add("SELECT * FROM NOMBRES ORDER BY CODIGO");
    EXPECT_THROW(q.Open(), db::Error);
}

// Whichever way a table's metadata changes (a column added, dropped or
// widened; here, inside EXECUTE STATEMENT, or by another attachment), the
// next run of a text kept before reads the table as it is now: both the
// statement kept when the change came and the one a query held through it
// and handed back afterwards.
TEST(StatementCacheMetadata, TheNextRunOfAKeptTextReadsTheTableAsItIsNow) {
    enum class Via { Here, ExecuteStatement, OtherAttachment };
    struct Cambio {
        const char* nombre;
        const char* ddl;
        std::vector<std::string> columnas;  // of SELECT * afterwards
        bool ensanchada;                    // NOMBRE now holds 30 characters
    };
    const Cambio cambios[] = {
        {"column added", "ALTER TABLE CAMBIO ADD NOTA VARCHAR(10)", {"ID", "NOMBRE", "NOTA"}, false},
        {"column dropped", "ALTER TABLE CAMBIO DROP NOMBRE", {"ID"}, false},
        {"column widened", "ALTER TABLE CAMBIO ALTER NOMBRE TYPE VARCHAR(40)", {"ID", "NOMBRE"}, true},
    };
    const std::pair<Via, const char*> vias[] = {
        {Via::Here, "here"}, {Via::ExecuteStatement, "execute statement"}, {Via::OtherAttachment, "other attachment"}};
    const std::string largo(30, 'w');
    const std::string kTodos = "SELECT * FROM CAMBIO ORDER BY ID";
    for (const Cambio& c : cambios)
        for (const auto& [via, nombreVia] : vias) {
            SCOPED_TRACE(std::string(c.nombre) + ", " + nombreVia);
            // a failed check ends its case only
            [&, via = via] {
            TestDatabase t(TestDatabase::Kind::Empty);
            t.Exec("CREATE TABLE CAMBIO (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(10));"
                   "INSERT INTO CAMBIO VALUES (1, 'uno');");
            db::Database d;
            d.SetDatabaseName(t.Path());
            d.Open();
            d.SetStatementCacheLimit(db::StatementCache::kDefaultLimit);
            auto tr = std::make_unique<db::Transaction>(d, std::vector<std::string>{"read_committed", "rec_version", "nowait"});
            auto vivo = std::make_unique<db::Query>(d, *tr);  // holds its statement through the change
            vivo->SQL().Add(kTodos);
            vivo->Open();
            db::Query otra(d, *tr);  // and runs it again after
            otra.SQL().Add(kTodos);
            otra.Open();
            {
                db::Query q(d, *tr);
                q.SQL().Add(kTodos);
                q.Open();
                ASSERT_EQ(q.FieldCount(), 2);
            }
            ASSERT_EQ(d.CachedStatements(), 1u);
            tr->Commit();

            switch (via) {
                case Via::Here: {
                    db::Statement s(d, *tr);
                    s.SQL().Add(c.ddl);
                    s.ExecQuery();
                    tr->Commit();
                    break;
                }
                case Via::ExecuteStatement: {
                    db::Statement s(d, *tr);
                    s.SQL().Add(std::string("EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT '") + c.ddl + "'; END");
                    s.ExecQuery();
                    tr->Commit();
                    break;
                }
                case Via::OtherAttachment: t.Exec(std::string(c.ddl) + ";"); break;
            }
            if (c.ensanchada) t.Exec("UPDATE CAMBIO SET NOMBRE = '" + largo + "';");
            vivo->Unprepare();  // handed back after the change
            vivo.reset();

            // two live queries of the text (one takes each statement kept)
            // and the one that held its statement
            db::Query a(d, *tr), b(d, *tr);
            for (db::Query* q : {&a, &b, &otra}) {
                q->SQL().SetText(kTodos);  // the same text: otra keeps its statement
                ASSERT_NO_THROW(q->Open());
                ASSERT_EQ(q->FieldCount(), static_cast<int>(c.columnas.size()));
                for (size_t i = 0; i < c.columnas.size(); ++i)
                    EXPECT_EQ(q->Fields(static_cast<int>(i)).FieldName(), c.columnas[i]);
                EXPECT_EQ(q->FieldByName("ID").AsInteger(), 1);
                if (c.ensanchada) {
                    EXPECT_EQ(q->FieldByName("NOMBRE").AsString(), largo);
                }
            }
            tr->Commit();
            }();
        }
}

// A change by another attachment committed while a transaction here is
// under way: a kept statement that the server then answers with an error
// of the old width is prepared again and run once more, writing once; an
// error that stays is reported as it is.
TEST_F(StatementCacheTest, AKeptStatementFailingOnAChangedFormatIsPreparedAgainOnce) {
    db::Transaction tr(*d_, {"read_committed", "rec_version", "nowait"});
    const std::string kInsertar = "INSERT INTO NOMBRES (CODIGO, NOMBRE) VALUES (:CODIGO, :NOMBRE)";
    auto insertar = [&](int codigo, const std::string& nombre) {
        db::Statement ins(*d_, tr);
        ins.SQL().Add(kInsertar);
        ins.ParamByName("CODIGO").SetInteger(codigo);
        ins.ParamByName("NOMBRE").SetString(nombre);
        ins.ExecQuery();
    };
    insertar(4, "cuatro");
    EXPECT_EQ(Nombre(tr, 4), "cuatro");
    ASSERT_EQ(d_->CachedStatements(), 2u);

    t_->Exec("ALTER TABLE NOMBRES ALTER NOMBRE TYPE VARCHAR(40);");
    const std::string largo(30, 'l');
    t_->Exec("UPDATE NOMBRES SET NOMBRE = '" + largo + "' WHERE CODIGO = 1;");
    insertar(5, largo);  // the kept insert knew 20 characters
    EXPECT_EQ(Nombre(tr, 1), largo);
    EXPECT_EQ(Nombre(tr, 5), largo);
    tr.Commit();
    EXPECT_EQ(t_->Count("NOMBRES"), 5);

    // too long for the column as it is now: refused with the server's code,
    // nothing written
    EXPECT_EQ(Nombre(tr, 1), largo);
    insertar(6, "seis");
    try {
        insertar(7, std::string(41, 'x'));
        ADD_FAILURE() << "a text too long was stored";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.Code(), 335544321);
    }
    tr.Commit();
    EXPECT_EQ(t_->Count("NOMBRES"), 6);
}

// A kept statement carries its description: values of every shape go through
// it in turn (texts shorter and longer than before, NULL, numbers of both
// kinds), each stored and read back as it was, and a result's columns keep
// their names (a repeated name reachable as NAME1) on every reuse.
TEST_F(StatementCacheTest, AKeptStatementTakesValuesOfEveryShapeInTurn) {
    t_->Exec("CREATE TABLE VALORES (ID INTEGER NOT NULL PRIMARY KEY, TEXTO VARCHAR(300), IMPORTE NUMERIC(15,2));");
    db::Transaction tr(*d_);
    struct Caso {
        rtl::Variant texto;
        rtl::Variant importe;
    };
    const std::string largo(290, 'x');
    const Caso casos[] = {
        {rtl::Variant(std::string("a")), rtl::Variant(int64_t(7))},
        {rtl::Variant(largo), rtl::Variant(12.345)},
        {rtl::Variant(), rtl::Variant()},
        {rtl::Variant(std::string("ñandú")), rtl::Variant(int64_t(-3))},
        {rtl::Variant(std::string("")), rtl::Variant(0.5)},
        {rtl::Variant(largo + "yyy"), rtl::Variant()},
    };
    int id = 0;
    for (const Caso& c : casos) {
        db::Statement ins(*d_, tr);
        ins.SQL().Add("INSERT INTO VALORES (ID, TEXTO, IMPORTE) VALUES (:ID, :TEXTO, :IMPORTE)");
        ins.ParamByName("ID").SetInteger(++id);
        ins.ParamByName("texto").SetVariant(c.texto);
        ins.ParamByName("Importe").SetVariant(c.importe);
        ins.ExecQuery();
    }
    const std::string cuatroCientos(400, 'z');
    db::Statement demasiado(*d_, tr);
    demasiado.SQL().Add("INSERT INTO VALORES (ID, TEXTO, IMPORTE) VALUES (:ID, :TEXTO, :IMPORTE)");
    demasiado.ParamByName("ID").SetInteger(99);
    demasiado.ParamByName("TEXTO").SetString(cuatroCientos);
    demasiado.ParamByName("IMPORTE").SetNull();
    EXPECT_THROW(demasiado.ExecQuery(), db::Error);  // too long for the column: refused, not cut

    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        db::Query q(*d_, tr);
        q.SQL().Add("SELECT V.ID, V.TEXTO, V.IMPORTE, W.ID FROM VALORES V JOIN VALORES W ON W.ID = V.ID ORDER BY V.ID");
        q.Open();
        ASSERT_EQ(q.RecordCount(), 6);
        EXPECT_EQ(q.FieldByName("ID1").AsInteger(), 1);
        for (const Caso& c : casos) {
            EXPECT_EQ(q.FieldByName("TEXTO").IsNull(), c.texto.IsNull());
            EXPECT_EQ(q.FieldByName("texto").AsString(), c.texto.AsString());
            EXPECT_EQ(q.FieldByName("IMPORTE").IsNull(), c.importe.IsNull());
            EXPECT_DOUBLE_EQ(q.FieldByName("IMPORTE").AsFloat(),
                             c.importe.IsNull() ? 0.0 : std::round(c.importe.AsFloat() * 100) / 100);
            EXPECT_EQ(q.FieldByName("ID").AsInteger(), q.FieldByName("ID1").AsInteger());
            q.Next();
        }
        EXPECT_EQ(q.FindField("NADA"), nullptr);
        EXPECT_EQ(q.FieldCount(), 4);
        EXPECT_EQ(q.Fields(3).FieldName(), "ID1");
    }
}

}  // namespace
