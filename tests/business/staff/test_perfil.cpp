/*
 * Exercises profiles, permissions and terminal profiles against a test database, checking the
 * returned row counts, the stored rows and the flags GetNuevo and GetCargado. Rows are prepared
 * either with raw SQL or through the objects, saved with a statement and loaded with a query. What
 * was stored is mostly read back with plain SQL, so a wrong write cannot be hidden by an equally
 * wrong load. Reader tests need no stored rows: they select literals under the column names the
 * reader looks for.
 */
#include <gtest/gtest.h>

#include "business/staff/Perfil.h"
#include "business/staff/PerfilTerminal.h"
#include "business/staff/Permiso.h"
#include "platform/db/Error.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// An absent row and a null column give different texts, so a test that expects "NULL" also proves
// that the row exists. The rest of the result, if there is more than one row or column, is
// ignored.
std::string Valor(TestDatabase& t, const std::string& sql) {
    db::Query q(t.Db(), t.Tr());
    q.SQL().SetText(sql);
    q.Open();
    if (q.IsEmpty()) return "<no row>";
    return q.Fields(0).IsNull() ? "NULL" : q.Fields(0).AsString();
}

// RDB$DATABASE is Firebird's one-row system table, so a list of literals comes back as exactly one
// record. The aliases decide which columns a reader will find. The query is returned open and
// placed on that record, ready for LeerDeDataSet.
std::unique_ptr<db::Query> Fila(TestDatabase& t, const std::string& columnas) {
    auto q = t.NewQuery();
    q->SQL().Add("SELECT " + columnas + " FROM RDB$DATABASE");
    q->Open();
    q->First();
    return q;
}

// Sets the code and the value but no name, so a permission that has to be created can take its
// name from nothing but the code. The profile's set becomes the owner.
void AgregarPermiso(TPerfil& p, const std::string& codigo, int32_t valor) {
    auto permiso = std::make_unique<TPermiso>();
    permiso->SetCodigo(codigo);
    permiso->SetValor(valor);
    p.GetPermisos().Agregar(std::move(permiso));
}

// A value belongs to the pair of profile and permission, so both codes are needed to reach one
// row. They are pasted into the SQL as they are and must hold no quotes.
std::string ValorPermiso(TestDatabase& t, const std::string& perfil, const std::string& permiso) {
    return Valor(t, "SELECT VALOR FROM PERF_PERM WHERE PERFIL_ = '" + perfil + "' AND PERMISO_ = '" + permiso + "'");
}

TEST(PerfilTest, IdentityAndNewState) {
    TPerfil p;
    EXPECT_EQ(p.GetCaption(), "Perfil de usuario");
    EXPECT_EQ(p.GetTipo(), "PERUSR");
    EXPECT_EQ(p.GetTabla(), "PERFIL");
    EXPECT_EQ(p.GetCamposClave(), "PERFIL_");
    EXPECT_FALSE(p.GetCodigoNumerico());
    EXPECT_EQ(p.GetLongitudCodigo(), 8);
    // The set points back to the very profile that contains it, so the addresses are compared.
    EXPECT_EQ(p.GetPermisos().GetPerfil(), &p);
    EXPECT_EQ(p.GetPermisos().GetNumElementos(), 0);
}

// A permission unknown to PERMISO is created under its own code and name,
// and then its value is stored.
TEST(PerfilTest, InsertarCreatesUnknownPermissionAndLinkRow) {
    TestDatabase t;
    // The name differs from the code and a description is given, so the later check on VENTAS
    // would show whether an existing permission had been written over with its code.
    t.Exec("INSERT INTO PERMISO (PERMISO_, NOMBRE, DESCRIPCION) VALUES ('VENTAS', 'Ventas', 'Puede vender');");
    TPerfil p;
    p.SetCodigo("CAJA");
    p.SetNombre("Cajeros");
    AgregarPermiso(p, "VENTAS", 7);
    AgregarPermiso(p, "NUEVO_PERMISO", 3);
    auto s = t.NewStatement();
    // The result counts the profile row alone: two link rows and one new permission are written as
    // well, yet 1 is expected.
    EXPECT_EQ(p.Insertar(*s), 1);
    EXPECT_EQ(Valor(t, "SELECT NOMBRE FROM PERFIL WHERE PERFIL_ = 'CAJA'"), "Cajeros");
    EXPECT_EQ(ValorPermiso(t, "CAJA", "VENTAS"), "7");
    EXPECT_EQ(ValorPermiso(t, "CAJA", "NUEVO_PERMISO"), "3");
    EXPECT_EQ(Valor(t, "SELECT NOMBRE FROM PERMISO WHERE PERMISO_ = 'NUEVO_PERMISO'"), "NUEVO_PERMISO");
    EXPECT_EQ(Valor(t, "SELECT DESCRIPCION FROM PERMISO WHERE PERMISO_ = 'NUEVO_PERMISO'"), "NULL");
    EXPECT_EQ(Valor(t, "SELECT NOMBRE FROM PERMISO WHERE PERMISO_ = 'VENTAS'"), "Ventas");
    EXPECT_FALSE(p.GetNuevo());
    // Inserting ends the new state but does not mark the object as loaded; Actualizar and Cargar
    // do mark it.
    EXPECT_FALSE(p.GetCargado());
    EXPECT_FALSE(s->Active());
}

