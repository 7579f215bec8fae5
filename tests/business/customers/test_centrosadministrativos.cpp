/*
 * Checks TCentrosAdministrativos against a test database: inserting, loading, updating and
 * deleting a centre row, together with the list of proposing bodies stored under the same codes.
 * The three codes set by Codigos tie the object to its rows in FACE_CENTROS_ADMINISTRATIVOS and
 * FACE_ORG_PROPONENTE. Tests prepare rows with kCentro or build bodies with Organo, hand the
 * object a statement or query, and read the outcome back as text through Columna. Copying,
 * clearing and moving through a data set are covered as well.
 */
#include <gtest/gtest.h>

#include "business/customers/CentrosAdministrativos.h"
#include "business/customers/Cliente.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Casting to text lets numbers and strings be compared alike, and a NULL comes back as '<NULL>',
// so it can be told from an empty string or a 0. The arguments are pasted into the SQL as they
// are, so donde must bring its own quotes, as in OC_CODIGO = 'OC1'.
std::string Columna(TestDatabase& t, const std::string& tabla, const std::string& columna, const std::string& donde) {
    return t.Scalar("SELECT COALESCE(CAST(" + columna + " AS VARCHAR(40)), '<NULL>') FROM " + tabla + " WHERE " + donde);
}

// A province or country of 0 stands for no code; the insert test expects such a body to be stored
// with NULL in both columns.
std::unique_ptr<TOrganoProponente> Organo(const std::string& codigo, int provincia, int pais) {
    auto o = std::make_unique<TOrganoProponente>();
    o->SetCodigo(codigo);
    o->SetNombre("Órgano " + codigo);
    o->GetProvincia().SetCodigo(provincia);
    o->GetPais().SetCodigo(pais);
    return o;
}

void Codigos(TCentrosAdministrativos& c) {
    c.SetCodigoOC("OC1");
    c.SetCodigoOG("OG1");
    c.SetCodigoUT("UT1");
}

// The two bodies differ in their UT code: OP1 belongs to the centre OC1/OG1/UT1, while OPX under
// UT2 shows whether a load or delete filters by the third code too. OG has country 0, which
// matches no country row. Province and country names are not inserted because the test database
// already holds them.
const char* const kCentro = R"(
INSERT INTO FACE_CENTROS_ADMINISTRATIVOS (OC_CODIGO, OC_NOMBRE, OC_PROVINCIA, OC_PAIS, OG_CODIGO, OG_NOMBRE,
  OG_PROVINCIA, OG_PAIS, UT_CODIGO, UT_POBLACION, UT_PROVINCIA, UT_PAIS)
  VALUES ('OC1', 'Intervención', 28, 724, 'OG1', 'Consejería', 0, 0, 'UT1', 'Toledo', 8, 724);
INSERT INTO FACE_ORG_PROPONENTE VALUES ('OC1', 'OG1', 'UT1', 'OP1', 'Proponente', 'Calle', 'Madrid', '28001', 28, 724);
INSERT INTO FACE_ORG_PROPONENTE VALUES ('OC1', 'OG1', 'UT2', 'OPX', 'De otro centro', '', '', '', NULL, NULL);
)";

TEST(CentrosAdministrativosTest, NewCentresAreInsertedWithDefaultCodes) {
    TestDatabase t;
    TCentrosAdministrativos c;
    EXPECT_EQ(c.GetCaption(), "Banco");
    EXPECT_EQ(c.GetTabla(), "FACE_CENTROS_ADMINISTRATIVOS");
    EXPECT_TRUE(c.GetNuevo());
    Codigos(c);
    c.GetOrganosProponentes().push_back(Organo("OP1", 0, 0));
    auto s = t.NewStatement();
    EXPECT_EQ(c.Insertar(*s), 1);
    EXPECT_FALSE(c.GetNuevo());
    for (const char* p : {"OC", "OG", "UT"}) {
        SCOPED_TRACE(p);
        // Centres and bodies treat an unset code differently: a centre's province goes in as 0 and
        // its country as the default 724, while the body checked below gets NULL for both.
        EXPECT_EQ(Columna(t, "FACE_CENTROS_ADMINISTRATIVOS", std::string(p) + "_PROVINCIA", "OC_CODIGO = 'OC1'"), "0");
        EXPECT_EQ(Columna(t, "FACE_CENTROS_ADMINISTRATIVOS", std::string(p) + "_PAIS", "OC_CODIGO = 'OC1'"), "724");
    }
    EXPECT_EQ(Columna(t, "FACE_ORG_PROPONENTE", "OP_PROVINCIA", "OP_CODIGO = 'OP1'"), "<NULL>");
    EXPECT_EQ(Columna(t, "FACE_ORG_PROPONENTE", "OP_PAIS", "OP_CODIGO = 'OP1'"), "<NULL>");
    // The body was given no centre codes of its own, so UT1 comes from the centre that inserts it.
    EXPECT_EQ(Columna(t, "FACE_ORG_PROPONENTE", "UT_CODIGO", "OP_CODIGO = 'OP1'"), "UT1");
}

