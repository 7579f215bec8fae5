// Reference reads kept for a stretch of work: a look-up opened with
// OpenReference takes the rows kept for its text and parameter values, never
// another look-up's, and what another connection changes is read again once
// keeping ends (the next pass), after a reconnection or a metadata change.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/db/Counters.h"
#include "platform/db/Query.h"
#include "platform/db/Script.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

uint64_t Ejecutadas() { return db::CountStatements().executed; }

class ReferenceReadsTest : public ::testing::Test {
protected:
    void SetUp() override {
        t_ = std::make_unique<TestDatabase>(TestDatabase::Kind::Empty);
        t_->Exec("CREATE TABLE TIPOS (CODIGO INTEGER NOT NULL PRIMARY KEY, PORCENTAJE DOUBLE PRECISION, "
                 "NOMBRE VARCHAR(20));"
                 "INSERT INTO TIPOS VALUES (1, 21, 'general');"
                 "INSERT INTO TIPOS VALUES (2, 10, 'reducido');"
                 "INSERT INTO TIPOS VALUES (3, 4, 'superreducido');");
        d_ = std::make_unique<db::Database>();
        d_->SetDatabaseName(t_->Path());
        d_->Open();
        Pasada(true);
    }

    void Pasada(bool on) {
        d_->SetStatementCacheLimit(on ? db::StatementCache::kDefaultLimit : 0);
        d_->SetReferenceReadLimit(on ? db::ReferenceReads::kDefaultLimit : 0);
    }

    // The name of `codigo`, read as a reference look-up on `tr`.
    std::string Nombre(db::Transaction& tr, const rtl::Variant& codigo) {
        db::Query q(*d_, tr);
        q.SQL().Add("SELECT NOMBRE FROM TIPOS WHERE CODIGO = :CODIGO");
        q.ParamByName("CODIGO").SetVariant(codigo);
        q.OpenReference();
        return q.Eof() ? "(ninguno)" : q.Fields(0).AsString();
    }

    // What another program commits meanwhile.
    void Cambiar(const std::string& sql) {
        db::Database otra;
        otra.SetDatabaseName(t_->Path());
        otra.Open();
        db::Transaction tr(otra);
        db::ExecuteScript(otra, tr, sql);
        tr.Commit();
    }

    std::unique_ptr<TestDatabase> t_;
    std::unique_ptr<db::Database> d_;
};

TEST_F(ReferenceReadsTest, ALookUpIsRunOnceAndEachParameterValueKeepsItsOwnRows) {
    db::Transaction tr(*d_);
    EXPECT_EQ(Nombre(tr, 1), "general");
    EXPECT_EQ(Nombre(tr, 2), "reducido");
    EXPECT_EQ(Nombre(tr, 9), "(ninguno)");
    const uint64_t antes = Ejecutadas();
    EXPECT_EQ(Nombre(tr, 2), "reducido");
    EXPECT_EQ(Nombre(tr, 1), "general");
    EXPECT_EQ(Nombre(tr, 9), "(ninguno)");  // an empty answer is kept too
    EXPECT_EQ(Ejecutadas() - antes, 0u);

    // A value that looks alike but is not the same one is a look-up of its
    // own; so is another text with the same values.
    db::Query q(*d_, tr);
    for (double porcentaje : {10.0, 10.000000001, 21.0}) {
        q.SQL().SetText("SELECT CODIGO FROM TIPOS WHERE PORCENTAJE = :P");
        q.ParamByName("P").SetFloat(porcentaje);
        q.OpenReference();
        EXPECT_EQ(q.IsEmpty() ? 0 : q.Fields(0).AsInteger(), porcentaje == 10.0 ? 2 : porcentaje == 21.0 ? 1 : 0)
            << porcentaje;
    }
    q.SQL().SetText("SELECT NOMBRE, PORCENTAJE FROM TIPOS WHERE CODIGO = :CODIGO");
    q.ParamByName("CODIGO").SetInteger(3);
    q.OpenReference();
    EXPECT_EQ(q.FieldByName("NOMBRE").AsString(), "superreducido");
    EXPECT_EQ(q.FieldByName("PORCENTAJE").AsFloat(), 4.0);
    // the kept rows read as the first ones did: walk, count, find by name
    q.SQL().SetText("SELECT NOMBRE FROM TIPOS WHERE CODIGO <= :CODIGO ORDER BY CODIGO");
    q.ParamByName("CODIGO").SetInteger(3);
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        q.OpenReference();
        EXPECT_EQ(q.RecordCount(), 3);
        q.Last();
        EXPECT_EQ(q.FieldByName("nombre").AsString(), "superreducido");
    }
    // A plain Open always runs.
    const uint64_t luego = Ejecutadas();
    q.Open();
    EXPECT_EQ(Ejecutadas() - luego, 1u);
}