TEST(PerfilTest, ActualizarUpdatesTheRowAndUpsertsValues) {
    TestDatabase t;
    // A has a permission and a link with value 1, so saving it must change a row. B has neither,
    // so saving it must create both.
    t.Exec("INSERT INTO PERFIL VALUES ('JEFE', 'Antes');"
           "INSERT INTO PERMISO (PERMISO_, NOMBRE) VALUES ('A', 'A');"
           "INSERT INTO PERF_PERM VALUES ('JEFE', 'A', 1);");
    TPerfil p;
    p.SetCodigo("JEFE");
    p.SetNombre("Después");
    AgregarPermiso(p, "A", 15);
    AgregarPermiso(p, "B", 2);
    auto s = t.NewStatement();
    EXPECT_EQ(p.Actualizar(*s), 1);
    EXPECT_EQ(Valor(t, "SELECT NOMBRE FROM PERFIL WHERE PERFIL_ = 'JEFE'"), "Después");
    EXPECT_EQ(ValorPermiso(t, "JEFE", "A"), "15");
    EXPECT_EQ(ValorPermiso(t, "JEFE", "B"), "2");
    // Two rows mean that A went from 1 to 15 in place; a second row for A would make three.
    EXPECT_EQ(t.Count("PERF_PERM"), 2);
    // The object was built new and not loaded, so both flags were changed by the update.
    EXPECT_TRUE(p.GetCargado());
    EXPECT_FALSE(p.GetNuevo());
}

TEST(PerfilTest, EmptySetWritesNoPermissionRow) {
    TestDatabase t;
    t.Exec("INSERT INTO PERFIL VALUES ('X', 'Equis');");
    TPerfil p;
    p.SetCodigo("X");
    p.SetNombre("Otra");
    auto s = t.NewStatement();
    // With no permissions in the set there is nothing to store, and this is reported as 0 rather
    // than as an error.
    EXPECT_EQ(p.GuardarPermisos(*s), 0);
    EXPECT_EQ(p.Actualizar(*s), 1);
    EXPECT_EQ(t.Count("PERF_PERM"), 0);
    p.SetCodigo("NOHAY");
    // No profile has this code, so the update matches no row. It returns 0 and does not insert the
    // profile.
    EXPECT_EQ(p.Actualizar(*s), 0);
}

// An error other than the unknown permission stops the save and reaches
// the caller; the permissions after it are not written.
TEST(PerfilTest, OtherErrorsStopTheSave) {
    TestDatabase t;
    TPerfil p;
    p.SetCodigo("X");
    // The failing permission has to come first: B, which could be stored, then shows whether the
    // loop went on after the error.
    AgregarPermiso(p, std::string(60, 'L'), 1);  // longer than the column
    AgregarPermiso(p, "B", 2);
    auto s = t.NewStatement();
    EXPECT_THROW(p.GuardarPermisos(*s), db::Error);
    EXPECT_EQ(t.Count("PERF_PERM"), 0);
    // B is unknown too, so carrying on would have left a row here as well as in PERF_PERM.
    EXPECT_EQ(t.Count("PERMISO"), 0);
}

TEST(PerfilTest, CargarReadsCodeAndName) {
    TestDatabase t;
    t.Exec("INSERT INTO PERFIL VALUES ('ADM', 'Administración');");
    TPerfil p;
    p.SetCodigo("ADM");
    auto q = t.NewQuery();
    // Setting the code beforehand is what selects the row; the load fills in the rest and leaves
    // the query closed, so the same query can serve the next load.
    EXPECT_EQ(p.Cargar(*q), 1);
    EXPECT_EQ(p.GetNombre(), "Administración");
    EXPECT_EQ(p.TextoDescripcion(), "Administración");
    EXPECT_EQ(p.GetClave().AsString(), "ADM");
    EXPECT_TRUE(p.GetCargado());
    EXPECT_FALSE(p.GetNuevo());
    EXPECT_FALSE(q->Active());

    TPerfil otro;
    otro.SetCodigo("NADA");
    otro.SetNombre("sigue");
    EXPECT_EQ(otro.Cargar(*q), 0);
    // A load that finds no row keeps the fields and flags as they were, so the caller has to look
    // at the returned 0.
    EXPECT_EQ(otro.GetNombre(), "sigue");
    EXPECT_TRUE(otro.GetNuevo());
}