TEST(CentrosAdministrativosTest, CargarReadsTheCentreItsPlacesAndBodies) {
    TestDatabase t;
    t.Exec(kCentro);
    TCentrosAdministrativos c;
    Codigos(c);
    auto q = t.NewQuery();
    ASSERT_EQ(c.Cargar(*q), 1);
    EXPECT_FALSE(q->Active());
    EXPECT_TRUE(c.GetCargado());
    EXPECT_EQ(c.GetOC().Nombre, "Intervención");
    EXPECT_EQ(c.GetOC().Provincia.GetNombre(), "Madrid");
    EXPECT_EQ(c.GetOC().Pais.GetNombre(), "España");
    EXPECT_EQ(c.GetUT().Poblacion, "Toledo");
    // A country code without a row gives the country's default.
    EXPECT_EQ(c.GetOG().Pais.GetCodigo(), 724);
    EXPECT_EQ(c.GetOG().Provincia.GetCodigo(), 0);
    ASSERT_EQ(c.GetOrganosProponentes().size(), 1u);
    auto& o = *c.GetOrganosProponentes()[0];
    EXPECT_EQ(o.GetCodigo(), "OP1");
    EXPECT_EQ(o.GetCodPostal(), "28001");
    EXPECT_EQ(o.GetProvincia().GetNombre(), "Madrid");
    EXPECT_EQ(o.GetPais().GetNombre(), "España");

    TCentrosAdministrativos vacio;
    // The object has empty codes, so no row matches. The earlier Cargar left the query closed, and
    // the same query serves again here.
    EXPECT_EQ(vacio.Cargar(*q), 0);  // a customer without centres
    EXPECT_TRUE(vacio.GetOrganosProponentes().empty());
}

TEST(CentrosAdministrativosTest, UpdateWithAnEmptyListDeletesTheBodies) {
    TestDatabase t;
    t.Exec(kCentro);
    TCentrosAdministrativos c;
    Codigos(c);
    auto q = t.NewQuery();
    ASSERT_EQ(c.Cargar(*q), 1);
    // The update replaces the stored bodies by what the list holds, so an emptied list deletes
    // them, though only those under this centre's codes.
    c.LimpiarOrganosProponentes();
    c.GetOC().Nombre = "Nueva intervención";
    auto s = t.NewStatement();
    EXPECT_EQ(c.Actualizar(*s), 1);
    EXPECT_TRUE(c.GetCargado());
    EXPECT_EQ(Columna(t, "FACE_CENTROS_ADMINISTRATIVOS", "OC_NOMBRE", "UT_CODIGO = 'UT1'"), "Nueva intervención");
    // The OG country that loaded as the default is written as such.
    EXPECT_EQ(Columna(t, "FACE_CENTROS_ADMINISTRATIVOS", "OG_PAIS", "UT_CODIGO = 'UT1'"), "724");
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM FACE_ORG_PROPONENTE WHERE UT_CODIGO = 'UT1'"), "0");
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM FACE_ORG_PROPONENTE WHERE UT_CODIGO = 'UT2'"), "1");
}

TEST(CentrosAdministrativosTest, UpdateWithoutRowStillRewritesTheBodies) {
    TestDatabase t;
    TCentrosAdministrativos c;
    Codigos(c);
    c.GetOrganosProponentes().push_back(Organo("OP7", 28, 724));
    auto s = t.NewStatement();
    // The result counts centre rows and there is none here, yet body OP7 is still written. A
    // result of 0 therefore does not mean that nothing changed.
    EXPECT_EQ(c.Actualizar(*s), 0);
    EXPECT_EQ(Columna(t, "FACE_ORG_PROPONENTE", "OP_PROVINCIA", "OP_CODIGO = 'OP7'"), "28");
}