TEST_F(ReferenceReadsTest, AChangeOfAnotherProgramIsReadByTheNextPassAndAlwaysWithKeepingOff) {
    // each read in a transaction of its own, as each order of a pass has
    auto leer = [&] {
        db::Transaction tr(*d_);
        return Nombre(tr, 1);
    };
    EXPECT_EQ(leer(), "general");
    Cambiar("UPDATE TIPOS SET NOMBRE = 'normal' WHERE CODIGO = 1;");
    EXPECT_EQ(leer(), "general");  // within the pass the look-up keeps what it read

    Pasada(false);
    EXPECT_EQ(d_->KeptReferenceReads(), 0u);
    // with keeping off every look-up reads the table
    EXPECT_EQ(leer(), "normal");
    Cambiar("UPDATE TIPOS SET NOMBRE = 'de siempre' WHERE CODIGO = 1;");
    EXPECT_EQ(leer(), "de siempre");

    // the next pass reads what is there when it starts
    Cambiar("UPDATE TIPOS SET NOMBRE = 'nuevo' WHERE CODIGO = 1;");
    Pasada(true);
    EXPECT_EQ(leer(), "nuevo");
}

TEST_F(ReferenceReadsTest, NothingKeptOutlivesItsAttachmentOrAMetadataChange) {
    db::Transaction tr(*d_);
    EXPECT_EQ(Nombre(tr, 2), "reducido");
    EXPECT_GT(d_->KeptReferenceReads(), 0u);
    tr.Commit();
    d_->Close();
    EXPECT_EQ(d_->KeptReferenceReads(), 0u);
    d_->Open();

    db::Transaction otra(*d_);
    EXPECT_EQ(Nombre(otra, 2), "reducido");
    EXPECT_GT(d_->KeptReferenceReads(), 0u);
    db::ExecuteScript(*d_, otra, "ALTER TABLE TIPOS ADD NOTA VARCHAR(10);");
    otra.Commit();
    EXPECT_EQ(d_->KeptReferenceReads(), 0u);
    EXPECT_EQ(Nombre(otra, 2), "reducido");
}

TEST_F(ReferenceReadsTest, ListsAreNotKeptAndTheNumberOfLookUpsIsBounded) {
    db::Transaction tr(*d_);
    db::Statement ins(*d_, tr);
    ins.SQL().Add("INSERT INTO TIPOS VALUES (:CODIGO, 0, 'otro')");
    for (int codigo = 10; codigo < 400; ++codigo) {
        ins.ParamByName("CODIGO").SetInteger(codigo);
        ins.ExecQuery();
    }
    db::Query q(*d_, tr);
    q.SQL().Add("SELECT CODIGO FROM TIPOS ORDER BY CODIGO");
    q.OpenReference();
    EXPECT_GT(static_cast<size_t>(q.RecordCount()), db::ReferenceReads::kMaxRows);
    EXPECT_EQ(d_->KeptReferenceReads(), 0u);

    d_->SetReferenceReadLimit(2);
    for (int codigo : {1, 2, 3, 10, 11}) Nombre(tr, codigo);
    EXPECT_LE(d_->KeptReferenceReads(), 2u);
    EXPECT_EQ(Nombre(tr, 3), "superreducido");
}

}  // namespace
