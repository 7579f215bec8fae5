/*
 * Checks that a municipality's code and name survive copying and clearing, and that a follow-up
 * remark takes from a row just the columns it has. The remark cases need no tables: literal values
 * selected from RDB$DATABASE, which holds one row, act as the data. One object is read twice per
 * case, so a column absent from the second row shows whether the earlier value is kept.
 */
#include <gtest/gtest.h>

#include "business/masterdata/Municipio.h"
#include "business/masterdata/ObservacionSeguimiento.h"
#include "platform/rtl/DateTime.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

TEST(MunicipioTest, AsignarAndLimpiar) {
    TMunicipio m;
    m.SetCodigo(15);
    m.SetNombre("Móstoles");
    TMunicipio copia;
    copia.Asignar(m);
    EXPECT_EQ(copia.GetCodigo(), 15);
    EXPECT_EQ(copia.GetNombre(), "Móstoles");
    // Clearing the source after the copy shows that the copy holds its own values.
    m.Limpiar();
    EXPECT_EQ(m.GetCodigo(), 0);
    EXPECT_EQ(m.GetNombre(), "");
    EXPECT_EQ(copia.GetCodigo(), 15);
}

TEST(ObservacionSeguimientoTest, LeerDeDataSetTakesPresentColumnsOnly) {
    TestDatabase t(TestDatabase::Kind::Empty);
    struct Case {
        const char* name;
        std::string select;
        bool fecha;
        const char* observacion;  // null: no remark held
    } cases[] = {
        {"both columns", "SELECT TIMESTAMP '2024-03-05 10:00:00' AS FECHA, 'Llamar' AS OBSERVACIONES FROM RDB$DATABASE",
         true, "Llamar"},
        {"no remark column", "SELECT TIMESTAMP '2024-03-05 10:00:00' AS FECHA FROM RDB$DATABASE", true, nullptr},
        {"no date column", "SELECT 'Solo texto' AS OBSERVACIONES FROM RDB$DATABASE", false, "Solo texto"},
    };
    const rtl::TDateTime antes = rtl::EncodeDate(2020, 1, 1);
    const rtl::TDateTime leida = rtl::EncodeDateTime(2024, 3, 5, 10, 0, 0, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db::Query q(t.Db(), t.Tr());
        // This first read puts 2020-01-01 in the object. When the later row has no FECHA, that
        // date must remain.
        q.SQL().Add("SELECT TIMESTAMP '2020-01-01 00:00:00' AS FECHA FROM RDB$DATABASE");
        q.Open();
        TObservacionSeguimiento o;
        o.LeerDeDataSet(q);
        ASSERT_DOUBLE_EQ(o.GetFecha(), antes);
        q.Close();
        // The same query is used again, and Add appends, so the old text has to go first.
        q.SQL().Clear();
        q.SQL().Add(c.select);
        q.Open();
        o.LeerDeDataSet(q);
        EXPECT_NEAR(o.GetFecha(), c.fecha ? leida : antes, 1e-9);
        if (c.observacion) {
            ASSERT_NE(o.GetObservaciones(), nullptr);
            EXPECT_EQ(*o.GetObservaciones(), c.observacion);
        } else {
            // Neither of the two rows read had a remark column, so no remark was ever created.
            EXPECT_EQ(o.GetObservaciones(), nullptr);
        }
    }
}

}  // namespace