TEST(PerfilTest, EliminarLeavesThePermissionRows) {
    TestDatabase t;
    t.Exec("INSERT INTO PERFIL VALUES ('ADM', 'Adm');"
           "INSERT INTO PERMISO (PERMISO_, NOMBRE) VALUES ('A', 'A');"
           "INSERT INTO PERF_PERM VALUES ('ADM', 'A', 1);");
    TPerfil p;
    p.SetCodigo("ADM");
    // Set by hand so that the drop to false after the delete can be seen; a fresh object already
    // has it false.
    p.SetCargado(true);
    auto s = t.NewStatement();
    EXPECT_EQ(p.Eliminar(*s), 1);
    EXPECT_EQ(t.Count("PERFIL"), 0);
    // Deleting the profile removes its own row and nothing else. A profile stored later under the
    // same code would meet this old link row.
    EXPECT_EQ(t.Count("PERF_PERM"), 1);
    EXPECT_FALSE(p.GetCargado());
    EXPECT_FALSE(p.GetNuevo());
}

TEST(PerfilTest, LimpiarFreesThePermissions) {
    TPerfil p;
    p.SetCodigo("A");
    p.SetNombre("B");
    AgregarPermiso(p, "P", 1);
    // Both flags are turned to the opposite of a fresh object's, otherwise the checks after
    // Limpiar would pass even if it left them alone.
    p.SetNuevo(false);
    p.SetCargado(true);
    p.Limpiar();
    EXPECT_EQ(p.GetCodigo(), "");
    EXPECT_EQ(p.GetNombre(), "");
    EXPECT_EQ(p.GetPermisos().GetNumElementos(), 0);
    EXPECT_TRUE(p.GetNuevo());
    EXPECT_FALSE(p.GetCargado());
}

TEST(PerfilTest, LeerDeDataSetRequiresCodeAndName) {
    TestDatabase t;
    TPerfil p;
    // Each of the two rows lacks one of the required columns, so either one missing is enough to
    // make the reader throw.
    auto sinNombre = Fila(t, "'A' AS PERFIL_");
    EXPECT_THROW(p.LeerDeDataSet(*sinNombre), db::Error);
    auto sinCodigo = Fila(t, "'N' AS NOMBRE");
    EXPECT_THROW(p.LeerDeDataSet(*sinCodigo), db::Error);
}

