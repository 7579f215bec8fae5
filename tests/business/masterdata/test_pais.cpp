/*
 * Checks how countries and provinces are loaded, copied and cleared against the test database. A
 * country is read from joined rows, one per province, and builds its province list until the
 * country code changes. A province is looked up by its own code together with that of the country
 * it holds. Spain is the starting value of both types, and also what a country falls back to when
 * its code is not found.
 */
#include <gtest/gtest.h>

#include "business/masterdata/Pais.h"
#include "business/masterdata/Provincia.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// What one entry of a country's province list should hold. A NULL community is expected as code 0
// with an empty name, and a NULL NUT_III as an empty text.
struct ProvinciaEsperada {
    int32_t codigo;
    std::string nombre;
    int32_t autonomia;
    std::string nombreAutonomia;
    std::string nut;
};

// The default country, shared by the checks on new objects, failed loads and cleared provinces.
void ExpectEspana(const TPais& p) {
    EXPECT_EQ(p.GetCodigo(), 724);
    EXPECT_EQ(p.GetNombre(), "España");
    EXPECT_EQ(p.GetISO3166_2(), "ES");
    EXPECT_EQ(p.GetISO3166_3(), "ESP");
}

TEST(PaisTest, NewObjectsAreTheDefaultCountry) {
    TPais p;
    ExpectEspana(p);
    EXPECT_EQ(p.GetNumProvincias(), 0);
    TProvincia pr;
    EXPECT_EQ(pr.GetCodigo(), 0);
    EXPECT_EQ(pr.GetNombre(), "");
    EXPECT_EQ(pr.GetCodigoAutonomia(), 0);
    ExpectEspana(pr.GetPais());
    // Look-up records without a key or a display text of their own.
    EXPECT_TRUE(p.GetClave().IsNull());
    EXPECT_TRUE(pr.GetClave().IsNull());
    EXPECT_EQ(p.TextoDescripcion(), "");
    EXPECT_EQ(pr.TextoDescripcion(), "");
    EXPECT_EQ(p.TextoSecundario(), "");
    EXPECT_EQ(pr.TextoSecundario(), "");
}

TEST(PaisTest, CargarListsProvincesInCodeOrder) {
    TestDatabase t;
    // Province 5 is inserted before province 2, so finding them as 2, 5 proves that the load sorts
    // them. Country 100 has no provinces at all. In PAIS the three-letter code comes before the
    // two-letter one.
    t.Exec("INSERT INTO PAIS VALUES (100, 'SIN', 'SN', 'Sinprovincia');"
           "INSERT INTO PROVINCIA VALUES (5, 'Quinta', NULL, NULL, 250);"
           "INSERT INTO PROVINCIA VALUES (2, 'Segunda', NULL, 'FR2', 250);");
    struct Case {
        int32_t codigo;
        // The value Cargar returns counts joined rows, not provinces: Spain gives 3 for three
        // provinces, while country 100 gives 1 with an empty list, because the country's own row
        // still comes back.
        int filas;
        std::string nombre, iso2, iso3;
        std::vector<ProvinciaEsperada> provincias;
    } cases[] = {
        {724, 3, "España", "ES", "ESP",
         {{8, "Barcelona", 9, "Cataluña", "ES511"},
          {28, "Madrid", 13, "Comunidad de Madrid", "ES300"},
          {43, "Tarragona", 9, "Cataluña", "ES514"}}},
        {250, 2, "Francia", "FR", "FRA", {{2, "Segunda", 0, "", "FR2"}, {5, "Quinta", 0, "", ""}}},
        {100, 1, "Sinprovincia", "SN", "SIN", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codigo);
        TPais p;
        p.SetCodigo(c.codigo);
        db::Query q(t.Db(), t.Tr());
        EXPECT_EQ(p.Cargar(q), c.filas);
        // Cargar closes the query it was given, so the caller can use it again.
        EXPECT_FALSE(q.Active());
        EXPECT_EQ(p.GetCodigo(), c.codigo);
        EXPECT_EQ(p.GetNombre(), c.nombre);
        EXPECT_EQ(p.GetISO3166_2(), c.iso2);
        EXPECT_EQ(p.GetISO3166_3(), c.iso3);
        ASSERT_EQ(p.GetNumProvincias(), static_cast<int>(c.provincias.size()));
        for (size_t i = 0; i < c.provincias.size(); ++i) {
            const TProvincia& pr = p.GetProvincia(static_cast<int>(i));
            EXPECT_EQ(pr.GetCodigo(), c.provincias[i].codigo);
            EXPECT_EQ(pr.GetNombre(), c.provincias[i].nombre);
            EXPECT_EQ(pr.GetCodigoAutonomia(), c.provincias[i].autonomia);
            EXPECT_EQ(pr.GetAutonomia(), c.provincias[i].nombreAutonomia);
            EXPECT_EQ(pr.GetNutIII(), c.provincias[i].nut);
            // Each province in the list is given the code and name of the country being loaded.
            EXPECT_EQ(pr.GetPais().GetCodigo(), c.codigo);
            EXPECT_EQ(pr.GetPais().GetNombre(), c.nombre);
        }
        // A look-up record: loading sets none of the protocol flags.
        EXPECT_TRUE(p.GetNuevo());
        EXPECT_FALSE(p.GetCargado());
    }
    // A new country has an empty list, so even index 0 is out of range and must throw.
    EXPECT_THROW(TPais().GetProvincia(0), std::out_of_range);
}

