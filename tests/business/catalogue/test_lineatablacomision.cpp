// A commission line's row reader: each column only when the row has it.
#include <gtest/gtest.h>

#include "business/catalogue/Articulo.h"
#include "business/masterdata/Familia.h"
#include "business/catalogue/LineaTablaComision.h"
#include "business/catalogue/SubFamilia.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Presets a line with known values, reads the same stored row through three different column
// lists, and checks which presets were replaced. A column missing from the row leaves its value
// alone; one that is present but NULL overwrites it.
TEST(LineaTablaComisionTest, ReaderTakesOnlyTheColumnsTheRowHas) {
    TestDatabase t;
    // The subfamily is NULL while family and commission have values, so absent and NULL can be
    // told apart.
    t.Exec("INSERT INTO COMISIONVENDEDOR VALUES (1, 0, 'A1', NULL, 'F1', 2.5);");
    struct Caso {
        const char* columnas;
        const char* articulo;
        const char* nombreArticulo;
        const char* subfamilia;
        const char* familia;
        double comision;
    };
    // In the first case SUBFAMILIA_ is present but NULL, so S0 becomes empty, while the missing
    // COMISION leaves the 7. The second leaves S0 and F0 alone and takes the name from the alias
    // NOMART.
    const Caso casos[] = {
        {"ARTICULO_, SUBFAMILIA_, FAMILIA_", "A1", "", "", "F1", 7},  // no COMISION: kept
        {"ARTICULO_, 'Agua' AS NOMART, COMISION", "A1", "Agua", "S0", "F0", 2.5},
        {"NUM_LIN", "A0", "", "S0", "F0", 7},
    };
    for (const auto& c : casos) {
        // Adds the column list to a failure message, to tell which case failed.
        SCOPED_TRACE(c.columnas);
        TLineaTablaComision l;
        l.GetArticulo().SetCodigo("A0");
        l.GetSubFamilia().SetCodigo("S0");
        l.GetFamilia().SetCodigo("F0");
        l.SetComision(7);
        l.SetNumLin(4);
        auto q = t.NewQuery();
        // Column names cannot be bound as parameters, so the list is joined into the text.
        q->SQL().Add(std::string("SELECT ") + c.columnas + " FROM COMISIONVENDEDOR");
        q->Open();
        l.LeerDeDataSet(*q);
        EXPECT_EQ(l.GetArticulo().GetCodigo(), c.articulo);
        EXPECT_EQ(l.GetArticulo().GetNombre(), c.nombreArticulo);
        EXPECT_EQ(l.GetSubFamilia().GetCodigo(), c.subfamilia);
        EXPECT_EQ(l.GetSubFamilia().GetNombre(), "");
        EXPECT_EQ(l.GetFamilia().GetCodigo(), c.familia);
        EXPECT_EQ(l.GetFamilia().GetNombre(), "");
        EXPECT_DOUBLE_EQ(l.GetComision(), c.comision);
        EXPECT_EQ(l.GetNumLin(), 4);  // the table numbers the lines it reads
    }
}

}  // namespace