TEST(PermisoTest, LeerDeDataSetColumns) {
    TestDatabase t;
    // The last three members are the values expected after reading. Where a row lacks the column,
    // they repeat the value set beforehand.
    struct Case {
        const char* name;
        std::string columnas;
        std::string categoria;
        int32_t activo, valor;
    } cases[] = {
        {"all", "'P' AS PERM_PERMISO_, 'N' AS PERM_NOMBRE, 'D' AS PERM_DESCRIPCION, 'Cat' AS PERM_CATEGORIA, "
                "3 AS PERM_VALORACTIVO, 9 AS PERM_VALOR",
         "Cat", 3, 9},
        {"without the profile value", "'P' AS PERM_PERMISO_, 'N' AS PERM_NOMBRE, 'D' AS PERM_DESCRIPCION, "
                                      "'Cat' AS PERM_CATEGORIA, 3 AS PERM_VALORACTIVO",
         "Cat", 3, 42},
        {"identity only", "'P' AS PERM_PERMISO_, 'N' AS PERM_NOMBRE, 'D' AS PERM_DESCRIPCION", "old", 5, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPermiso p;
        // These values appear in none of the rows, so a column that is missing shows up as a value
        // that survives. In the second case PERM_VALORACTIVO turns 5 into 3, while the absent
        // PERM_VALOR leaves 42.
        p.SetCategoria("old");
        p.SetValorActivo(5);
        p.SetValor(42);
        auto q = Fila(t, c.columnas);
        p.LeerDeDataSet(*q);
        EXPECT_EQ(p.GetCodigo(), "P");
        EXPECT_EQ(p.GetNombre(), "N");
        EXPECT_EQ(p.GetDescripcion(), "D");
        EXPECT_EQ(p.GetCategoria(), c.categoria);
        EXPECT_EQ(p.GetValorActivo(), c.activo);
        EXPECT_EQ(p.GetValor(), c.valor);
        EXPECT_TRUE(p.GetCargado());
        EXPECT_FALSE(p.GetNuevo());
    }
    // The description belongs to the required columns even though the table lets it be null: a row
    // without that column is refused.
    TPermiso p;
    auto q = Fila(t, "'P' AS PERM_PERMISO_, 'N' AS PERM_NOMBRE");
    EXPECT_THROW(p.LeerDeDataSet(*q), db::Error);
}

TEST(PermisoTest, InsertarAndCargarByCode) {
    TestDatabase t;
    TPermiso p;
    p.SetCodigo("DTO");
    p.SetNombre("Descuentos");
    p.SetDescripcion("Aplicar descuentos");
    p.SetValor(4);
    auto s = t.NewStatement();
    EXPECT_EQ(p.Insertar(*s), 1);
    EXPECT_FALSE(p.GetNuevo());

    TPermiso leido;
    leido.SetCodigo("DTO");
    // Neither the 4 given to the inserted object nor a default may replace this 11 during the
    // load.
    leido.SetValor(11);
    auto q = t.NewQuery();
    EXPECT_EQ(leido.Cargar(*q), 1);
    EXPECT_EQ(leido.GetNombre(), "Descuentos");
    EXPECT_EQ(leido.GetDescripcion(), "Aplicar descuentos");
    EXPECT_EQ(leido.GetValor(), 11);  // the profile's value is not in PERMISO

    TPermiso ninguno;
    ninguno.SetCodigo("NO");
    EXPECT_EQ(ninguno.Cargar(*q), 0);
}

TEST(PermisoTest, UpdateDeleteAndResetDoNothing) {
    TestDatabase t;
    t.Exec("INSERT INTO PERMISO (PERMISO_, NOMBRE) VALUES ('A', 'A');");
    TPermiso p;
    p.SetCodigo("A");
    p.SetNombre("Otro");
    // Turned off so that a Limpiar which reset the object would be noticed by the flag as well as
    // by the code.
    p.SetNuevo(false);
    auto s = t.NewStatement();
    EXPECT_EQ(p.Actualizar(*s), 0);
    EXPECT_EQ(p.Eliminar(*s), 0);
    // Unlike the profile's Limpiar, this one keeps the code and the flag.
    p.Limpiar();
    EXPECT_EQ(p.GetCodigo(), "A");
    EXPECT_FALSE(p.GetNuevo());
    EXPECT_EQ(Valor(t, "SELECT NOMBRE FROM PERMISO WHERE PERMISO_ = 'A'"), "A");
}

TEST(PerfilTerminalTest, StoreLoadUpdateDelete) {
    TestDatabase t;
    TPerfilTerminal p;
    EXPECT_EQ(p.GetCaption(), "Perfil Terminal");
    EXPECT_EQ(p.GetTipo(), "PERTER");
    EXPECT_EQ(p.GetTabla(), "PERFIL_TERM");
    p.SetCodigo("BAR");
    p.SetDescripcion("Barra");
    auto s = t.NewStatement();
    EXPECT_EQ(p.Insertar(*s), 1);
    EXPECT_FALSE(p.GetNuevo());
    EXPECT_FALSE(p.GetCargado());

    TPerfilTerminal leido;
    // The key is given as a variant here instead of through SetCodigo; the load that follows shows
    // that it selects the same row.
    leido.SetClave(rtl::Variant("BAR"));
    auto q = t.NewQuery();
    EXPECT_EQ(leido.Cargar(*q), 1);
    EXPECT_EQ(leido.TextoDescripcion(), "Barra");
    EXPECT_TRUE(leido.GetCargado());
    EXPECT_FALSE(leido.GetNuevo());

    leido.SetDescripcion("Terraza");
    EXPECT_EQ(leido.Actualizar(*s), 1);
    EXPECT_EQ(Valor(t, "SELECT DESCPERFIL FROM PERFIL_TERM WHERE PERFIL_ = 'BAR'"), "Terraza");

    EXPECT_EQ(leido.Eliminar(*s), 1);
    EXPECT_EQ(t.Count("PERFIL_TERM"), 0);
    EXPECT_FALSE(leido.GetCargado());
    // The row is gone, so the load finds nothing and the description stays in memory.
    EXPECT_EQ(leido.Cargar(*q), 0);
    EXPECT_EQ(leido.GetDescripcion(), "Terraza");
}

}  // namespace