TEST(PaisTest, CargarOfAMissingCodeGivesTheDefaultAndKeepsTheProvinces) {
    TestDatabase t;
    db::Query q(t.Db(), t.Tr());
    TPais p;
    p.SetCodigo(724);
    ASSERT_EQ(p.Cargar(q), 3);
    p.SetCodigo(250);
    // Moves the object away from Spain, so that the Spanish values found after the failed load
    // must have been put there by it.
    p.SetNombre("Francia");
    p.SetCodigo(999);
    EXPECT_EQ(p.Cargar(q), 0);
    ExpectEspana(p);
    // The failed load replaces the country's own fields but not the list, which still holds the
    // three provinces of the first load.
    EXPECT_EQ(p.GetNumProvincias(), 3);

    TPais otro;
    otro.SetCodigo(620);
    // Portugal has no provinces here, so its single row is the country itself. The failed load
    // that follows must again end at Spain.
    ASSERT_EQ(otro.Cargar(q), 1);
    otro.SetCodigo(999);
    EXPECT_EQ(otro.Cargar(q), 0);
    ExpectEspana(otro);
}

TEST(PaisTest, LeerDeDataSetStopsAtTheNextCountry) {
    TestDatabase t;
    db::Query q(t.Db(), t.Tr());
    q.SQL().Add("SELECT P.PAIS_, P.PAIS, P.ISO3166_2, P.ISO3166_3, R.PROVINCIA_, R.PROVINCIA, R.AUTONOMIA_,");
    q.SQL().Add("R.NUT_III, A.AUTONOMIA FROM PAIS P LEFT JOIN PROVINCIA R ON R.PAIS_ = P.PAIS_");
    q.SQL().Add("LEFT JOIN AUTONOMIA A ON A.AUTONOMIA_ = R.AUTONOMIA_ WHERE P.PAIS_ IN (620, 724)");
    // Rows of one country must be adjacent, since a change of code ends the reading. Descending
    // order puts the three rows of 724 first and the one of 620 last.
    q.SQL().Add("ORDER BY P.PAIS_ DESC, R.PROVINCIA_");
    q.Open();
    TPais p;
    // Reading moves the cursor: it takes the three Spanish rows and stops on the first row of
    // another country, ready for the next call.
    p.LeerDeDataSet(q);
    EXPECT_EQ(p.GetCodigo(), 724);
    EXPECT_EQ(p.GetNumProvincias(), 3);
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("PAIS_").AsInteger(), 620);  // the next country's row
    p.LeerDeDataSet(q);
    EXPECT_EQ(p.GetCodigo(), 620);
    EXPECT_EQ(p.GetNombre(), "Portugal");
    // Portugal's row has a NULL province, which adds no entry, and the three Spanish ones are gone
    // although the object is the same.
    EXPECT_EQ(p.GetNumProvincias(), 0);  // cleared before reading
    EXPECT_TRUE(q.Eof());
}

TEST(PaisTest, AsignarCopiesTheCountryOnly) {
    TestDatabase t;
    db::Query q(t.Db(), t.Tr());
    TPais origen;
    origen.SetCodigo(250);
    ASSERT_EQ(origen.Cargar(q), 1);
    TPais destino;
    // No code is set because a new country already has 724.
    ASSERT_EQ(destino.Cargar(q), 3);  // Spain with its provinces
    destino.Asignar(origen);
    EXPECT_EQ(destino.GetCodigo(), 250);
    EXPECT_EQ(destino.GetNombre(), "Francia");
    EXPECT_EQ(destino.GetISO3166_2(), "FR");
    EXPECT_EQ(destino.GetISO3166_3(), "FRA");
    // The list is not part of the copy, so the target is now France but still holds the three
    // Spanish provinces.
    EXPECT_EQ(destino.GetNumProvincias(), 3);
}

