/*
 * Checks commission tables, which are stored as several COMISIONVENDEDOR rows sharing one code, a
 * row for each line. Lines are built by Linea, handed to AgregarLinea, which numbers them from 0
 * and ties them to their table, and written by Insertar or Actualizar. An empty table is kept as a
 * single row numbered -1. Results are checked with plain SQL or by loading a second object. Tests
 * that call Cargar must run ConArticulos first, because the load joins the article table.
 */
#include <gtest/gtest.h>

#include "business/catalogue/Articulo.h"
#include "business/masterdata/Familia.h"
#include "business/catalogue/SubFamilia.h"
#include "business/staff/TablaComision.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Gives different texts for an absent row and a null column, so the marker test can claim a null
// commission and know that the row is there.
std::string ValorComision(TestDatabase& t, const std::string& sql) {
    db::Query q(t.Db(), t.Tr());
    q.SQL().SetText(sql);
    q.Open();
    if (q.IsEmpty()) return "<no row>";
    return q.Fields(0).IsNull() ? "NULL" : q.Fields(0).AsString();
}

// The table's load joins the article names; the articles belong to the
// catalogue, so a test database without them gets the two columns it needs.
void ConArticulos(TestDatabase& t) {
    // Creating a table that already exists is an error, so Firebird's catalogue of relations is
    // asked first. The count comes back as text, hence the comparison with "0".
    if (t.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ARTICULO'") == "0")
        t.Exec("CREATE TABLE ARTICULO (ARTICULO_ VARCHAR(15) NOT NULL PRIMARY KEY, NOMBRE VARCHAR(100));");
}

// An empty string stands for a code that is not set. The line has no table and carries the number
// -1 until AgregarLinea takes it over.
std::unique_ptr<TLineaTablaComision> Linea(const std::string& articulo, const std::string& subfamilia,
                                           const std::string& familia, double comision) {
    auto l = std::make_unique<TLineaTablaComision>();
    l->GetArticulo().SetCodigo(articulo);
    l->GetSubFamilia().SetCodigo(subfamilia);
    l->GetFamilia().SetCodigo(familia);
    l->SetComision(comision);
    return l;
}

TEST(TablaComisionTest, Identity) {
    TTablaComision t;
    EXPECT_EQ(t.GetCaption(), "Tabla de comisiones");
    EXPECT_EQ(t.GetTipo(), "TCOMIS");
    EXPECT_EQ(t.GetTabla(), "COMISIONVENDEDOR");
    EXPECT_EQ(t.GetCamposClave(), "TABLACOMISION_");
    EXPECT_TRUE(t.GetCodigoNumerico());
    EXPECT_EQ(t.GetCodigo(), 0);
    EXPECT_EQ(t.TextoDescripcion(), "");
    EXPECT_EQ(t.TextoSecundario(), "");
}

TEST(TablaComisionTest, SiguienteCodigo) {
    // Pairs the codes already stored with the next one expected. A gap is filled before the
    // sequence grows: {1, 3} gives 2 and {2, 5} gives 1, while {1, 2, 3} gives 4. A code used by
    // several rows counts once, so {1, 1, 2} gives 3.
    struct Case {
        std::vector<int> codigos;
        int64_t esperado;
    } cases[] = {{{}, 1}, {{1, 2, 3}, 4}, {{1, 3}, 2}, {{2, 5}, 1}, {{0, 1}, 3}, {{1, 1, 2}, 3}};
    for (const auto& c : cases) {
        // A new database for each case keeps the codes of one case out of the next.
        TestDatabase t;
        // Numbers the rows across the whole case, so a repeated code makes separate lines: {1, 1,
        // 2} becomes the rows (1, 0), (1, 1) and (2, 2).
        int lin = 0;
        for (int codigo : c.codigos)
            t.Exec("INSERT INTO COMISIONVENDEDOR (TABLACOMISION_, NUM_LIN) VALUES (" + std::to_string(codigo) + ", " +
                   std::to_string(lin++) + ");");
        TTablaComision tabla;
        auto q = t.NewQuery();
        rtl::Variant r = tabla.SiguienteCodigo(*q);
        EXPECT_EQ(r.kind(), rtl::Variant::Kind::Integer);
        EXPECT_EQ(r.AsInt64(), c.esperado) << ::testing::PrintToString(c.codigos);
    }
}

// A table without lines keeps its code with one marker row.
TEST(TablaComisionTest, EmptyTableWritesItsMarkerRow) {
    TestDatabase t;
    ConArticulos(t);
    TTablaComision tabla;
    tabla.SetCodigo(4);
    auto s = t.NewStatement();
    // One row is reported although the table has no lines: the marker counts as written.
    EXPECT_EQ(tabla.Insertar(*s), 1);
    EXPECT_EQ(t.Count("COMISIONVENDEDOR"), 1);
    EXPECT_EQ(ValorComision(t, "SELECT NUM_LIN FROM COMISIONVENDEDOR WHERE TABLACOMISION_ = 4"), "-1");
    EXPECT_EQ(ValorComision(t, "SELECT COMISION FROM COMISIONVENDEDOR"), "NULL");

    TTablaComision leida;
    leida.SetCodigo(4);
    auto q = t.NewQuery();
    // The marker makes the table findable, so the load succeeds with 1, but it must not turn into
    // a line.
    EXPECT_EQ(leida.Cargar(*q), 1);
    EXPECT_EQ(leida.GetNumLineas(), 0);
    EXPECT_TRUE(leida.GetCargado());
    EXPECT_FALSE(leida.GetNuevo());
    // Code 4 is the one in use, so the first free code is 1, not 5.
    EXPECT_EQ(leida.SiguienteCodigo(*q).AsInt64(), 1);
}

TEST(TablaComisionTest, LinesStoreNullCodesAndLoadWithNames) {
    TestDatabase t;
    ConArticulos(t);
    t.Exec("INSERT INTO FAMILIA (FAMILIA_, NOMBRE) VALUES ('BEB', 'Bebidas');"
           "INSERT INTO SUBFAMILIA (SUBFAMILIA_, FAMILIA_, NOMBRE) VALUES ('REF', 'BEB', 'Refrescos');"
           "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('A1', 'Agua');");
    TTablaComision tabla;
    tabla.SetCodigo(7);
    // The three lines cover a family alone, an article with a subfamily, and no code at all. Their
    // order gives them the numbers 0, 1 and 2 used in the queries below.
    tabla.AgregarLinea(Linea("", "", "BEB", 2.5));
    tabla.AgregarLinea(Linea("A1", "REF", "", 4));
    tabla.AgregarLinea(Linea("", "", "", 1));
    tabla.AgregarLinea(nullptr);  // nothing to add
    ASSERT_EQ(tabla.GetNumLineas(), 3);
    EXPECT_EQ(tabla.GetLinea(2).GetNumLin(), 2);
    // The line has to point to this very table, since it is stored under the table's code.
    EXPECT_EQ(tabla.GetLinea(2).GetTabla(), &tabla);
    auto s = t.NewStatement();
    EXPECT_EQ(tabla.Insertar(*s), 3);
    // In SQL, joining text with a null gives null, so COALESCE is needed to make the missing codes
    // visible in the result.
    EXPECT_EQ(ValorComision(t, "SELECT ARTICULO_ || '|' || COALESCE(SUBFAMILIA_, 'NULL') || '|' || COALESCE(FAMILIA_, 'NULL') "
                       "FROM COMISIONVENDEDOR WHERE NUM_LIN = 1"),
              "A1|REF|NULL");
    EXPECT_EQ(ValorComision(t, "SELECT COALESCE(ARTICULO_, 'NULL') || COALESCE(SUBFAMILIA_, 'NULL') || FAMILIA_ "
                       "FROM COMISIONVENDEDOR WHERE NUM_LIN = 0"),
              "NULLNULLBEB");
    // IS NULL separates a null from an empty string, so this fails if the empty codes were stored
    // as ''.
    EXPECT_EQ(ValorComision(t, "SELECT COUNT(*) FROM COMISIONVENDEDOR WHERE NUM_LIN = 2 AND ARTICULO_ IS NULL AND "
                       "SUBFAMILIA_ IS NULL AND FAMILIA_ IS NULL AND COMISION = 1"),
              "1");

    // A second object is used because Linea sets codes but no names: the names found here can have
    // come from nowhere but the joined tables.
    TTablaComision leida;
    leida.SetCodigo(7);
    auto q = t.NewQuery();
    EXPECT_EQ(leida.Cargar(*q), 3);
    ASSERT_EQ(leida.GetNumLineas(), 3);
    const auto& l0 = leida.GetLinea(0);
    EXPECT_EQ(l0.GetFamilia().GetCodigo(), "BEB");
    EXPECT_EQ(l0.GetFamilia().GetNombre(), "Bebidas");
    // A null code loads as an empty string, so a stored line comes back with the same codes that
    // Linea was given.
    EXPECT_EQ(l0.GetArticulo().GetCodigo(), "");
    EXPECT_DOUBLE_EQ(l0.GetComision(), 2.5);
    const auto& l1 = leida.GetLinea(1);
    EXPECT_EQ(l1.GetArticulo().GetCodigo(), "A1");
    EXPECT_EQ(l1.GetArticulo().GetNombre(), "Agua");
    EXPECT_EQ(l1.GetSubFamilia().GetCodigo(), "REF");
    EXPECT_EQ(l1.GetSubFamilia().GetNombre(), "Refrescos");
    EXPECT_EQ(l1.GetNumLin(), 1);
    EXPECT_EQ(l1.GetTabla(), &leida);
    EXPECT_FALSE(q->Active());
}

TEST(TablaComisionTest, LoadedLinesAreNumberedAgainAndMarkersSkipped) {
    TestDatabase t;
    ConArticulos(t);
    // The rows are inserted out of order, and each commission equals its line number, which makes
    // the loaded order visible. The row of table 3 must stay out of the result.
    t.Exec("INSERT INTO COMISIONVENDEDOR VALUES (2, 9, NULL, NULL, NULL, 9);"
           "INSERT INTO COMISIONVENDEDOR VALUES (2, 5, NULL, NULL, NULL, 5);"
           "INSERT INTO COMISIONVENDEDOR VALUES (2, -1, NULL, NULL, NULL, NULL);"
           "INSERT INTO COMISIONVENDEDOR VALUES (2, 7, NULL, NULL, NULL, 7);"
           "INSERT INTO COMISIONVENDEDOR VALUES (3, 0, NULL, NULL, NULL, 99);");
    TTablaComision tabla;
    tabla.SetCodigo(2);
    auto q = t.NewQuery();
    EXPECT_EQ(tabla.Cargar(*q), 4);  // rows found, marker included
    ASSERT_EQ(tabla.GetNumLineas(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tabla.GetLinea(i).GetNumLin(), i);
        // Expects 5, 7 and 9 for i = 0, 1 and 2: the lines follow their stored numbers, then get
        // new ones without gaps.
        EXPECT_DOUBLE_EQ(tabla.GetLinea(i).GetComision(), 5 + 2 * i);
    }
}

TEST(TablaComisionTest, CargarOfAnUnknownCodeChangesNothing) {
    TestDatabase t;
    ConArticulos(t);
    TTablaComision tabla;
    tabla.SetCodigo(9);
    // This line exists in memory alone. It would be lost if Cargar emptied the table before
    // knowing whether any row had been found.
    tabla.AgregarLinea(Linea("X", "", "", 1));
    auto q = t.NewQuery();
    EXPECT_EQ(tabla.Cargar(*q), 0);
    EXPECT_EQ(tabla.GetNumLineas(), 1);
    EXPECT_TRUE(tabla.GetNuevo());
}

TEST(TablaComisionTest, LeerDeDataSetWithoutArticleColumnTakesOnlyTheCode) {
    TestDatabase t;
    t.Exec("INSERT INTO COMISIONVENDEDOR VALUES (6, 0, NULL, NULL, 'F', 3);");
    TTablaComision tabla;
    tabla.AgregarLinea(Linea("X", "", "", 1));
    auto q = t.NewQuery();
    // The row has a line number of 0, but without ARTICULO_ among the columns no line is built
    // from it.
    q->SQL().Add("SELECT TABLACOMISION_, NUM_LIN FROM COMISIONVENDEDOR");
    q->Open();
    q->First();
    tabla.LeerDeDataSet(*q);
    EXPECT_EQ(tabla.GetCodigo(), 6);
    // The line added beforehand is gone too: reading a row empties the table even when the row
    // brings no line.
    EXPECT_EQ(tabla.GetNumLineas(), 0);
    EXPECT_TRUE(tabla.GetCargado());
}

TEST(TablaComisionTest, CopiedTableStoresUnderItsOwnCode) {
    TestDatabase t;
    TTablaComision origen;
    origen.SetCodigo(1);
    origen.AgregarLinea(Linea("A", "", "", 1));
    origen.AgregarLinea(Linea("", "S", "", 2));
    TTablaComision copia;
    // This line has to disappear, because the assignment replaces the lines. If it added to them,
    // there would be three.
    copia.AgregarLinea(Linea("OLD", "", "", 0));
    EXPECT_EQ(&copia.Asignar(origen), &copia);
    ASSERT_EQ(copia.GetNumLineas(), 2);
    // The lines are copied, not shared, and each copy must point to its new table. A pointer left
    // on the source would store the rows under code 1.
    EXPECT_NE(&copia.GetLinea(0), &origen.GetLinea(0));
    EXPECT_EQ(copia.GetLinea(1).GetTabla(), &copia);
    EXPECT_EQ(copia.GetLinea(1).GetSubFamilia().GetCodigo(), "S");
    // The code changes after the lines were copied, and the rows still go under 8: a line takes
    // the code from its table when it is inserted.
    copia.SetCodigo(8);
    auto s = t.NewStatement();
    EXPECT_EQ(copia.Insertar(*s), 2);
    // LIST joins the numbers into one text, so a single comparison checks both how many lines were
    // stored and how they are numbered.
    EXPECT_EQ(ValorComision(t, "SELECT LIST(NUM_LIN, ',') FROM (SELECT NUM_LIN FROM COMISIONVENDEDOR "
                       "WHERE TABLACOMISION_ = 8 ORDER BY NUM_LIN)"),
              "0,1");
    // Counts the whole table, which shows that nothing was written under the source's code 1.
    EXPECT_EQ(t.Count("COMISIONVENDEDOR"), 2);
}

TEST(TablaComisionTest, CopiedLineKeepsItsNumberAndTable) {
    TTablaComision a, b;
    a.AgregarLinea(Linea("A", "", "", 1));
    b.AgregarLinea(Linea("B0", "", "", 0));
    b.AgregarLinea(Linea("B1", "", "", 5));
    a.GetLinea(0).Asignar(b.GetLinea(1));
    EXPECT_EQ(a.GetLinea(0).GetArticulo().GetCodigo(), "B1");
    EXPECT_DOUBLE_EQ(a.GetLinea(0).GetComision(), 5);
    EXPECT_EQ(a.GetLinea(0).GetNumLin(), 0);
    EXPECT_EQ(a.GetLinea(0).GetTabla(), &a);
}

TEST(TablaComisionTest, ActualizarReplacesTheStoredRows) {
    TestDatabase t;
    // Table 5 starts with a marker row that the new lines must replace. Table 6 is there to show
    // that the delete is limited to one code.
    t.Exec("INSERT INTO COMISIONVENDEDOR VALUES (5, -1, NULL, NULL, NULL, NULL);"
           "INSERT INTO COMISIONVENDEDOR VALUES (6, 0, 'Z', NULL, NULL, 1);");
    TTablaComision tabla;
    tabla.SetCodigo(5);
    tabla.AgregarLinea(Linea("A", "", "", 1));
    tabla.AgregarLinea(Linea("B", "", "", 2));
    auto s = t.NewStatement();
    // The result counts the lines written, not the row deleted before them.
    EXPECT_EQ(tabla.Actualizar(*s), 2);
    EXPECT_EQ(ValorComision(t, "SELECT COUNT(*) FROM COMISIONVENDEDOR WHERE TABLACOMISION_ = 5"), "2");
    // A minimum of 0 proves that the marker went away; left in place it would give -1.
    EXPECT_EQ(ValorComision(t, "SELECT MIN(NUM_LIN) FROM COMISIONVENDEDOR WHERE TABLACOMISION_ = 5"), "0");
    EXPECT_EQ(ValorComision(t, "SELECT COUNT(*) FROM COMISIONVENDEDOR WHERE TABLACOMISION_ = 6"), "1");
    EXPECT_TRUE(tabla.GetCargado());
    EXPECT_FALSE(tabla.GetNuevo());
}

// When the stored rows cannot be deleted the update fails instead of adding
// lines next to them and reporting success.
TEST(TablaComisionTest, ActualizarReportsAFailedDelete) {
    TestDatabase t;
    // The trigger refers to this exception, so it has to exist first.
    t.Exec("CREATE EXCEPTION E_NO_BORRAR 'no se puede borrar';");
    // The trigger body contains semicolons, so the script changes its terminator to ^ while the
    // trigger is defined and then restores it.
    t.Exec("SET TERM ^ ;\n"
           "CREATE TRIGGER COMISION_NO_BORRAR FOR COMISIONVENDEDOR BEFORE DELETE AS\n"
           "BEGIN EXCEPTION E_NO_BORRAR; END^\n"
           "SET TERM ; ^\n");
    // The trigger fires for each deleted row. Without a stored row the delete would succeed and
    // the update would not fail.
    t.Exec("INSERT INTO COMISIONVENDEDOR VALUES (5, -1, NULL, NULL, NULL, NULL);");
    TTablaComision tabla;
    tabla.SetCodigo(5);
    tabla.AgregarLinea(Linea("A", "", "", 1));
    auto s = t.NewStatement();
    EXPECT_THROW(tabla.Actualizar(*s), rtl::Exception);
    // Number 0 is what the new line would have received, so finding none shows that the insert was
    // not reached or did not last.
    EXPECT_EQ(ValorComision(t, "SELECT COUNT(*) FROM COMISIONVENDEDOR WHERE TABLACOMISION_ = 5 AND NUM_LIN = 0"), "0");
    EXPECT_FALSE(tabla.GetCargado());
}

TEST(TablaComisionTest, LineWithoutTableIsRefused) {
    TestDatabase t;
    // Built outside AgregarLinea, so it belongs to no table and there is no code to store it
    // under. Insertar throws and leaves no row.
    TLineaTablaComision linea;
    EXPECT_EQ(linea.GetNumLin(), -1);
    auto s = t.NewStatement();
    EXPECT_THROW(linea.Insertar(*s), rtl::Exception);
    EXPECT_EQ(t.Count("COMISIONVENDEDOR"), 0);
}

TEST(TablaComisionTest, LineReaderKeepsWhatTheRowLacks) {
    TestDatabase t;
    TLineaTablaComision linea;
    // The commission and the article's name are absent from the row below, so both must survive
    // the read, while the codes present in it are taken over.
    linea.SetComision(3);
    linea.GetArticulo().SetNombre("antes");
    auto q = t.NewQuery();
    q->SQL().Add("SELECT 'A9' AS ARTICULO_, 'F' AS FAMILIA_ FROM RDB$DATABASE");
    q->Open();
    q->First();
    linea.LeerDeDataSet(*q);
    EXPECT_EQ(linea.GetArticulo().GetCodigo(), "A9");
    EXPECT_EQ(linea.GetArticulo().GetNombre(), "antes");
    EXPECT_EQ(linea.GetFamilia().GetCodigo(), "F");
    EXPECT_DOUBLE_EQ(linea.GetComision(), 3);
}

TEST(TablaComisionTest, LimpiarFreesLinesAndResetsTheCode) {
    TTablaComision tabla;
    tabla.SetCodigo(3);
    tabla.AgregarLinea(Linea("A", "", "", 1));
    // A fresh table is already new, so the flag is turned off to let the reset show.
    tabla.SetNuevo(false);
    tabla.Limpiar();
    EXPECT_EQ(tabla.GetCodigo(), 0);
    EXPECT_EQ(tabla.GetNumLineas(), 0);
    EXPECT_TRUE(tabla.GetNuevo());
    tabla.AgregarLinea(Linea("A", "", "", 1));
    tabla.AgregarLinea(Linea("B", "", "", 1));
    // Returns how many lines were freed, and an empty table gives 0, so calling it again does no
    // harm.
    EXPECT_EQ(tabla.LimpiarLineas(), 2);
    EXPECT_EQ(tabla.LimpiarLineas(), 0);
}

TEST(TablaComisionTest, ClaveIsTheCode) {
    TTablaComision tabla;
    // The code is numeric here, so the key travels as an integer variant in both directions, not
    // as text.
    tabla.SetClave(rtl::Variant(int64_t{12}));
    EXPECT_EQ(tabla.GetCodigo(), 12);
    EXPECT_EQ(tabla.GetClave().kind(), rtl::Variant::Kind::Integer);
    EXPECT_EQ(tabla.GetClave().AsInt64(), 12);
}

}  // namespace
