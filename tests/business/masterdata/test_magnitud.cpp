// Units of measure: the S/N switches, the partial row and the upper-cased
// code.
#include <gtest/gtest.h>

#include "business/masterdata/Magnitud.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Only an upper-case 'S' turns a switch on. A lower-case 's', NULL, an empty text and any other
// letter tried here read as off.
TEST(MagnitudTest, SwitchesAreOnOnlyForUpperCaseS) {
    TestDatabase t;
    t.Exec("INSERT INTO MAGNITUD VALUES ('A', 'a', 'S', 'S', NULL);"
           "INSERT INTO MAGNITUD VALUES ('B', 'b', 's', 'N', NULL);"
           "INSERT INTO MAGNITUD VALUES ('C', 'c', NULL, '', NULL);"
           "INSERT INTO MAGNITUD VALUES ('D', 'd', 'N', 'X', NULL);");
    auto q = t.NewQuery();
    struct Caso {
        const char* codigo;
        bool sexagesimal, porCajas;
    } casos[] = {{"A", true, true}, {"B", false, false}, {"C", false, false}, {"D", false, false}};
    for (const auto& c : casos) {
        TMagnitud m;
        // Both switches start on, so a false afterwards comes from the row: a NULL column turns
        // the switch off and does not keep the old value.
        m.SetSexagesimal(true);
        m.SetPorCajas(true);
        m.SetCodigo(c.codigo);
        ASSERT_EQ(m.Cargar(*q), 1) << c.codigo;
        EXPECT_EQ(m.GetSexagesimal(), c.sexagesimal) << c.codigo;
        EXPECT_EQ(m.GetPorCajas(), c.porCajas) << c.codigo;
    }
}

// A column absent from the select differs from one holding NULL: the field keeps its value. All
// presets differ from the stored row, so a stray read would show.
TEST(MagnitudTest, RowWithOnlyTheCodeKeepsTheOtherFields) {
    TestDatabase t;
    t.Exec("INSERT INTO MAGNITUD VALUES ('KG', 'Kilos', 'N', 'N', 'K');");
    auto q = t.NewQuery();
    q->SQL().Add("SELECT MAGNITUD_ FROM MAGNITUD");
    q->Open();
    TMagnitud m;
    m.SetDescripcion("Cajas");
    m.SetPorCajas(true);
    m.SetSexagesimal(true);
    m.SetRetoCodUd("CJ");
    m.LeerDeDataSet(*q);
    EXPECT_EQ(m.GetCodigo(), "KG");
    EXPECT_EQ(m.GetDescripcion(), "Cajas");
    EXPECT_TRUE(m.GetPorCajas());
    EXPECT_TRUE(m.GetSexagesimal());
    EXPECT_EQ(m.GetRetoCodUd(), "CJ");
    EXPECT_TRUE(m.GetCargado());

    // The query is closed and its text cleared before reuse, because Add appends to the SQL
    // already there.
    q->Close();
    q->SQL().Clear();
    q->SQL().Add("SELECT DESCRIPCION FROM MAGNITUD");
    q->Open();
    EXPECT_ANY_THROW(m.LeerDeDataSet(*q));  // the code is required
}

TEST(MagnitudTest, WritesSwitchesAsSOrNAndUpperCasesTheCode) {
    TestDatabase t;
    auto s = t.NewStatement();
    TMagnitud m;
    m.SetCodigo("kg");
    m.SetDescripcion("Kilos");
    m.SetPorCajas(true);
    m.SetRetoCodUd("KGM");
    ASSERT_EQ(m.Insertar(*s), 1);
    // Upper case is applied only to the value written; the object keeps the code as it was set.
    EXPECT_EQ(m.GetCodigo(), "kg");
    EXPECT_EQ(t.Scalar("SELECT MAGNITUD_ || '|' || SEXAGESIMAL || '|' || PORCAJAS || '|' || RETO_CODUD FROM MAGNITUD"),
              "KG|N|S|KGM");

    // The row is stored under "KG", so the object takes that code before updating.
    m.SetCodigo("KG");
    m.SetPorCajas(false);
    m.SetSexagesimal(true);
    ASSERT_EQ(m.Actualizar(*s), 1);
    // Sexagesimal now on gives S and by-box off gives N, the reverse of the row inserted above.
    EXPECT_EQ(t.Scalar("SELECT SEXAGESIMAL || PORCAJAS FROM MAGNITUD"), "SN");
}

// Runs in memory only; the switches travel as booleans, with no S or N involved.
TEST(MagnitudTest, CopyTakesEveryField) {
    TMagnitud a, b;
    a.SetCodigo("H");
    a.SetDescripcion("Horas");
    a.SetSexagesimal(true);
    a.SetRetoCodUd("HUR");
    b.Asignar(a);
    EXPECT_EQ(b.GetCodigo(), "H");
    EXPECT_EQ(b.GetDescripcion(), "Horas");
    EXPECT_TRUE(b.GetSexagesimal());
    EXPECT_FALSE(b.GetPorCajas());
    EXPECT_EQ(b.GetRetoCodUd(), "HUR");
}

}  // namespace
