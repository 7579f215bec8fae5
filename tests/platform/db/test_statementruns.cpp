// A statement runs once. A real data error (a text too long for its column,
// a number out of range) is reported after one run, whatever the statement
// did through autonomous transactions and sequences before failing, and the
// kept statements stay kept; only a changed table, seen in the change stamp,
// makes a kept statement run again. A select reading a text blob longer than
// a text read holds does not run twice with its effects, and an error of its
// own (a division by zero) is reported after one run. A sequence dropped and
// made again by another attachment is seen by a kept statement. And what is
// kept lets go of the procedures and functions it calls on request, so that
// another program can alter them.
// On the embedded engine and through a Firebird server.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/Counters.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "tests/service/ServidorFirebird.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

enum class Via { Embedded, Server };

const char* const kEsquema = R"(
CREATE TABLE CORTO (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(5));
CREATE TABLE HUELLA (N INTEGER);
CREATE SEQUENCE G;
CREATE SEQUENCE S;
CREATE TABLE NOTAS (ID INTEGER NOT NULL PRIMARY KEY, TXT BLOB SUB_TYPE TEXT);
SET TERM ^ ;
CREATE PROCEDURE ESCRIBIR (TXT VARCHAR(100)) AS
DECLARE N BIGINT;
BEGIN
  IN AUTONOMOUS TRANSACTION DO INSERT INTO HUELLA VALUES (1);
  N = NEXT VALUE FOR G;
  INSERT INTO CORTO (ID, V) VALUES (:N, :TXT);
END^
CREATE PROCEDURE FILAS (TXT VARCHAR(100)) RETURNS (N INTEGER) AS
BEGIN
  IN AUTONOMOUS TRANSACTION DO INSERT INTO HUELLA VALUES (1);
  N = NEXT VALUE FOR G;
  INSERT INTO CORTO (ID, V) VALUES (:N, :TXT);
  SUSPEND;
END^
CREATE PROCEDURE NOTAS_CON_HUELLA RETURNS (ID INTEGER, TXT BLOB SUB_TYPE TEXT) AS
BEGIN
  FOR SELECT ID, TXT FROM NOTAS ORDER BY ID INTO :ID, :TXT DO
  BEGIN
    INSERT INTO HUELLA VALUES (:ID);
    SUSPEND;
  END
END^
CREATE PROCEDURE DOBLE (X INTEGER) RETURNS (Y INTEGER) AS
BEGIN
  Y = X * 2;
  SUSPEND;
END^
CREATE FUNCTION TRIPLE (X INTEGER) RETURNS INTEGER AS
BEGIN
  RETURN X * 3;
END^
SET TERM ; ^
)";

class StatementRuns : public ::testing::TestWithParam<Via> {
protected:
    static void SetUpTestSuite() { servidor_ = std::make_unique<servidorfb::ServidorFirebird>(); }
    static void TearDownTestSuite() { servidor_.reset(); }

    void SetUp() override {
        if (GetParam() == Via::Server && !servidor_->Disponible()) GTEST_SKIP() << "no Firebird server here";
        t_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Empty);
        t_->Exec(kEsquema);
        // Every attachment is the test's own (through a server every one
        // goes through it: the server holds the file alone).
        t_->Db().Close();
        d_ = Abrir();
        d_->SetStatementCacheLimit(db::StatementCache::kDefaultLimit);
    }

    std::unique_ptr<db::Database> Abrir() {
        auto d = std::make_unique<db::Database>();
        if (GetParam() == Via::Server) {
            d->SetDatabaseName(servidor_->Direccion(t_->Path()));
            d->SetUser("SYSDBA");
            d->SetPassword(servidorfb::Password());
        } else {
            d->SetDatabaseName(t_->Path());
        }
        d->Open();
        return d;
    }

    // Runs a script on an attachment of its own (another program) and
    // commits it.
    void OtroPrograma(const std::string& script, std::vector<std::string> parametros = {}) {
        auto otra = Abrir();
        db::Transaction tr(*otra, std::move(parametros));
        db::ExecuteScript(*otra, tr, script);
        tr.Commit();
    }

    // A number read on an attachment of its own.
    int64_t Numero(const std::string& sql) {
        auto otra = Abrir();
        db::Transaction tr(*otra);
        db::Query q(*otra, tr);
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).AsLargeInt();
    }
    int64_t Secuencia(const char* nombre) { return Numero(std::string("SELECT GEN_ID(") + nombre + ", 0) FROM RDB$DATABASE"); }
    int64_t Huellas() { return Numero("SELECT COUNT(*) FROM HUELLA"); }

    static std::unique_ptr<servidorfb::ServidorFirebird> servidor_;
    std::unique_ptr<TestDatabase> t_;
    std::unique_ptr<db::Database> d_;
};

