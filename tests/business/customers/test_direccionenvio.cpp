/*
 * Checks how a delivery address is read from a row, cleared and copied, and what a new one holds.
 * The tests fill an address with known values, run one operation and compare the result with an
 * Esperado, which starts out describing that filled address and is changed only where a difference
 * is expected. Rellenar and the defaults of Esperado therefore have to change together. The link
 * to the customer is checked apart from the other fields, because clearing and copying must leave
 * it alone.
 */
#include <gtest/gtest.h>

#include "business/customers/Cliente.h"
#include "business/customers/DireccionEnvio.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Builds a single row whose columns are exactly the ones listed, which lets a case leave a column
// out altogether instead of giving it NULL. Callers declare the database before the query, so the
// query is destroyed first.
std::unique_ptr<db::Query> FilaDireccion(TestDatabase& t, const std::string& columnas) {
    auto q = t.NewQuery();
    q->SQL().Add("SELECT " + columnas + " FROM RDB$DATABASE");
    q->Open();
    q->First();
    return q;
}

// An address with a value in every field, to see which fields a read keeps.
void Rellenar(TDireccionEnvio& d) {
    d.Direccion = "dir";
    d.Poblacion = "pob";
    d.TextoProvincia = "prov";
    d.CPostal = "cp";
    d.TextoPais = "pais";
    d.Telefono1 = "t1";
    d.Telefono2 = "t2";
    d.Fax = "fax";
    d.Email = "mail";
    d.Obra = "obra";
    d.Provincia.SetCodigo(28);
    d.Provincia.SetNombre("Madrid");
    d.Pais.SetCodigo(724);
    d.Municipio.SetCodigo(5);
    d.Municipio.SetNombre("Getafe");
}

// Defaults match an address after Rellenar, so an untouched Esperado means that nothing changed.
// The name "España" is not set by Rellenar; it is what a new address starts with.
struct Esperado {
    std::string direccion = "dir", poblacion = "pob", provincia = "prov", cpostal = "cp", pais = "pais";
    std::string telefono1 = "t1", telefono2 = "t2", fax = "fax", email = "mail", obra = "obra";
    int32_t codProvincia = 28;
    std::string nomProvincia = "Madrid";
    int32_t codPais = 724, codPaisProvincia = 724;
    std::string nomPais = "España";
    int32_t codMunicipio = 5;
    std::string nomMunicipio = "Getafe";
};

// Uses EXPECT checks, so one wrong field does not hide the others. Cliente is not compared here;
// tests that care about it check the pointer themselves.
void Comprobar(TDireccionEnvio& d, const Esperado& e) {
    EXPECT_EQ(d.Direccion, e.direccion);
    EXPECT_EQ(d.Poblacion, e.poblacion);
    EXPECT_EQ(d.TextoProvincia, e.provincia);
    EXPECT_EQ(d.CPostal, e.cpostal);
    EXPECT_EQ(d.TextoPais, e.pais);
    EXPECT_EQ(d.Telefono1, e.telefono1);
    EXPECT_EQ(d.Telefono2, e.telefono2);
    EXPECT_EQ(d.Fax, e.fax);
    EXPECT_EQ(d.Email, e.email);
    EXPECT_EQ(d.Obra, e.obra);
    EXPECT_EQ(d.Provincia.GetCodigo(), e.codProvincia);
    EXPECT_EQ(d.Provincia.GetNombre(), e.nomProvincia);
    EXPECT_EQ(d.Provincia.GetPais().GetCodigo(), e.codPaisProvincia);
    EXPECT_EQ(d.Pais.GetCodigo(), e.codPais);
    EXPECT_EQ(d.Pais.GetNombre(), e.nomPais);
    EXPECT_EQ(d.Municipio.GetCodigo(), e.codMunicipio);
    EXPECT_EQ(d.Municipio.GetNombre(), e.nomMunicipio);
}

TEST(DireccionEnvioTest, NewAddressIsEmptyInSpain) {
    TDireccionEnvio d;
    EXPECT_EQ(d.Direccion, "");
    EXPECT_EQ(d.Provincia.GetCodigo(), 0);
    EXPECT_EQ(d.Pais.GetCodigo(), 724);
    EXPECT_EQ(d.Pais.GetNombre(), "España");
    EXPECT_EQ(d.Municipio.GetCodigo(), 0);
    EXPECT_EQ(d.Cliente, nullptr);
}

