// Special taxes: what reaches TASAS, how the included flag and the VAT
// types come back from a plain row and from the article's joined row.
#include <gtest/gtest.h>

#include "business/masterdata/Iva.h"
#include "business/catalogue/Tasa.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// GoogleTest builds a new fixture for each test, so no test sees another's rows. The query and the
// statement come from t_ and are declared after it: members are initialised in this order and
// destroyed in reverse, so both are gone before the database is.
class TasaTest : public ::testing::Test {
protected:
    TestDatabase t_;
    std::unique_ptr<db::Query> q_ = t_.NewQuery();
    std::unique_ptr<db::Statement> s_ = t_.NewStatement();
};

// Two routes lead to an object with no VAT types, a fresh constructor and Limpiar, and both must
// write the same NULLs.
TEST_F(TasaTest, UntouchedVatTypesAreStoredAsNullFromConstructionAndFromLimpiar) {
    TTasa nueva;
    nueva.SetCodigo(1);
    nueva.SetNombre("Ecotasa");
    EXPECT_EQ(nueva.Insertar(*s_), 1);

    TTasa limpia;
    limpia.Limpiar();
    limpia.SetCodigo(2);
    // In memory an untouched VAT type reads as code 0, but the row gets NULL. If this object wrote
    // the 0 itself, the count below would be 1 instead of 2.
    EXPECT_EQ(limpia.GetIvaVenta().GetCodigo(), 0);
    limpia.Insertar(*s_);

    EXPECT_EQ(t_.Scalar("SELECT COUNT(*) FROM TASAS WHERE IVAVENTA_TASA_ IS NULL AND IVACOMPRA_TASA_ IS NULL"), "2");
    EXPECT_EQ(t_.Scalar("SELECT TASA_INCLUIDA FROM TASAS WHERE TASA_ = 1"), "N");
    EXPECT_EQ(t_.Scalar("SELECT CCVENTA_TASA FROM TASAS WHERE TASA_ = 1"), "");
    // Insertar ends the new state but does not mark the object as loaded; that flag is left to the
    // reads.
    EXPECT_FALSE(nueva.GetNuevo());
    EXPECT_FALSE(nueva.GetCargado());
}

TEST_F(TasaTest, WrittenFieldsReadBackAndUpdateChangesThem) {
    TTasa t;
    t.SetCodigo(5);
    t.SetNombre("Ecotasa PrestaShop");
    // The getter gives access to the tax's own VAT object, so setting a code on it changes what
    // Insertar writes.
    t.GetIvaVenta().SetCodigo(1);
    t.GetIvaCompra().SetCodigo(2);
    t.SetPorcentaje(1.5);
    t.SetImporte(0.25);
    t.SetTasaIncluida(true);
    t.SetCtaVentas("7000");
    t.SetCtaCompras("6000");
    t.Insertar(*s_);

    TTasa leida;
    leida.SetCodigo(5);
    ASSERT_EQ(leida.Cargar(*q_), 1);
    EXPECT_EQ(leida.GetNombre(), "Ecotasa PrestaShop");
    EXPECT_EQ(leida.GetIvaVenta().GetCodigo(), 1);
    EXPECT_EQ(leida.GetIvaCompra().GetCodigo(), 2);
    // A plain TASAS row carries the VAT codes only.
    EXPECT_EQ(leida.GetIvaVenta().GetIva(), 0);
    EXPECT_DOUBLE_EQ(leida.GetPorcentaje(), 1.5);
    EXPECT_DOUBLE_EQ(leida.GetImporte(), 0.25);
    EXPECT_TRUE(leida.GetTasaIncluida());
    EXPECT_EQ(leida.GetCtaVentas(), "7000");
    EXPECT_EQ(leida.GetCtaCompras(), "6000");
    EXPECT_TRUE(leida.GetCargado());

    leida.SetImporte(0.5);
    // Code -1 blanks the VAT type. COALESCE turns the stored NULL into -9, so a literal -1 in the
    // column would show up as "-1" and fail the check.
    leida.GetIvaVenta().SetCodigo(-1);
    EXPECT_EQ(leida.Actualizar(*s_), 1);
    EXPECT_EQ(t_.Scalar("SELECT IMPORTE_TASA FROM TASAS WHERE TASA_ = 5"), "0.5");
    EXPECT_EQ(t_.Scalar("SELECT COALESCE(IVAVENTA_TASA_, -9) FROM TASAS WHERE TASA_ = 5"), "-9");

    EXPECT_EQ(leida.Eliminar(*s_), 1);
    EXPECT_EQ(t_.Count("TASAS"), 0);
}