std::unique_ptr<servidorfb::ServidorFirebird> StatementRuns::servidor_;

uint64_t Prepared() { return db::CountStatements().prepared; }

// A kept statement that fails on a value too long for its column after
// writing through an autonomous transaction and taking a sequence value:
// one run, reported as the server gave it, and every kept statement is
// still kept.
TEST_P(StatementRuns, ARealDataErrorIsReportedAfterOneRunAndTheKeptStatementsStay) {
    struct Caso {
        const char* nombre;
        const char* sql;
        bool consulta;  // opened as a query
        int huellas;    // rows of HUELLA written per run
        int secuencia;  // values of G taken by the failing run
    };
    const Caso casos[] = {
        {"execute procedure", "EXECUTE PROCEDURE ESCRIBIR(:TXT)", false, 1, 1},
        {"selectable procedure", "SELECT N FROM FILAS(:TXT)", true, 1, 1},
        // the server refuses the value on its way in, before the sequence
        {"insert of the parameter", "INSERT INTO CORTO (ID, V) VALUES (NEXT VALUE FOR G, :TXT)", false, 0, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        db::Transaction tr(*d_, {"read_committed", "rec_version", "nowait"});
        auto correr = [&](const std::string& texto) {
            db::Query q(*d_, tr);
            q.SQL().Add(c.sql);
            q.ParamByName("TXT").SetString(texto);
            if (c.consulta) q.Open();
            else q.ExecSQL();
        };
        auto otroTexto = [&] {
            db::Query q(*d_, tr);
            q.SQL().Add("SELECT COUNT(*) FROM CORTO");
            q.Open();
        };
        correr("bien");
        otroTexto();
        tr.Commit();
        const size_t kept = d_->CachedStatements();
        ASSERT_GE(kept, 2u);
        const int64_t huellas = Huellas(), secuencia = Secuencia("G");

        try {
            correr("demasiado largo");
            ADD_FAILURE() << "a text too long for its column was taken";
        } catch (const db::Error& e) {
            EXPECT_EQ(e.Code(), 335544321);  // arithmetic exception, string truncation
            EXPECT_NE(std::string(e.what()).find("truncation"), std::string::npos) << e.what();
        }
        EXPECT_EQ(Huellas() - huellas, c.huellas);
        EXPECT_EQ(Secuencia("G") - secuencia, c.secuencia);
        EXPECT_EQ(d_->CachedStatements(), kept);
        // both texts are taken from the kept ones, not prepared again
        const uint64_t antes = Prepared();
        correr("otra");
        otroTexto();
        EXPECT_EQ(Prepared() - antes, 0u);
        tr.Commit();
    }
}

// A select whose text blob holds more than a text read takes, among rows
// that each move a sequence or write a row: every row is read whole and
// its effects happen once, on the first run and when the statement is kept.
TEST_P(StatementRuns, ALongTextBlobDoesNotRunASelectTwice) {
    const std::string largo(2000, 'x');
    {
        db::Transaction tr(*d_);
        db::Statement ins(*d_, tr);
        ins.SQL().Add("INSERT INTO NOTAS (ID, TXT) VALUES (:ID, :TXT)");
        const std::string textos[] = {"corta", largo, "otra"};
        for (int i = 0; i < 3; ++i) {
            ins.ParamByName("ID").SetInteger(i + 1);
            ins.ParamByName("TXT").SetString(textos[i]);
            ins.ExecQuery();
        }
        tr.Commit();
    }
    struct Caso {
        const char* nombre;
        const char* sql;
        const char* secuencia;  // moved once per row
        bool huellas;           // a row of HUELLA per row
    };
    const Caso casos[] = {
        {"a sequence value per row", "SELECT NEXT VALUE FOR G AS N, TXT FROM NOTAS ORDER BY ID", "G", false},
        {"GEN_ID per row", "SELECT GEN_ID(S, 1) AS N, TXT FROM NOTAS ORDER BY ID", "S", false},
        {"a selectable procedure writing per row", "SELECT ID AS N, TXT FROM NOTAS_CON_HUELLA", nullptr, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        db::Transaction tr(*d_);
        for (int vuelta = 0; vuelta < 2; ++vuelta) {  // the second one kept
            SCOPED_TRACE(vuelta);
            const int64_t antes = c.secuencia ? Secuencia(c.secuencia) : 0;
            const uint64_t corridas = db::CountStatements().executed;
            db::Query q(*d_, tr);
            q.SQL().Add(c.sql);
            q.Open();
            EXPECT_EQ(db::CountStatements().executed - corridas, 1u);
            ASSERT_EQ(q.RecordCount(), 3);
            if (c.secuencia) {
                EXPECT_EQ(q.FieldByName("N").AsLargeInt(), antes + 1);
            }
            const std::string esperados[] = {"corta", largo, "otra"};
            for (const std::string& e : esperados) {
                EXPECT_EQ(q.FieldByName("TXT").AsString(), e);
                q.Next();
            }
            if (c.secuencia) {
                EXPECT_EQ(Secuencia(c.secuencia) - antes, 3);
            }
        }
        if (c.huellas) {
            db::Query q(*d_, tr);
            q.SQL().Add("SELECT COUNT(*) FROM HUELLA");
            q.Open();
            EXPECT_EQ(q.Fields(0).AsInteger(), 6);
        }
        tr.Commit();
    }
    // A select free of effects still reads the long text whole.
    db::Transaction tr(*d_);
    db::Query q(*d_, tr);
    q.SQL().Add("SELECT TXT FROM NOTAS ORDER BY ID");
    q.Open();
    q.Next();
    EXPECT_EQ(q.FieldByName("TXT").AsString(), largo);
}

// A division by zero in a select reading text blobs is the select's own
// error: it is reported after one run, and the statement goes on reading
// its text blobs as texts (no handle) when it next succeeds.
TEST_P(StatementRuns, AnErrorOfASelectWithTextBlobsIsReportedAfterOneRun) {
    {
        db::Transaction tr(*d_);
        db::Statement ins(*d_, tr);
        ins.SQL().Add("INSERT INTO NOTAS (ID, TXT) VALUES (:ID, :TXT)");
        for (int i = 1; i <= 3; ++i) {
            ins.ParamByName("ID").SetInteger(i);
            ins.ParamByName("TXT").SetString("nota " + std::to_string(i));
            ins.ExecQuery();
        }
        tr.Commit();
    }
    struct Caso {
        const char* nombre;
        const char* sql;
    };
    const Caso casos[] = {
        {"free of effects", "SELECT TXT, 10 / (ID - CAST(:K AS INTEGER)) AS Q FROM NOTAS ORDER BY ID"},
        {"with a sequence value per row", "SELECT NEXT VALUE FOR G AS N, TXT, 10 / (ID - CAST(:K AS INTEGER)) AS Q FROM NOTAS ORDER BY ID"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        db::Transaction tr(*d_);
        db::Query q(*d_, tr);
        q.SQL().Add(c.sql);
        q.ParamByName("K").SetInteger(0);
        q.Open();  // prepared and run once before
        const int64_t secuencia = Secuencia("G");
        const db::StatementCounts antes = db::CountStatements();
        q.ParamByName("K").SetInteger(3);
        try {
            q.Open();
            ADD_FAILURE() << "a division by zero gave rows";
        } catch (const db::Error& e) {
            EXPECT_NE(std::string(e.what()).find("divide by zero"), std::string::npos) << e.what();
        }
        EXPECT_EQ(db::CountStatements().executed - antes.executed, 1u);
        if (std::string(c.sql).find("NEXT VALUE") != std::string::npos) {
            EXPECT_LE(Secuencia("G") - secuencia, 3);
        }
        q.ParamByName("K").SetInteger(0);
        const db::StatementCounts luego = db::CountStatements();
        q.Open();
        ASSERT_EQ(q.RecordCount(), 3);
        EXPECT_EQ(q.FieldByName("TXT").AsString(), "nota 1");
        if (std::string(c.nombre) == "free of effects") {
            EXPECT_EQ(db::CountStatements().blobs - luego.blobs, 0u);
        }
        tr.Commit();
    }
}

// A sequence dropped and made again by another program: the next
// transaction's kept statement takes from the new one. Taking values, which
// every order does, empties nothing.
TEST_P(StatementRuns, ASequenceMadeAgainElsewhereIsSeenByAKeptStatement) {
    const std::string kSiguiente = "SELECT NEXT VALUE FOR S FROM RDB$DATABASE";
    auto siguiente = [&](db::Transaction& tr) {
        db::Query q(*d_, tr);
        q.SQL().Add(kSiguiente);
        q.Open();
        return q.Fields(0).AsLargeInt();
    };
    db::Transaction tr(*d_);
    EXPECT_EQ(siguiente(tr), 1);
    tr.Commit();
    const uint64_t antes = Prepared();
    for (int64_t esperado = 2; esperado <= 4; ++esperado) {
        EXPECT_EQ(siguiente(tr), esperado);
        tr.Commit();
    }
    EXPECT_EQ(Prepared() - antes, 0u);
    ASSERT_EQ(d_->CachedStatements(), 1u);

    OtroPrograma("DROP SEQUENCE S; CREATE SEQUENCE S; ALTER SEQUENCE S RESTART WITH 100;");
    EXPECT_EQ(siguiente(tr), 101);
    tr.Commit();
}

// With the statement cache off (the desktop program, the service outside
// its passes) a query or statement still holds its prepared statement from
// run to run of one text. Another program widens a column or drops one,
// between two transactions here or while one is under way: the held
// statements' next runs read and write the table as it is now. (A held
// statement keeps its table in use: no other program drops it meanwhile.) A value too long for the column as it is now is still refused
// after one run.
TEST_P(StatementRuns, WithTheCacheOffAHeldStatementFollowsAnotherProgramsChangeOfItsTable) {
    struct Caso {
        const char* nombre;
        std::string cambio;  // on table T, after which T holds row 3
        std::vector<std::string> columnas;
        bool inserta;  // the held insert still has its columns
        // Seen during a transaction too: a held statement that runs on
        // without an error meanwhile (a dropped column read as NULL) reads
        // the table as it is now from the next transaction on, as a kept one.
        bool durante;
    };
    const std::string largo(20, 'l');
    const Caso casos[] = {
        {"column widened", "ALTER TABLE T ALTER V TYPE VARCHAR(20); COMMIT; INSERT INTO T VALUES (3, '" + largo + "');",
         {"ID", "V"}, true, true},
        {"column dropped", "ALTER TABLE T DROP V; COMMIT; INSERT INTO T VALUES (3);", {"ID"}, false, false},
    };
    d_->SetStatementCacheLimit(0);
    for (const Caso& c : casos)
        for (const bool enCurso : {false, true}) {
            if (enCurso && !c.durante) continue;
            SCOPED_TRACE(std::string(c.nombre) + (enCurso ? ", during a transaction" : ", between transactions"));
            OtroPrograma("RECREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, V VARCHAR(5)); COMMIT; "
                         "INSERT INTO T VALUES (1, 'uno');");
            db::Transaction tr(*d_, {"read_committed", "rec_version", "nowait"});
            db::Query ins(*d_, tr), sel(*d_, tr);
            ins.SQL().Add("INSERT INTO T (ID, V) VALUES (:ID, :V)");
            sel.SQL().Add("SELECT * FROM T ORDER BY ID");
            ins.ParamByName("ID").SetInteger(2);
            ins.ParamByName("V").SetString("dos");
            ins.ExecSQL();
            sel.Open();
            ASSERT_EQ(sel.RecordCount(), 2);
            if (!enCurso) tr.Commit();
            OtroPrograma(c.cambio, {"read_committed", "rec_version", "nowait"});

            if (c.inserta) {
                ins.ParamByName("ID").SetInteger(4);
                ins.ParamByName("V").SetString(largo);
                ASSERT_NO_THROW(ins.ExecSQL());
            }
            ASSERT_NO_THROW(sel.Open());
            ASSERT_EQ(sel.FieldCount(), static_cast<int>(c.columnas.size()));
            for (size_t i = 0; i < c.columnas.size(); ++i)
                EXPECT_EQ(sel.Fields(static_cast<int>(i)).FieldName(), c.columnas[i]);
            ASSERT_EQ(sel.RecordCount(), c.inserta ? 4 : 3);
            if (c.inserta) {
                sel.Next();
                sel.Next();
                EXPECT_EQ(sel.FieldByName("V").AsString(), largo);  // the other program's row
                sel.Next();
                EXPECT_EQ(sel.FieldByName("V").AsString(), largo);  // this one's
                // too long for the column as it is now: one run, refused
                const uint64_t corridas = db::CountStatements().executed;
                ins.ParamByName("ID").SetInteger(5);
                ins.ParamByName("V").SetString(largo + "x");
                try {
                    ins.ExecSQL();
                    ADD_FAILURE() << "a text too long for its column was taken";
                } catch (const db::Error& e) {
                    EXPECT_NE(std::string(e.what()).find("truncation"), std::string::npos) << e.what();
                }
                EXPECT_EQ(db::CountStatements().executed - corridas, 1u);
            }
            tr.Commit();
            ins.Unprepare();
            sel.Unprepare();
        }
}

// A query holding a statement that calls a procedure and a kept statement
// that calls a function: another program that does not wait for locks
// cannot alter them while the attachment that used them lives, freed
// statements or not. At rest, with no transaction under way, the database
// lets go of its attachment: the changes go through, the query's rows stay
// readable, and the next runs attach again and run the procedure and the
// function as they are now.
TEST_P(StatementRuns, AtRestTheDatabaseLetsGoOfTheProceduresAndFunctionsItUsed) {
    db::Transaction tr(*d_);
    db::Query sostenida(*d_, tr);
    sostenida.SQL().Add("SELECT Y FROM DOBLE(:X)");
    sostenida.ParamByName("X").SetInteger(4);
    sostenida.Open();
    {
        db::Query q(*d_, tr);
        q.SQL().Add("SELECT TRIPLE(:X) FROM RDB$DATABASE");
        q.ParamByName("X").SetInteger(4);
        q.Open();
        EXPECT_EQ(q.Fields(0).AsInteger(), 12);
    }
    ASSERT_EQ(d_->CachedStatements(), 1u);

    const std::string kDoble =
        "SET TERM ^ ;\nALTER PROCEDURE DOBLE (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = X * 20; SUSPEND; END^\nSET TERM ; ^\n";
    const std::string kTriple =
        "SET TERM ^ ;\nALTER FUNCTION TRIPLE (X INTEGER) RETURNS INTEGER AS BEGIN RETURN X * 30; END^\nSET TERM ; ^\n";
    // as an upgrade script that does not wait for locks runs them
    const std::vector<std::string> kSinEspera{"read_committed", "rec_version", "nowait"};
    EXPECT_THROW(OtroPrograma(kDoble, kSinEspera), db::Error);
    EXPECT_THROW(OtroPrograma(kTriple, kSinEspera), db::Error);

    // A transaction under way keeps the attachment: only the statements go.
    d_->Rest();
    EXPECT_EQ(d_->CachedStatements(), 0u);
    EXPECT_THROW(OtroPrograma(kDoble, kSinEspera), db::Error);
    tr.Commit();

    d_->Rest();
    EXPECT_NO_THROW(OtroPrograma(kDoble, kSinEspera));
    EXPECT_NO_THROW(OtroPrograma(kTriple, kSinEspera));

    EXPECT_EQ(sostenida.Fields(0).AsInteger(), 8);  // read before
    sostenida.Open();
    EXPECT_EQ(sostenida.Fields(0).AsInteger(), 80);
    db::Query q(*d_, tr);
    q.SQL().Add("SELECT TRIPLE(:X) FROM RDB$DATABASE");
    q.ParamByName("X").SetInteger(4);
    q.Open();
    EXPECT_EQ(q.Fields(0).AsInteger(), 120);
    tr.Commit();

    // Connected attaches a database at rest again to answer.
    d_->Rest();
    EXPECT_TRUE(d_->Connected());
}

INSTANTIATE_TEST_SUITE_P(Vias, StatementRuns, ::testing::Values(Via::Embedded, Via::Server),
                         [](const ::testing::TestParamInfo<Via>& i) {
                             return i.param == Via::Embedded ? std::string("Embedded") : std::string("Server");
                         });

}  // namespace
