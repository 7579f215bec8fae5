// Customer groups and departments: optional and required columns, long
// observations, and the load result of each.
#include <gtest/gtest.h>

#include "business/masterdata/Departamento.h"
#include "business/masterdata/GrupoCliente.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// For a customer group the observations column is optional. The select leaves it out although the
// row holds 'obs', so the text set beforehand must remain and the object still counts as loaded.
TEST(GrupoClienteTest, RowWithoutObservationsKeepsThePreviousOnes) {
    TestDatabase t;
    t.Exec("INSERT INTO GRUPO_CLIENTE VALUES ('G1', 'Mayoristas', 'obs');");
    auto q = t.NewQuery();
    q->SQL().Add("SELECT GRUPO_CLIENTE_, DESC_GRUPO_CLIENTE FROM GRUPO_CLIENTE");
    q->Open();
    TGrupoCliente g;
    g.SetObservaciones("previas");
    g.LeerDeDataSet(*q);
    EXPECT_EQ(g.GetCodigo(), "G1");
    EXPECT_EQ(g.TextoDescripcion(), "Mayoristas");
    EXPECT_EQ(g.GetObservaciones(), "previas");
    EXPECT_TRUE(g.GetCargado());
}

TEST(GrupoClienteTest, LongObservationsRoundTrip) {
    TestDatabase t;
    auto q = t.NewQuery();
    auto s = t.NewStatement();
    // The accented letters come after 5000 plain ones, so both a cut tail and a changed character
    // set would break the comparison.
    const std::string obs = std::string(5000, 'x') + " ñandú";
    TGrupoCliente g;
    g.SetCodigo("g1");
    g.SetDescripcion("Grupo");
    g.SetObservaciones(obs);
    ASSERT_EQ(g.Insertar(*s), 1);
    TGrupoCliente leido;
    // The lower-case code finds the row because this table stores codes as typed.
    leido.SetCodigo("g1");
    ASSERT_EQ(leido.Cargar(*q), 1);
    EXPECT_EQ(leido.GetObservaciones(), obs);
    TGrupoCliente copia;
    copia.Asignar(leido);
    EXPECT_EQ(copia.GetObservaciones(), obs);
}

// Unlike a customer group, a department requires its observations column. The reader throws when
// it is absent, and the object is not left marked as loaded.
TEST(DepartamentoTest, RowWithoutObservationsFails) {
    TestDatabase t;
    t.Exec("INSERT INTO DEPARTAMENTO VALUES ('D1', 'Ventas', 'obs');");
    auto q = t.NewQuery();
    q->SQL().Add("SELECT DEPARTAMENTO_, DESCRIPCION FROM DEPARTAMENTO");
    q->Open();
    TDepartamento d;
    EXPECT_ANY_THROW(d.LeerDeDataSet(*q));
    EXPECT_FALSE(d.GetCargado());
}

// Works purely in memory, with no database: the key, the description and the observations all
// travel with Asignar.
TEST(DepartamentoTest, DisplayTextIsTheDescriptionAndCopyTakesAllThree) {
    TDepartamento a, b;
    a.SetCodigo("D1");
    a.SetDescripcion("Ventas");
    a.SetObservaciones("planta 2");
    b.Asignar(a);
    EXPECT_EQ(b.TextoDescripcion(), "Ventas");
    EXPECT_EQ(b.GetClave().AsString(), "D1");
    EXPECT_EQ(b.GetObservaciones(), "planta 2");
}

}  // namespace
