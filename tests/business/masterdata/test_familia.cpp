// Families: the aliased and plain rows, the subfamily list and what copies
// and clears leave behind.
#include <gtest/gtest.h>

#include "business/masterdata/Familia.h"
#include "business/catalogue/SubFamilia.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// The query is declared after the database, so it is destroyed first, while its connection still
// exists.
class FamiliaTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The subfamilies go in with S3 first, so a list that comes back as S1, S2, S3 was ordered
        // by the load and not by insertion. Without column lists, the values depend on the column
        // order of the tables.
        t_.Exec("INSERT INTO FAMILIA VALUES ('F1', 'Bebidas', '700', '600');"
                "INSERT INTO FAMILIA VALUES ('F2', 'Comidas', '701', '601');"
                "INSERT INTO SUBFAMILIA VALUES ('S3', 'F2', 'Postres', '703', 'P*2', '603');"
                "INSERT INTO SUBFAMILIA VALUES ('S1', 'F1', 'Vinos', '704', NULL, '604');"
                "INSERT INTO SUBFAMILIA VALUES ('S2', 'F1', 'Cervezas', '705', NULL, '605');");
        q_ = t_.NewQuery();
    }
    TestDatabase t_;
    std::unique_ptr<db::Query> q_;
};

TEST_F(FamiliaTest, PlainRowAndAliasedRowGiveTheSameFamily) {
    TFamilia propia;
    propia.SetCodigo("F1");
    ASSERT_EQ(propia.Cargar(*q_), 1);

    // The load leaves its SQL text in the shared query, so it is cleared before new lines are
    // added. Unlike the load, reading a row neither opens nor closes the query.
    q_->SQL().Clear();
    q_->SQL().Add("SELECT * FROM FAMILIA WHERE FAMILIA_ = 'F1'");
    q_->Open();
    TFamilia plana;
    plana.LeerDeDataSet(*q_);
    q_->Close();

    for (TFamilia* f : {&propia, &plana}) {
        EXPECT_EQ(f->GetCodigo(), "F1");
        EXPECT_EQ(f->GetNombre(), "Bebidas");
        EXPECT_EQ(f->GetCtaVentas(), "700");
        EXPECT_EQ(f->GetCtaCompras(), "600");
        EXPECT_TRUE(f->GetCargado());
        EXPECT_FALSE(f->GetNuevo());
    }
}

// A subfamily's load selects the family's columns under the aliases next to
// its own NOMBRE, CTACON...: the aliases win.
TEST_F(FamiliaTest, AliasesWinOverPlainColumnsOfAJoinedRow) {
    // For S3 the row holds both NOMBRE 'Postres' with CTACON '703' and the aliases 'Comidas' and
    // '701'. Reading the plain columns would give family F2 the name and accounts of its
    // subfamily.
    q_->SQL().Add("SELECT SF.*, F.NOMBRE AS NOMFAM, F.CTACON AS CTACONF_VENTAS, F.CTACON_COMPRAS AS CTACONF_COMPRAS");
    q_->SQL().Add("FROM SUBFAMILIA SF JOIN FAMILIA F ON F.FAMILIA_ = SF.FAMILIA_ WHERE SF.SUBFAMILIA_ = 'S3'");
    q_->Open();
    TFamilia f;
    f.LeerDeDataSet(*q_);
    EXPECT_EQ(f.GetCodigo(), "F2");
    EXPECT_EQ(f.GetNombre(), "Comidas");
    EXPECT_EQ(f.GetCtaVentas(), "701");
    EXPECT_EQ(f.GetCtaCompras(), "601");
}

// The row has neither the alias nor the plain name column, and the name is required. The test
// accepts any exception type.
TEST_F(FamiliaTest, RowWithoutNameFails) {
    q_->SQL().Add("SELECT FAMILIA_, CTACON, CTACON_COMPRAS FROM FAMILIA");
    q_->Open();
    TFamilia f;
    EXPECT_ANY_THROW(f.LeerDeDataSet(*q_));
}

TEST_F(FamiliaTest, SubfamiliesOfEveryFamilyInCodeOrderAppended) {
    TFamilia f;
    f.SetCodigo("F1");
    EXPECT_EQ(f.GetNumSubfamilias(), 0);
    // The family's own code does not filter the list: F1 has two subfamilies, yet three are
    // loaded, including S3 of F2.
    ASSERT_EQ(f.CargarSubfamilias(*q_), 3);
    ASSERT_EQ(f.GetNumSubfamilias(), 3);
    const char* codigos[] = {"S1", "S2", "S3"};
    for (int i = 0; i < 3; ++i) EXPECT_EQ(f.GetSubfamilia(i)->GetCodigo(), codigos[i]);
    TSubFamilia* s3 = f.GetSubfamilia(2);
    EXPECT_EQ(s3->GetNombre(), "Postres");
    EXPECT_EQ(s3->GetCtaVentas(), "703");
    EXPECT_EQ(s3->GetCtaCompras(), "603");
    // Listed subfamilies have no family attached, so code that walks the list must expect a null
    // pointer here.
    EXPECT_EQ(s3->Familia, nullptr);
    EXPECT_EQ(f.Subfamilia(1), f.GetSubfamilia(1));

    // A second load appends, giving 3 + 3 = 6 items with S1 again at index 3. To refresh the list,
    // clear it first.
    ASSERT_EQ(f.CargarSubfamilias(*q_), 3);
    EXPECT_EQ(f.GetNumSubfamilias(), 6);
    EXPECT_EQ(f.GetSubfamilia(3)->GetCodigo(), "S1");
    EXPECT_THROW(f.GetSubfamilia(6), std::out_of_range);
    EXPECT_EQ(f.LimpiarSubfamilias(), 6);
    EXPECT_EQ(f.GetNumSubfamilias(), 0);
}

