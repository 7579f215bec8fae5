/*
 * Checks how a TVendedor object and its VENDEDOR row turn into each other: inserting, loading,
 * updating, deleting, copying, and reading from a joined row. Rellenar fills an object in memory,
 * Insertar or Actualizar writes it, and Columna reads single columns back as text, so that storing
 * is checked apart from loading. Alongside the values, the tests follow two flags, Nuevo and
 * Cargado, which each operation leaves in its own state. A profile code must be set before
 * Actualizar, while Insertar works without one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "business/catalogue/Articulo.h"
#include "business/masterdata/Familia.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Gives the first column of the first row as text. The two markers keep a missing row, a NULL and
// an empty string apart, a difference that the checks on PROVINCIA and the empty references depend
// on.
std::string ValorVendedor(TestDatabase& t, const std::string& sql) {
    db::Query q(t.Db(), t.Tr());
    q.SQL().SetText(sql);
    q.Open();
    if (q.IsEmpty()) return "<no row>";
    return q.Fields(0).IsNull() ? "NULL" : q.Fields(0).AsString();
}

std::string Columna(TestDatabase& t, const std::string& vendedor, const std::string& columna) {
    return ValorVendedor(t, "SELECT " + columna + " FROM VENDEDOR WHERE VENDEDOR_ = '" + vendedor + "'");
}

// A TDateTime counts days and holds the time of day as the fraction, so 9:30 adds about 0.396 and
// 18:00 adds 0.75. Both dates have a time part, so a column that kept only the day would fail the
// comparison of the loaded kAlta.
const rtl::TDateTime kAlta = rtl::EncodeDateTime(2021, 3, 4, 9, 30, 0, 0);
const rtl::TDateTime kBaja = rtl::EncodeDateTime(2023, 1, 31, 18, 0, 0, 0);

// A complete salesperson: profile, a commission table of two lines, two
// units, a department, province and country.
void Rellenar(TVendedor& v) {
    v.SetVendedor("V1");
    v.SetNombre("Laura");
    v.SetComision(5.5);
    v.SetLogin("laura");
    v.SetPass("pw-laura");
    v.SetPin("4321");
    // Only the unit's code is set here. Its description and switches come from the MAGNITUD row
    // when the salesperson is loaded.
    v.GetMagnitud().SetCodigo("KG");
    v.SetCosteMO(12.25);
    v.SetImagen("laura.png");
    auto& tabla = v.GetTablaComision();
    tabla.SetCodigo(3);
    // Two lines of the same family with different rates, so that index 1 can be recognised by its
    // 2.5 after loading. The table takes over each line through the moved pointer, and l is empty
    // afterwards.
    for (double c : {1.5, 2.5}) {
        auto l = std::make_unique<TLineaTablaComision>();
        l->GetFamilia().SetCodigo("F");
        l->SetComision(c);
        tabla.AgregarLinea(std::move(l));
    }
    v.SetCategoria("Senior");
    v.SetNIF("12345678Z");
    v.SetNombreCompleto("Laura Gómez Ruiz");
    v.SetDireccion("Calle Mayor 1");
    v.SetPoblacion("Sabadell");
    v.SetCPostal("08201");
    // Code and name are both needed, because the row stores them separately: the code goes to
    // PROVINCIA_ and the name to PROVINCIA.
    v.GetProvincia().SetCodigo(8);
    v.GetProvincia().SetNombre("Barcelona");
    v.SetTlfFijo("931111111");
    v.SetTlfMovil("600111111");
    v.SetEmail("laura@example.com");
    v.SetPuesto("Ventas");
    v.SetCosteMO2(13.5);
    v.SetTarifaMO1(30);
    v.SetTarifaMO2(35.75);
    v.GetMagnitud2().SetCodigo("UD");
    v.SetUsrTagId("TAG-1");
    v.GetDepartamento().SetCodigo("COM");
    v.SetGoogleCalendarId("cal-1");
    v.SetAvisoAcciones(true);
    v.SetAvisoAntelacionMin(15);
    v.SetEmailCC("jefe@example.com");
    v.SetFechaAlta(kAlta);
    // Zero stands for no date of leaving and is stored as NULL.
    v.SetFechaBaja(0);
    v.SetCtaContable("4100001");
    // Actualizar refuses a salesperson whose profile code is empty, so the update tests rely on
    // this value.
    v.GetPerfil().SetCodigo("ADM");
    v.SetRepartidor(true);
}

// GoogleTest builds a new fixture object for each test, so each one has its own TestDatabase
// member and can insert V1 again or count the rows of VENDEDOR from a known start.
class VendedorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Values go in by column position, so this depends on the column order of MAGNITUD. The
        // two units have opposite switches: KG goes by boxes and is not sexagesimal, UD the
        // reverse. Taking one unit for the other when loading would therefore show.
        t.Exec("INSERT INTO MAGNITUD VALUES ('KG', 'Kilos', 'N', 'S', NULL);"
               "INSERT INTO MAGNITUD VALUES ('UD', 'Unidades', 'S', 'N', NULL);");
    }
    TestDatabase t;
};

TEST_F(VendedorTest, Identity) {
    TVendedor v;
    EXPECT_EQ(v.GetCaption(), "Vendedor");
    EXPECT_EQ(v.GetTipo(), "VEND");
    EXPECT_EQ(v.GetTabla(), "VENDEDOR");
    EXPECT_EQ(v.GetCamposClave(), "VENDEDOR_");
    EXPECT_FALSE(v.GetCodigoNumerico());
    EXPECT_EQ(v.GetLongitudCodigo(), 4);
    // A new salesperson already has a country, 724, the code that is stored with the text España.
    EXPECT_EQ(v.GetPais().GetCodigo(), 724);
    // The tolerance is one hour, as 1.0 / 24 is a fraction of a day.
    EXPECT_NEAR(v.GetFechaAlta(), rtl::Now(), 1.0 / 24);
    EXPECT_EQ(v.GetFechaBaja(), 0);
}

TEST_F(VendedorTest, InsertStoresTheRowAndLoadsBackEqual) {
    TVendedor v;
    Rellenar(v);
    auto s = t.NewStatement();
    // The commission lines are inserted through the table object, which returns 2 for its two
    // lines. The salesperson's own Insertar then returns 1 for its single row.
    EXPECT_EQ(v.GetTablaComision().Insertar(*s), 2);
    EXPECT_EQ(v.Insertar(*s), 1);
    EXPECT_FALSE(v.GetNuevo());
    // Insertar clears Nuevo but does not set Cargado, unlike Actualizar and Cargar, which leave
    // the object marked as loaded.
    EXPECT_FALSE(v.GetCargado());

    // Expected values are compared as text. The two booleans are stored differently:
    // AVISO_ACCIONES as S or N, REPARTIDOR as 1 or 0.
    struct Case {
        const char* columna;
        std::string valor;
    } cases[] = {
        {"TABLACOMISION", "3"},       {"MAGNITUD_", "KG"},      {"MAGNITUD2_", "UD"},
        {"PROVINCIA", "Barcelona"},   {"PAIS", "España"},       {"PROVINCIA_", "8"},
        {"PAIS_", "724"},             {"USRTAGID", "TAG-1"},    {"DEPARTAMENTO_", "COM"},
        {"AVISO_ACCIONES", "S"},      {"REPARTIDOR", "1"},      {"FECHABAJA", "NULL"},
        {"PERFIL_", "ADM"},           {"PASS", "pw-laura"},     {"COMISION", "5.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(Columna(t, "V1", c.columna), c.valor) << c.columna;

    // A second object that knows only its code, so the values below must have come from the
    // database and not from Rellenar.
    TVendedor w;
    w.SetVendedor("V1");
    auto q = t.NewQuery();
    EXPECT_EQ(w.Cargar(*q), 1);
    // Cargar closes the query it was given, which lets the same one be used again below for the
    // commission lines.
    EXPECT_FALSE(q->Active());
    EXPECT_TRUE(w.GetCargado());
    EXPECT_FALSE(w.GetNuevo());
    EXPECT_EQ(w.GetNombre(), "Laura");
    EXPECT_DOUBLE_EQ(w.GetComision(), 5.5);
    EXPECT_EQ(w.GetLogin(), "laura");
    EXPECT_EQ(w.GetPass(), "pw-laura");
    EXPECT_EQ(w.GetPin(), "4321");
    EXPECT_DOUBLE_EQ(w.GetCosteMO(), 12.25);
    EXPECT_EQ(w.GetImagen(), "laura.png");
    EXPECT_EQ(w.TextoSecundario(), "laura.png");
    EXPECT_EQ(w.TextoDescripcion(), "Laura");
    EXPECT_EQ(w.GetCategoria(), "Senior");
    EXPECT_EQ(w.GetNIF(), "12345678Z");
    EXPECT_EQ(w.GetNombreCompleto(), "Laura Gómez Ruiz");
    EXPECT_EQ(w.GetDireccion(), "Calle Mayor 1");
    EXPECT_EQ(w.GetPoblacion(), "Sabadell");
    EXPECT_EQ(w.GetCPostal(), "08201");
    EXPECT_EQ(w.GetProvinciaTexto(), "Barcelona");
    EXPECT_EQ(w.GetPaisTexto(), "España");
    EXPECT_EQ(w.GetProvincia().GetCodigo(), 8);
    // The single PAIS_ column feeds both the salesperson's country and the country inside the
    // province.
    EXPECT_EQ(w.GetProvincia().GetPais().GetCodigo(), 724);
    EXPECT_EQ(w.GetPais().GetCodigo(), 724);
    EXPECT_EQ(w.GetTlfFijo(), "931111111");
    EXPECT_EQ(w.GetTlfMovil(), "600111111");
    EXPECT_EQ(w.GetEmail(), "laura@example.com");
    EXPECT_EQ(w.GetPuesto(), "Ventas");
    EXPECT_DOUBLE_EQ(w.GetCosteMO2(), 13.5);
    EXPECT_DOUBLE_EQ(w.GetTarifaMO1(), 30);
    EXPECT_DOUBLE_EQ(w.GetTarifaMO2(), 35.75);
    EXPECT_EQ(w.GetUsrTagId(), "TAG-1");
    EXPECT_EQ(w.GetDepartamento().GetCodigo(), "COM");
    EXPECT_EQ(w.GetGoogleCalendarId(), "cal-1");
    EXPECT_TRUE(w.GetAvisoAcciones());
    EXPECT_EQ(w.GetAvisoAntelacionMin(), 15);
    EXPECT_EQ(w.GetEmailCC(), "jefe@example.com");
    // One millionth of a day is about 0.09 seconds, which leaves room for the rounding of a stored
    // timestamp.
    EXPECT_NEAR(w.GetFechaAlta(), kAlta, 1e-6);
    EXPECT_EQ(w.GetFechaBaja(), 0);
    EXPECT_EQ(w.GetCtaContable(), "4100001");
    EXPECT_EQ(w.GetPerfil().GetCodigo(), "ADM");
    EXPECT_TRUE(w.GetRepartidor());
    // Both units come loaded from their own table.
    EXPECT_EQ(w.GetMagnitud().GetCodigo(), "KG");
    EXPECT_EQ(w.GetMagnitud().GetDescripcion(), "Kilos");
    EXPECT_TRUE(w.GetMagnitud().GetPorCajas());
    EXPECT_EQ(w.GetMagnitud2().GetDescripcion(), "Unidades");
    EXPECT_TRUE(w.GetMagnitud2().GetSexagesimal());
    // The commission table carries its code; its lines load on their own.
    EXPECT_EQ(w.GetTablaComision().GetCodigo(), 3);
    EXPECT_EQ(w.GetTablaComision().GetNumLineas(), 0);
    // ARTICULO has to be there before the lines are loaded below. Firebird's system table is asked
    // first, because creating a table that already exists would fail.
    if (t.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ARTICULO'") == "0")
        t.Exec("CREATE TABLE ARTICULO (ARTICULO_ VARCHAR(15) NOT NULL PRIMARY KEY, NOMBRE VARCHAR(100));");
    EXPECT_EQ(w.GetTablaComision().Cargar(*q), 2);
    ASSERT_EQ(w.GetTablaComision().GetNumLineas(), 2);
    // Lines are indexed from 0, so this is the second one added by Rellenar.
    EXPECT_DOUBLE_EQ(w.GetTablaComision().GetLinea(1).GetComision(), 2.5);
}

// A new salesperson's empty references are stored as NULL.
TEST_F(VendedorTest, NewSalespersonStoresItsNullRules) {
    // Only the code is set, so everything else in the row comes from the defaults of a new object.
    TVendedor v;
    v.SetVendedor("N1");
    auto s = t.NewStatement();
    EXPECT_EQ(v.Insertar(*s), 1);
    for (const char* columna : {"MAGNITUD_", "MAGNITUD2_", "TABLACOMISION", "PROVINCIA_", "USRTAGID", "DEPARTAMENTO_",
                                "FECHABAJA", "PERFIL_"})
        EXPECT_EQ(Columna(t, "N1", columna), "NULL") << columna;
    EXPECT_EQ(Columna(t, "N1", "PAIS_"), "724");
    EXPECT_EQ(Columna(t, "N1", "PAIS"), "España");
    // The province code is stored as NULL but its text as an empty string, so the two columns need
    // different conditions in a query.
    EXPECT_EQ(Columna(t, "N1", "PROVINCIA"), "");
    EXPECT_EQ(Columna(t, "N1", "AVISO_ACCIONES"), "N");
    EXPECT_EQ(Columna(t, "N1", "REPARTIDOR"), "0");
    EXPECT_NE(Columna(t, "N1", "FECHAALTA"), "NULL");
}

// Whether a date exists is decided by its whole days. The value 0.75 is 18:00 on day zero, so its
// whole part is 0 and it is stored as NULL just like 0, while kBaja has whole days and is kept.
TEST_F(VendedorTest, DateOfLeavingIsNullOnlyWithoutWholeDays) {
    struct Case {
        rtl::TDateTime baja;
        bool nula;
    } cases[] = {{0, true}, {0.75, true}, {kBaja, false}};
    int n = 0;
    for (const auto& c : cases) {
        TVendedor v;
        // The rows of earlier cases stay in the table, so each case takes its own code: B0, B1,
        // B2.
        std::string codigo = "B" + std::to_string(n++);
        v.SetVendedor(codigo);
        v.SetFechaBaja(c.baja);
        auto s = t.NewStatement();
        v.Insertar(*s);
        EXPECT_EQ(Columna(t, codigo, "FECHABAJA") == "NULL", c.nula) << c.baja;
    }
}

TEST_F(VendedorTest, ActualizarWithoutProfileIsRefused) {
    TVendedor v;
    Rellenar(v);
    auto s = t.NewStatement();
    v.Insertar(*s);
    // The row already exists with profile ADM; only the object loses its profile. Setting Nuevo
    // back to true undoes what Insertar did, so the check at the end can tell whether the refused
    // update touched the flag.
    v.GetPerfil().SetCodigo("");
    v.SetNombre("Cambiado");
    v.SetNuevo(true);
    try {
        v.Actualizar(*s);
        FAIL() << "no error";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "Debe seleccionar un perfil");
    }
    // The old name proves that the refusal comes before anything is written.
    EXPECT_EQ(Columna(t, "V1", "NOMBRE"), "Laura");
    EXPECT_TRUE(v.GetNuevo());
    EXPECT_FALSE(v.GetCargado());
}

TEST_F(VendedorTest, ActualizarStoresEveryColumnButTheKey) {
    TVendedor v;
    Rellenar(v);
    auto s = t.NewStatement();
    v.Insertar(*s);
    v.SetNombre("Laura M.");
    v.SetPass("nueva");
    // Empties references of both kinds: numeric codes use 0 and text codes an empty string, and
    // both must reach the row as NULL.
    v.GetTablaComision().SetCodigo(0);
    v.GetMagnitud().SetCodigo("");
    v.GetProvincia().SetCodigo(0);
    v.SetUsrTagId("");
    v.SetAvisoAcciones(false);
    v.SetRepartidor(false);
    v.SetFechaBaja(kBaja);
    EXPECT_EQ(v.Actualizar(*s), 1);
    EXPECT_TRUE(v.GetCargado());
    EXPECT_FALSE(v.GetNuevo());
    struct Case {
        const char* columna;
        std::string valor;
    } cases[] = {{"NOMBRE", "Laura M."},  {"PASS", "nueva"},     {"TABLACOMISION", "NULL"}, {"MAGNITUD_", "NULL"},
                 {"PROVINCIA_", "NULL"},   {"USRTAGID", "NULL"},  {"AVISO_ACCIONES", "N"},   {"REPARTIDOR", "0"},
                 {"PERFIL_", "ADM"},       {"MAGNITUD2_", "UD"}};
    // PERFIL_ and MAGNITUD2_ were not changed in the object, and their old values show that the
    // update writes them back intact.
    for (const auto& c : cases) EXPECT_EQ(Columna(t, "V1", c.columna), c.valor) << c.columna;
    EXPECT_NE(Columna(t, "V1", "FECHABAJA"), "NULL");

    // A code without a row makes Actualizar return 0 instead of throwing. The profile is set
    // because without it the call would be refused before reaching that point.
    TVendedor otro;
    otro.SetVendedor("NO");
    otro.GetPerfil().SetCodigo("ADM");
    EXPECT_EQ(otro.Actualizar(*s), 0);
}

TEST_F(VendedorTest, ReadingFlagsAndProvinceText) {
    // Rows written by plain SQL can hold values that the class does not store itself, such as a
    // lower-case 's' or a 2. Country 250 differs from the default 724, so a country that was not
    // read would be noticed.
    t.Exec("INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, LOGIN, PASS, PIN, PROVINCIA, PROVINCIA_, PAIS_, "
           "AVISO_ACCIONES, REPARTIDOR) VALUES ('R1', 'Rosa', 'r', 'p', '1', 'Girona', 17, 250, 's', 2);"
           "INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, LOGIN, PASS, PIN, AVISO_ACCIONES, REPARTIDOR) "
           "VALUES ('R2', 'Raúl', 'r2', 'p', '1', 'S', 1);");
    auto q = t.NewQuery();
    TVendedor v;
    v.SetVendedor("R1");
    ASSERT_EQ(v.Cargar(*q), 1);
    EXPECT_FALSE(v.GetAvisoAcciones());  // only "S" is true
    EXPECT_FALSE(v.GetRepartidor());     // only 1 is true
    EXPECT_EQ(v.GetProvinciaTexto(), "Girona");
    EXPECT_EQ(v.GetProvincia().GetCodigo(), 17);
    EXPECT_EQ(v.GetProvincia().GetPais().GetCodigo(), 250);
    EXPECT_EQ(v.GetPais().GetCodigo(), 250);
    EXPECT_EQ(v.GetMagnitud().GetCodigo(), "");
    // The province text is written back from the province object's name.
    v.GetPerfil().SetCodigo("P");
    auto s = t.NewStatement();
    v.Actualizar(*s);
    // Loading put Girona in the province text but left the province object without a name, so this
    // update replaces the stored Girona with an empty string.
    EXPECT_EQ(Columna(t, "R1", "PROVINCIA"), "");

    TVendedor w;
    w.SetVendedor("R2");
    w.Cargar(*q);
    EXPECT_TRUE(w.GetAvisoAcciones());
    EXPECT_TRUE(w.GetRepartidor());
    // Limpiar brings a loaded object back to the state of a new one: the country returns to 724
    // and not to zero, and both flags are reset.
    w.Limpiar();
    EXPECT_FALSE(w.GetAvisoAcciones());
    EXPECT_FALSE(w.GetRepartidor());
    EXPECT_EQ(w.GetVendedor(), "");
    EXPECT_EQ(w.GetLogin(), "");
    EXPECT_EQ(w.GetPass(), "");
    EXPECT_EQ(w.GetNombre(), "");
    EXPECT_EQ(w.GetPais().GetCodigo(), 724);
    EXPECT_TRUE(w.GetNuevo());
    EXPECT_FALSE(w.GetCargado());
}

// Documents read the salesperson from joined rows that carry the units'
// switches; a row without them keeps the unit's code only.
TEST_F(VendedorTest, UnitSwitchesFromAJoinedRow) {
    t.Exec("INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE, LOGIN, PASS, PIN, MAGNITUD_, MAGNITUD2_, DEPARTAMENTO_) "
           "VALUES ('J1', 'Juan', 'j', 'p', '1', 'KG', 'UD', 'D');");
    // The plain column names belong to the first unit and those ending in 1 to the second. Only a
    // capital S switches on, so 's' in PORCAJAS1 gives false. In the last case PORCAJAS1 is 'S'
    // but SEXAGESIMAL1 is absent, and the second unit keeps both switches off.
    struct Case {
        const char* name;
        std::string extra;
        bool sex1, caj1, sex2, caj2;
    } cases[] = {
        {"all switches", ", 'S' AS SEXAGESIMAL, 'S' AS PORCAJAS, 'S' AS SEXAGESIMAL1, 's' AS PORCAJAS1", true, true,
         true, false},
        {"no switches", "", false, false, false, false},
        {"first unit's sexagesimal only", ", 'S' AS SEXAGESIMAL, 'S' AS PORCAJAS1", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = t.NewQuery();
        q->SQL().Add("SELECT V.*" + c.extra + " FROM VENDEDOR V WHERE V.VENDEDOR_ = 'J1'");
        q->Open();
        q->First();
        // LeerDeDataSet reads the current row, so the query must be open and positioned before the
        // call. Cargar does that work itself.
        TVendedor v;
        v.LeerDeDataSet(*q);
        EXPECT_EQ(v.GetMagnitud().GetCodigo(), "KG");
        EXPECT_EQ(v.GetMagnitud2().GetCodigo(), "UD");
        EXPECT_EQ(v.GetMagnitud().GetSexagesimal(), c.sex1);
        EXPECT_EQ(v.GetMagnitud().GetPorCajas(), c.caj1);
        EXPECT_EQ(v.GetMagnitud2().GetSexagesimal(), c.sex2);
        EXPECT_EQ(v.GetMagnitud2().GetPorCajas(), c.caj2);
        EXPECT_EQ(v.GetDepartamento().GetCodigo(), "D");
        EXPECT_TRUE(v.GetCargado());
    }
}

// The selected row has six salesperson columns and lacks the rest. Unlike the units' switches,
// which may be absent, this makes the read throw, and the object is not marked as loaded.
TEST_F(VendedorTest, ReadingRequiresTheSalespersonColumns) {
    auto q = t.NewQuery();
    q->SQL().Add("SELECT 'X' AS VENDEDOR_, 'N' AS NOMBRE, 0 AS COMISION, 'l' AS LOGIN, 'p' AS PASS, '1' AS PIN "
                 "FROM RDB$DATABASE");
    q->Open();
    q->First();
    TVendedor v;
    EXPECT_THROW(v.LeerDeDataSet(*q), rtl::Exception);
    EXPECT_FALSE(v.GetCargado());
}

// When no row is found, Cargar returns 0 and leaves the object as it was, including values set by
// hand, so callers must look at the result.
TEST_F(VendedorTest, CargarOfAnUnknownCodeChangesNothing) {
    TVendedor v;
    v.SetVendedor("NO");
    v.SetNombre("sigue");
    auto q = t.NewQuery();
    EXPECT_EQ(v.Cargar(*q), 0);
    EXPECT_EQ(v.GetNombre(), "sigue");
    EXPECT_TRUE(v.GetNuevo());
}

TEST_F(VendedorTest, AsignarCopiesEverythingAndSharesTheProfile) {
    TVendedor a, b;
    Rellenar(b);
    b.SetFechaBaja(kBaja);
    // b is still new, so giving a the opposite flag makes a copied Nuevo visible at the end.
    a.SetNuevo(false);
    EXPECT_EQ(&a.Asignar(b), &a);
    EXPECT_EQ(a.GetVendedor(), "V1");
    EXPECT_EQ(a.GetLogin(), "laura");
    EXPECT_EQ(a.GetPass(), "pw-laura");
    EXPECT_EQ(a.GetPin(), "4321");
    EXPECT_EQ(a.GetUsrTagId(), "TAG-1");
    // Both salespeople point to the same profile object, so a change made through one is seen
    // through the other.
    EXPECT_EQ(&a.GetPerfil(), &b.GetPerfil());
    EXPECT_EQ(a.GetNombre(), "Laura");
    EXPECT_NEAR(a.GetFechaAlta(), kAlta, 1e-9);
    EXPECT_NEAR(a.GetFechaBaja(), kBaja, 1e-9);
    EXPECT_EQ(a.GetTablaComision().GetCodigo(), 3);
    ASSERT_EQ(a.GetTablaComision().GetNumLineas(), 2);
    // The lines, by contrast, are separate objects: editing one in the copy leaves the source
    // alone.
    EXPECT_NE(&a.GetTablaComision().GetLinea(0), &b.GetTablaComision().GetLinea(0));
    EXPECT_EQ(a.GetMagnitud().GetCodigo(), "KG");
    EXPECT_EQ(a.GetMagnitud2().GetCodigo(), "UD");
    EXPECT_EQ(a.GetDepartamento().GetCodigo(), "COM");
    EXPECT_EQ(a.GetProvincia().GetNombre(), "Barcelona");
    EXPECT_EQ(a.GetPuesto(), "Ventas");
    EXPECT_DOUBLE_EQ(a.GetTarifaMO2(), 35.75);
    EXPECT_TRUE(a.GetAvisoAcciones());
    EXPECT_EQ(a.GetAvisoAntelacionMin(), 15);
    EXPECT_EQ(a.GetEmailCC(), "jefe@example.com");
    EXPECT_TRUE(a.GetRepartidor());
    EXPECT_EQ(a.GetCtaContable(), "4100001");
    EXPECT_FALSE(a.GetNuevo());  // flags are not copied
}

TEST_F(VendedorTest, EliminarDeletesTheRow) {
    TVendedor v;
    Rellenar(v);
    auto s = t.NewStatement();
    v.Insertar(*s);
    // Insertar leaves Cargado false, so it is raised by hand to show that Eliminar clears it.
    v.SetCargado(true);
    EXPECT_EQ(v.Eliminar(*s), 1);
    EXPECT_EQ(t.Count("VENDEDOR"), 0);
    EXPECT_FALSE(v.GetCargado());
    // Deleting a row that is already gone returns 0 and raises no error.
    EXPECT_EQ(v.Eliminar(*s), 0);
}

TEST_F(VendedorTest, ClaveIsTheSalespersonCode) {
    TVendedor v;
    // The generic key travels as a Variant and is the salesperson's code in both directions.
    v.SetClave(rtl::Variant("V9"));
    EXPECT_EQ(v.GetVendedor(), "V9");
    EXPECT_EQ(v.GetClave().AsString(), "V9");
}

}  // namespace