TEST(CentrosAdministrativosTest, DeleteLeavesTheBodies) {
    TestDatabase t;
    t.Exec(kCentro);
    TCentrosAdministrativos c;
    Codigos(c);
    auto s = t.NewStatement();
    EXPECT_EQ(c.Eliminar(*s), 1);
    EXPECT_EQ(t.Count("FACE_CENTROS_ADMINISTRATIVOS"), 0);
    // Deleting the centre does not cascade: OP1 stays although it carries the deleted centre's
    // codes.
    EXPECT_EQ(t.Count("FACE_ORG_PROPONENTE"), 2);
    EXPECT_FALSE(c.GetNuevo());
    EXPECT_FALSE(c.GetCargado());
}

TEST(CentrosAdministrativosTest, AsignarCopiesUnitsAndBodies) {
    TCentrosAdministrativos b;
    Codigos(b);
    b.GetUT().Provincia.SetCodigo(8);
    b.GetOrganosProponentes().push_back(Organo("OP1", 28, 724));
    TCentrosAdministrativos a;
    a.GetOrganosProponentes().push_back(Organo("VIEJO", 0, 0));
    a.Asignar(b);
    EXPECT_EQ(a.GetCodigoUT(), "UT1");
    EXPECT_EQ(a.GetUT().Provincia.GetCodigo(), 8);
    ASSERT_EQ(a.GetOrganosProponentes().size(), 1u);
    EXPECT_EQ(a.GetOrganosProponentes()[0]->GetCodigo(), "OP1");
    // Equal codes at different addresses show a deep copy: each object owns its bodies. The
    // earlier VIEJO is replaced, not kept beside the copy.
    EXPECT_NE(a.GetOrganosProponentes()[0].get(), b.GetOrganosProponentes()[0].get());
    a.Limpiar();
    EXPECT_EQ(a.GetCodigoOC(), "");
    EXPECT_EQ(a.GetOC().Pais.GetCodigo(), 724);
    EXPECT_TRUE(a.GetOrganosProponentes().empty());
}

TEST(CentrosAdministrativosTest, BrowsingByTheThreeCodes) {
    TestDatabase t;
    t.Exec("INSERT INTO FACE_CENTROS_ADMINISTRATIVOS (OC_CODIGO, OG_CODIGO, UT_CODIGO, OC_NOMBRE) VALUES ('A', 'A', 'A', 'Primero');"
           "INSERT INTO FACE_CENTROS_ADMINISTRATIVOS (OC_CODIGO, OG_CODIGO, UT_CODIGO) VALUES ('A', 'A', 'B');"
           "INSERT INTO FACE_CENTROS_ADMINISTRATIVOS (OC_CODIGO, OG_CODIGO, UT_CODIGO) VALUES ('B', 'A', 'A');");
    auto ds = t.NewQuery();
    ds->SQL().Add("SELECT * FROM FACE_CENTROS_ADMINISTRATIVOS ORDER BY OC_CODIGO, OG_CODIGO, UT_CODIGO");
    ds->Open();
    TCentrosAdministrativos c;
    // The object works on the caller's open query, so ds has to outlive its use by c. In key order
    // the rows are A/A/A, A/A/B and B/A/A, the path that the calls below walk.
    c.SetDataSet(ds.get());
    EXPECT_TRUE(c.BuscarPrimero());
    EXPECT_EQ(c.GetOC().Nombre, "Primero");
    EXPECT_TRUE(c.Siguiente());
    EXPECT_EQ(c.GetCodigoUT(), "B");
    EXPECT_TRUE(c.Ultimo());
    EXPECT_EQ(c.GetCodigoOC(), "B");
    EXPECT_TRUE(c.Siguiente());  // on the last row the codes stay
    EXPECT_EQ(c.GetCodigoOC(), "B");
    EXPECT_TRUE(c.Anterior());
    EXPECT_EQ(c.GetCodigoOC(), "A");
    EXPECT_EQ(c.GetCodigoUT(), "B");
    EXPECT_TRUE(c.Primero());
    EXPECT_TRUE(c.Anterior());  // on the first row the codes stay
    EXPECT_EQ(c.GetCodigoUT(), "A");
}

}  // namespace