// Each read takes only the columns the row carries.
TEST(DireccionEnvioTest, LeerDeDataSetTakesTheColumnsTheRowHas) {
    TestDatabase t;
    // Each expected value is built by a lambda called on the spot, which changes a default
    // Esperado and returns it. Only the fields named there should differ after the read; the empty
    // braces of the first case expect no change at all.
    struct Case {
        const char* name;
        std::string columnas;
        Esperado esperado;
    } cases[] = {
        {"none of the columns", "1 AS OTRA", {}},
        {"province text without its code", "'Toledo' AS ENVIO_PROVINCIA",
         [] { Esperado e; e.provincia = "Toledo"; e.nomProvincia = "Toledo"; return e; }()},
        {"country code alone", "250 AS PAIS_",
         [] { Esperado e; e.codPais = 250; e.codPaisProvincia = 250; return e; }()},
        {"country code and name", "250 AS PAIS_, 'Francia' AS ENVIO_PAIS",
         [] {
             Esperado e;
             // One code column moves both countries, the address's and the province's. The name
             // follows ENVIO_PAIS, not the code: in the case with the code alone, 250 ends up
             // beside "España".
             e.codPais = 250;
             e.codPaisProvincia = 250;
             e.pais = "Francia";
             e.nomPais = "Francia";
             return e;
         }()},
        {"street, phones and site", "'Gran Vía 1' AS ENVIO_DIRECCION, '911' AS ENVIO_TELEFONO1, 'Nave 3' AS ENVIO_OBRA",
         [] {
             Esperado e;
             e.direccion = "Gran Vía 1";
             e.telefono1 = "911";
             e.obra = "Nave 3";
             return e;
         }()},
        {"nulls", "CAST(NULL AS VARCHAR(10)) AS ENVIO_CPOSTAL, CAST(NULL AS INTEGER) AS PROVINCIA_, "
                  "CAST(NULL AS INTEGER) AS MUNICIPIO_, CAST(NULL AS VARCHAR(10)) AS MUNICIPIO",
         [] {
             Esperado e;
             e.cpostal = "";
             // The province code drops to 0 but its name stays "Madrid", since the name is read
             // from ENVIO_PROVINCIA, which this row lacks. The town loses both, because both of
             // its columns are present and NULL.
             e.codProvincia = 0;
             e.codMunicipio = 0;
             e.nomMunicipio = "";
             return e;
         }()},
        {"every column",
         "'C' AS ENVIO_DIRECCION, 'P' AS ENVIO_POBLACION, 'Girona' AS ENVIO_PROVINCIA, '17001' AS ENVIO_CPOSTAL, "
         "'Portugal' AS ENVIO_PAIS, 'a' AS ENVIO_TELEFONO1, 'b' AS ENVIO_TELEFONO2, 'f' AS ENVIO_FAX, "
         "'e' AS ENVIO_EMAIL, 'o' AS ENVIO_OBRA, 17 AS PROVINCIA_, 620 AS PAIS_, 79 AS MUNICIPIO_, "
         "'Girona' AS MUNICIPIO",
         [] {
             Esperado e;
             // Replaces every default with a value different from Rellenar's, so a column that was
             // not read would show up as a mismatch.
             e.direccion = "C";
             e.poblacion = "P";
             e.provincia = e.nomProvincia = "Girona";
             e.cpostal = "17001";
             e.pais = e.nomPais = "Portugal";
             e.telefono1 = "a";
             e.telefono2 = "b";
             e.fax = "f";
             e.email = "e";
             e.obra = "o";
             e.codProvincia = 17;
             e.codPais = e.codPaisProvincia = 620;
             e.codMunicipio = 79;
             e.nomMunicipio = "Girona";
             return e;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new address for each case, so nothing read in one case carries over to the next.
        TDireccionEnvio d;
        Rellenar(d);
        auto q = FilaDireccion(t, c.columnas);
        d.LeerDeDataSet(*q);
        Comprobar(d, c.esperado);
    }
}

TEST(DireccionEnvioTest, ReadsACustomersAddressRow) {
    TestDatabase t;
    t.Exec("INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION, ENVIO_POBLACION, ENVIO_PROVINCIA, "
           "ENVIO_CPOSTAL, ENVIO_PAIS, PROVINCIA_, PAIS_, MUNICIPIO_, MUNICIPIO) "
           "VALUES (1, 1, 'Rambla 2', 'Reus', 'Tarragona', '43201', 'España', 43, 724, 1234, 'Reus');");
    auto q = t.NewQuery();
    q->SQL().Add("SELECT * FROM DIRECCIONENVIO");
    q->Open();
    q->First();
    TDireccionEnvio d;
    // Filling the address first gives the NULL columns something to overwrite: Telefono1 has to go
    // from "t1" to empty, which a new address could not show.
    Rellenar(d);
    d.LeerDeDataSet(*q);
    EXPECT_EQ(d.Direccion, "Rambla 2");
    EXPECT_EQ(d.Poblacion, "Reus");
    EXPECT_EQ(d.Provincia.GetCodigo(), 43);
    EXPECT_EQ(d.Provincia.GetNombre(), "Tarragona");
    EXPECT_EQ(d.Municipio.GetCodigo(), 1234);
    EXPECT_EQ(d.Telefono1, "");  // NULL reads as empty
    EXPECT_EQ(d.Obra, "");
    EXPECT_EQ(q->RecNo(), 1);    // the cursor stays
}

TEST(DireccionEnvioTest, AnUnconvertibleColumnRaisesAndKeepsWhatWasRead) {
    TestDatabase t;
    TDireccionEnvio d;
    Rellenar(d);
    // 'X' cannot become a country code. The street is stored before that conversion fails and the
    // phone is not reached, so '+34' never replaces "t1".
    auto q = FilaDireccion(t, "'Nueva' AS ENVIO_DIRECCION, 'X' AS PAIS_, '+34' AS ENVIO_TELEFONO1");
    EXPECT_THROW(d.LeerDeDataSet(*q), rtl::ConvertError);
    // Nothing is rolled back: after the exception the address mixes new and old values. Code that
    // catches the error should not take the address for either the old one or the row's.
    EXPECT_EQ(d.Direccion, "Nueva");
    EXPECT_EQ(d.Telefono1, "t1");
    EXPECT_EQ(d.Pais.GetCodigo(), 724);
}

TEST(DireccionEnvioTest, LimpiarKeepsTheCustomer) {
    TCliente cliente;
    TDireccionEnvio d;
    Rellenar(d);
    // Moves the country away from its starting value, so the checks below can tell that Limpiar
    // puts back 724 and "España" instead of leaving them or emptying them.
    d.Pais.SetCodigo(250);
    d.Pais.SetNombre("Francia");
    d.Cliente = &cliente;
    d.Limpiar();
    EXPECT_EQ(d.Direccion, "");
    EXPECT_EQ(d.Obra, "");
    EXPECT_EQ(d.TextoPais, "");
    EXPECT_EQ(d.Provincia.GetCodigo(), 0);
    EXPECT_EQ(d.Provincia.GetNombre(), "");
    EXPECT_EQ(d.Pais.GetCodigo(), 724);
    EXPECT_EQ(d.Pais.GetNombre(), "España");
    EXPECT_EQ(d.Municipio.GetCodigo(), 0);
    EXPECT_EQ(d.Municipio.GetNombre(), "");
    // Clearing resets the address data but not whose address it is.
    EXPECT_EQ(d.Cliente, &cliente);
}

TEST(DireccionEnvioTest, AsignarKeepsEachAddressCustomer) {
    TCliente ca, cb;
    TDireccionEnvio a, b;
    // Two different customers, so a copied pointer would be noticed: a must still point to ca
    // after taking b's data.
    a.Cliente = &ca;
    b.Cliente = &cb;
    Rellenar(b);
    // The setters run after Rellenar and replace its values, so the comparison covers them as well
    // as the copy. Fields without a setter call here, such as Fax, are expected to arrive in a
    // with Rellenar's values.
    b.SetDireccion("Otra 5");
    b.SetPoblacion("Alcalá");
    b.SetCPostal("28801");
    b.SetTelefono1("1");
    b.SetTelefono2("2");
    EXPECT_EQ(&a.Asignar(b), &a);
    EXPECT_EQ(a.Cliente, &ca);
    Comprobar(a, [] {
        Esperado e;
        e.direccion = "Otra 5";
        e.poblacion = "Alcalá";
        e.cpostal = "28801";
        e.telefono1 = "1";
        e.telefono2 = "2";
        return e;
    }());
}

}  // namespace