TEST_F(TasaTest, OnlyAnUpperCaseSIsIncluded) {
    t_.Exec("INSERT INTO TASAS (TASA_, TASA_INCLUIDA) VALUES (1, 'S');"
            "INSERT INTO TASAS (TASA_, TASA_INCLUIDA) VALUES (2, 's');"
            "INSERT INTO TASAS (TASA_, TASA_INCLUIDA) VALUES (3, '');"
            "INSERT INTO TASAS (TASA_, TASA_INCLUIDA) VALUES (4, NULL);");
    const struct { int codigo; bool incluida; } casos[] = {{1, true}, {2, false}, {3, false}, {4, false}};
    for (const auto& c : casos) {
        TTasa t;
        t.SetCodigo(c.codigo);
        ASSERT_EQ(t.Cargar(*q_), 1);
        // The code is streamed into the message because all four rows share this line.
        EXPECT_EQ(t.GetTasaIncluida(), c.incluida) << c.codigo;
    }
}

TEST_F(TasaTest, JoinedRowGivesTheRatesOfBothVatTypes) {
    t_.Exec("INSERT INTO IVA VALUES (1, 21, 5.2);"
            "INSERT INTO IVA VALUES (2, 10, 1.4);"
            "INSERT INTO TASAS (TASA_, IVAVENTA_TASA_, IVACOMPRA_TASA_) VALUES (7, 1, 2);");
    // The article's load selects its own two VAT rows first, then the tax's
    // purchase and sales VAT rows: the tax's rates come as iva2/rec2 and
    // iva3/rec3.
    q_->SQL().Add("SELECT I0.*, I1.*, T.*, ICT.*, IVT.* FROM TASAS T");
    // Both of the article's rows are joined to VAT type 1 as fillers. They take the first two sets
    // of VAT columns, which pushes the tax's own sets to the third and fourth place.
    q_->SQL().Add("JOIN IVA I0 ON I0.IVA_ = 1 JOIN IVA I1 ON I1.IVA_ = 1");
    // The place in the select list, not the order of these joins, decides which set is purchase
    // and which is sales. Selecting IVT.* before ICT.* would swap the rates 21 and 10.
    q_->SQL().Add("LEFT JOIN IVA ICT ON ICT.IVA_ = T.IVACOMPRA_TASA_ LEFT JOIN IVA IVT ON IVT.IVA_ = T.IVAVENTA_TASA_");
    q_->Open();
    TTasa t;
    // No code is set beforehand: the row itself supplies it, along with the VAT codes and rates.
    t.LeerDeDataSet(*q_);
    EXPECT_EQ(t.GetCodigo(), 7);
    EXPECT_EQ(t.GetIvaVenta().GetCodigo(), 1);
    EXPECT_DOUBLE_EQ(t.GetIvaVenta().GetIva(), 21);
    EXPECT_DOUBLE_EQ(t.GetIvaVenta().GetRecargo(), 5.2);
    EXPECT_EQ(t.GetIvaCompra().GetCodigo(), 2);
    EXPECT_DOUBLE_EQ(t.GetIvaCompra().GetIva(), 10);
    EXPECT_DOUBLE_EQ(t.GetIvaCompra().GetRecargo(), 1.4);
}

TEST_F(TasaTest, RowWithoutCodeFailsAndMissingCodeLoadsNothing) {
    q_->SQL().Add("SELECT NOMBRE_TASA FROM TASAS");
    q_->Open();
    TTasa t;
    EXPECT_ANY_THROW(t.LeerDeDataSet(*q_));
    // The failed read did not go through Cargar, so the test closes the query itself before Cargar
    // uses it again.
    q_->Close();

    t.SetCodigo(99);
    // The name is a marker: if a load that finds no row cleared or overwrote the object, this text
    // would be gone.
    t.SetNombre("sin cambios");
    EXPECT_EQ(t.Cargar(*q_), 0);
    EXPECT_EQ(t.GetNombre(), "sin cambios");
    EXPECT_FALSE(q_->Active());
}

TEST_F(TasaTest, CopyTakesVatTypesIntoOwnObjectsAndKeepsFlags) {
    TTasa origen;
    origen.SetCodigo(3);
    origen.GetIvaVenta().SetCodigo(1);
    origen.GetIvaVenta().SetIva(21);
    origen.SetTasaIncluida(true);
    TTasa copia;
    copia.Asignar(origen);
    // Changing the source after the copy tells a real copy from a shared object: with a shared one
    // the copy would read 4 here, not 21.
    origen.GetIvaVenta().SetIva(4);
    EXPECT_EQ(copia.GetCodigo(), 3);
    EXPECT_DOUBLE_EQ(copia.GetIvaVenta().GetIva(), 21);
    EXPECT_TRUE(copia.GetTasaIncluida());
    // The source was neither stored nor loaded, so it is still new, and copying from it must not
    // end that state in the copy.
    EXPECT_TRUE(copia.GetNuevo());
    EXPECT_EQ(copia.GetClave().AsInteger(), 3);
}

}  // namespace