// The copy takes the code, name and accounts but neither the list nor the state: the source was
// loaded, yet the target still counts as new.
TEST_F(FamiliaTest, CopyLeavesTheSubfamilyListAlone) {
    TFamilia origen, destino;
    origen.SetCodigo("F1");
    origen.Cargar(*q_);
    destino.CargarSubfamilias(*q_);
    destino.Asignar(origen);
    EXPECT_EQ(destino.GetCodigo(), "F1");
    EXPECT_EQ(destino.GetNombre(), "Bebidas");
    EXPECT_EQ(destino.GetCtaVentas(), "700");
    EXPECT_EQ(destino.GetCtaCompras(), "600");
    EXPECT_EQ(destino.GetNumSubfamilias(), 3);
    EXPECT_EQ(origen.GetNumSubfamilias(), 0);
    EXPECT_TRUE(destino.GetNuevo());
}

TEST_F(FamiliaTest, InsertUpperCasesTheCodeAndUpdateWritesEveryField) {
    auto s = t_.NewStatement();
    TFamilia f;
    f.SetCodigo("ab");
    f.SetNombre("Ferretería");
    f.SetCtaVentas("7001");
    f.SetCtaCompras("6001");
    ASSERT_EQ(f.Insertar(*s), 1);
    EXPECT_EQ(f.GetCodigo(), "ab");
    EXPECT_EQ(t_.Scalar("SELECT NOMBRE FROM FAMILIA WHERE FAMILIA_ = 'AB'"), "Ferretería");

    // The insert stored 'AB' while the object kept 'ab', so the object takes the stored spelling
    // before the update.
    f.SetCodigo("AB");
    f.SetCtaVentas("7002");
    f.SetCtaCompras("");
    ASSERT_EQ(f.Actualizar(*s), 1);
    TFamilia leida;
    leida.SetCodigo("AB");
    ASSERT_EQ(leida.Cargar(*q_), 1);
    EXPECT_EQ(leida.GetCtaVentas(), "7002");
    EXPECT_EQ(leida.GetCtaCompras(), "");
    EXPECT_EQ(leida.TextoSecundario(), "");
}

// The returned 0 is the only sign of a missing row, as the name and the flags stay as they were.
TEST_F(FamiliaTest, LoadWithoutRowChangesNothing) {
    TFamilia f;
    f.SetCodigo("ZZ");
    f.SetNombre("previo");
    EXPECT_EQ(f.Cargar(*q_), 0);
    EXPECT_EQ(f.GetNombre(), "previo");
    EXPECT_TRUE(f.GetNuevo());
    EXPECT_FALSE(f.GetCargado());
}

// A subfamily reads its own columns and its attached family's from one
// joined row; the family read never stops the subfamily's.
TEST_F(FamiliaTest, SubfamilyReadsItsFamilyFromTheSameRow) {
    // The subfamily only points at the family. Declared first, the family is destroyed last and
    // outlives it.
    TFamilia familia;
    TSubFamilia sf;
    sf.Familia = &familia;
    sf.SetFormulaStock("previa");
    q_->SQL().Add("SELECT SF.SUBFAMILIA_, SF.NOMBRE AS NOMSF, SF.CTACON AS CTACONSF_VENTAS, "
                  "SF.CTACON_COMPRAS AS CTACONSF_COMPRAS, SF.FAMILIA_, F.NOMBRE AS NOMFAM, F.CTACON AS CTACONF_VENTAS, "
                  "F.CTACON_COMPRAS AS CTACONF_COMPRAS");
    q_->SQL().Add("FROM SUBFAMILIA SF JOIN FAMILIA F ON SF.FAMILIA_=F.FAMILIA_ WHERE SF.SUBFAMILIA_ = 'S3'");
    q_->Open();
    sf.LeerDeDataSet(*q_);
    EXPECT_EQ(sf.GetCodigo(), "S3");
    EXPECT_EQ(sf.GetNombre(), "Postres");
    EXPECT_EQ(sf.GetCtaVentas(), "703");
    EXPECT_EQ(sf.GetFormulaStock(), "previa");  // no FORMULASTOCK column
    EXPECT_EQ(familia.GetCodigo(), "F2");
    EXPECT_EQ(familia.GetNombre(), "Comidas");
    q_->Close();

    q_->SQL().Clear();
    // FORMULASTOCK is present but NULL for S1, which gives an empty text; a missing column keeps
    // the old value instead. S1 belongs to F1, but FAMILIA_ is not selected, so the attached
    // object still shows F2.
    q_->SQL().Add("SELECT SUBFAMILIA_, NOMBRE, CTACON, CTACON_COMPRAS, FORMULASTOCK FROM SUBFAMILIA WHERE SUBFAMILIA_ = 'S1'");
    q_->Open();
    sf.LeerDeDataSet(*q_);
    EXPECT_EQ(sf.GetNombre(), "Vinos");
    EXPECT_EQ(sf.GetFormulaStock(), "");
    EXPECT_EQ(familia.GetCodigo(), "F2");  // no family columns: the family stays

    // The clear keeps the pointer but empties the family behind it, which anyone else holding that
    // family will notice.
    sf.Limpiar();
    EXPECT_EQ(sf.Familia, &familia);
    EXPECT_EQ(familia.GetCodigo(), "");
}

}  // namespace