TEST(ProvinciaTest, Cargar) {
    TestDatabase t;
    // Ceuta has its own country code, 724, but no community.
    t.Exec("INSERT INTO PROVINCIA VALUES (51, 'Ceuta', NULL, 'ES630', 724);");
    // Two codes go in and the full result comes out. Ceuta is found through its PAIS_ of 724, yet
    // its country reads as 0 with no name, because that part comes through the community it lacks.
    // Code 28 under country 250 finds nothing: the province is emptied and the country stays as
    // the caller set it.
    struct Case {
        const char* name;
        int32_t codigo, pais;
        int filas;
        int32_t codigoLeido;
        std::string nombre, autonomia, nut;
        int32_t codigoAutonomia, paisLeido;
        std::string nombrePais;
    } cases[] = {
        {"province with community", 28, 724, 1, 28, "Madrid", "Comunidad de Madrid", "ES300", 13, 724, "España"},
        {"country comes from the community", 51, 724, 1, 51, "Ceuta", "", "ES630", 0, 0, ""},
        {"code of another country", 28, 250, 0, 0, "", "", "", 0, 250, "Francia"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TProvincia pr;
        // Leftovers that must disappear both when a row is found and when none is.
        pr.SetNombre("antes");
        pr.SetAutonomia("antes");
        pr.SetCodigoAutonomia(77);
        pr.SetCodigo(c.codigo);
        // Must be set before Cargar, as the country takes part in the search: 28 gives Madrid with
        // 724 and nothing with 250.
        pr.GetPais().SetCodigo(c.pais);
        pr.GetPais().SetNombre(c.pais == 250 ? "Francia" : "España");
        db::Query q(t.Db(), t.Tr());
        EXPECT_EQ(pr.Cargar(q), c.filas);
        EXPECT_FALSE(q.Active());
        EXPECT_EQ(pr.GetCodigo(), c.codigoLeido);
        EXPECT_EQ(pr.GetNombre(), c.nombre);
        EXPECT_EQ(pr.GetAutonomia(), c.autonomia);
        EXPECT_EQ(pr.GetNutIII(), c.nut);
        EXPECT_EQ(pr.GetCodigoAutonomia(), c.codigoAutonomia);
        EXPECT_EQ(pr.GetPais().GetCodigo(), c.paisLeido);
        EXPECT_EQ(pr.GetPais().GetNombre(), c.nombrePais);
        EXPECT_EQ(pr.GetPais().GetISO3166_2(), "ES");  // ISO codes are not read
    }
}

TEST(ProvinciaTest, LeerDeDataSetNeedsEveryColumn) {
    TestDatabase t;
    db::Query q(t.Db(), t.Tr());
    // The CAST supplies a community name, so that PAIS is the column the reader misses.
    q.SQL().Add("SELECT PROVINCIA_, PROVINCIA, AUTONOMIA_, NUT_III, PAIS_, CAST(NULL AS VARCHAR(10)) AS AUTONOMIA");
    q.SQL().Add("FROM PROVINCIA WHERE PROVINCIA_ = 8");
    q.Open();
    TProvincia pr;
    EXPECT_THROW(pr.LeerDeDataSet(q), std::exception);  // no PAIS column
}

TEST(ProvinciaTest, AsignarAndLimpiar) {
    TProvincia origen;
    origen.SetCodigo(8);
    origen.SetNombre("Barcelona");
    origen.SetCodigoAutonomia(9);
    origen.SetAutonomia("Cataluña");
    origen.GetPais().SetCodigo(250);
    TProvincia destino;
    // Source and target have different countries, 250 and 620, so the check after the copy can
    // tell which one stayed.
    destino.GetPais().SetCodigo(620);
    destino.GetMunicipios().push_back(std::make_unique<TMunicipio>());
    destino.Asignar(origen);
    EXPECT_EQ(destino.GetCodigo(), 8);
    EXPECT_EQ(destino.GetNombre(), "Barcelona");
    EXPECT_EQ(destino.GetCodigoAutonomia(), 9);
    EXPECT_EQ(destino.GetAutonomia(), "Cataluña");
    EXPECT_EQ(destino.GetPais().GetCodigo(), 620);

    destino.Limpiar();
    EXPECT_EQ(destino.GetCodigo(), 0);
    EXPECT_EQ(destino.GetNombre(), "");
    EXPECT_EQ(destino.GetCodigoAutonomia(), 0);
    EXPECT_EQ(destino.GetAutonomia(), "");
    // Clearing does not keep 620 but returns the country to Spain.
    ExpectEspana(destino.GetPais());
    EXPECT_EQ(destino.GetMunicipios().size(), 1u);  // municipalities are not touched
}

}  // namespace
