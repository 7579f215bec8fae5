/*
 * Checks how a customer's subaccount starts out, is read from a row, is loaded by its key and is
 * copied. LeerDeDataSet takes the columns a row has and leaves the other values alone, so its
 * tests fill the object first and then look for what changed. Cargar needs the customer code and
 * the number set beforehand, and loads the customer too once the subaccount is found. Asignar
 * copies the subaccount's data but leaves the target with its own customer.
 */
#include <gtest/gtest.h>

#include "business/customers/Cliente.h"
#include "business/masterdata/Ruta.h"
#include "business/customers/Subcuenta.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Turns a list of literals into an open one-row result, since RDB$DATABASE has exactly one row;
// the caller owns the query.
std::unique_ptr<db::Query> FilaSubcuenta(TestDatabase& t, const std::string& columnas) {
    auto q = t.NewQuery();
    q->SQL().Add("SELECT " + columnas + " FROM RDB$DATABASE");
    q->Open();
    q->First();
    return q;
}

// Gives the fields recognisable values, so that a column which overwrites or clears one shows up.
// Pais is left alone and keeps the default 724, which the expectations below count on.
void Rellenar(TSubcuenta& s) {
    s.SetNumero(1);
    s.Referencia = "ref";
    s.Descripcion = "desc";
    s.NIF = "nif";
    s.Observaciones = "obs";
    s.TextoPais = "pais";
    s.GetRuta().SetCodigo("R1");
    s.Provincia.SetCodigo(28);
    s.Longitud = 1.5;
}

// A new subaccount has no number, province, customer or route, yet its country is already 724, and
// so is its customer's.
TEST(SubcuentaTest, NewSubaccountIsEmptyInSpain) {
    TSubcuenta s;
    EXPECT_EQ(s.GetNumero(), 0);
    EXPECT_EQ(s.Provincia.GetCodigo(), 0);
    EXPECT_EQ(s.Pais.GetCodigo(), 724);
    EXPECT_EQ(s.Pais.GetNombre(), "España");
    EXPECT_EQ(s.GetCliente().GetCodigo(), 0);
    EXPECT_EQ(s.GetCliente().GetPais().GetCodigo(), 724);
    EXPECT_EQ(s.GetRuta().GetCodigo(), "");
    EXPECT_EQ(s.Albaran, nullptr);
    EXPECT_EQ(s.Longitud, 0);
}

TEST(SubcuentaTest, LeerDeDataSetTakesTheColumnsTheRowHas) {
    TestDatabase t;
    // Each case lists the columns of the row, then the full state expected after reading it over
    // the values of Rellenar. NULL isn't treated alike everywhere: it empties the reference and
    // the observations but keeps the route R1.
    struct Case {
        const char* name;
        std::string columnas;
        int32_t numero;
        // The country's text and code move independently. A PAIS of 'Francia' changes the text and
        // the country's name but leaves code 724, while a PAIS_ of 250 changes the code and leaves
        // the name 'España'.
        std::string referencia, observaciones, ruta, textoPais, nombrePais;
        // PAIS_ also reaches the country inside the province, so both codes become 250 together
        // while province 28 stays.
        int32_t pais, paisProvincia, provincia;
        // SCLONGITUD takes precedence over LONGITUD: with 2.25 and 3.5 in the same row the result
        // is 3.5, and LONGITUD counts when it comes alone.
        double longitud;
    } cases[] = {
        {"none", "1 AS OTRA", 1, "ref", "obs", "R1", "pais", "España", 724, 724, 28, 1.5},
        {"null reference and observations",
         "CAST(NULL AS VARCHAR(10)) AS REFERENCIA, CAST(NULL AS BLOB SUB_TYPE TEXT) AS OBSERVACIONES", 1, "", "",
         "R1", "pais", "España", 724, 724, 28, 1.5},
        {"null route keeps the route", "CAST(NULL AS VARCHAR(5)) AS RUTA_", 1, "ref", "obs", "R1", "pais", "España",
         724, 724, 28, 1.5},
        {"route", "'R9' AS RUTA_", 1, "ref", "obs", "R9", "pais", "España", 724, 724, 28, 1.5},
        {"country code", "250 AS PAIS_", 1, "ref", "obs", "R1", "pais", "España", 250, 250, 28, 1.5},
        {"country text and number", "'Francia' AS PAIS, 4 AS NUMERO", 4, "ref", "obs", "R1", "Francia", "Francia",
         724, 724, 28, 1.5},
        {"customer's coordinates of a joined row", "2.25 AS LONGITUD", 1, "ref", "obs", "R1", "pais", "España", 724,
         724, 28, 2.25},
        {"own coordinates win", "2.25 AS LONGITUD, 3.5 AS SCLONGITUD", 1, "ref", "obs", "R1", "pais", "España", 724,
         724, 28, 3.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSubcuenta s;
        Rellenar(s);
        auto q = FilaSubcuenta(t, c.columnas);
        s.LeerDeDataSet(*q);
        EXPECT_EQ(s.GetNumero(), c.numero);
        EXPECT_EQ(s.Referencia, c.referencia);
        EXPECT_EQ(s.Observaciones, c.observaciones);
        EXPECT_EQ(s.GetRuta().GetCodigo(), c.ruta);
        EXPECT_EQ(s.TextoPais, c.textoPais);
        EXPECT_EQ(s.Pais.GetNombre(), c.nombrePais);
        EXPECT_EQ(s.Pais.GetCodigo(), c.pais);
        EXPECT_EQ(s.Provincia.GetPais().GetCodigo(), c.paisProvincia);
        EXPECT_EQ(s.Provincia.GetCodigo(), c.provincia);
        EXPECT_DOUBLE_EQ(s.Longitud, c.longitud);
        // No case supplies DESCRIPCION or NIF, so these two must keep their values throughout.
        EXPECT_EQ(s.Descripcion, "desc");
        EXPECT_EQ(s.NIF, "nif");
    }
}

// A read isn't undone when it fails. The customer code 7 is taken before 'dos' fails to convert,
// and the description after it is never reached, so the object ends up with a mix of new and old
// values.
TEST(SubcuentaTest, AnUnconvertibleNumberRaisesAndKeepsWhatWasRead) {
    TestDatabase t;
    TSubcuenta s;
    Rellenar(s);
    auto q = FilaSubcuenta(t, "7 AS CLIENTE_, 'dos' AS NUMERO, 'Nueva' AS DESCRIPCION");
    EXPECT_THROW(s.LeerDeDataSet(*q), rtl::ConvertError);
    EXPECT_EQ(s.GetCliente().GetCodigo(), 7);
    EXPECT_EQ(s.GetNumero(), 1);
    EXPECT_EQ(s.Descripcion, "desc");
}

// The framework builds a new fixture for each test, so every test starts with a fresh database
// holding customer 12 and its subaccount 2. The two rows have different NIFs, B1234 and B1234-2,
// which shows which row a value came from.
class SubcuentaCargaTest : public ::testing::Test {
protected:
    void SetUp() override {
        t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, NIF, PAIS_) VALUES (12, 'Bodegas Sol', 'B1234', 724);"
               "INSERT INTO SUBCUENTA (NUMERO, DESCRIPCION, NIF, DIRECCION, POBLACION, PROVINCIA, CPOSTAL, PAIS, "
               "EMAIL, TLFFIJO, TLFMOVIL, FAX, OBSERVACIONES, EAN13, RUTA_, CLIENTE_, REFERENCIA, PROVINCIA_, PAIS_, "
               "MUNICIPIO_, MUNICIPIO, SCLONGITUD, SCLATITUD) VALUES (2, 'Almacén norte', 'B1234-2', 'Polígono 4', "
               "'Lleida', 'Lleida', '25001', 'España', 'norte@sol.es', '973', '600', '974', 'Entregar de mañana', "
               "'8412345678901', 'R2', 12, 'NORTE', 25, 724, 120, 'Lleida', 0.62, 41.61);");
    }
    TestDatabase t;
};

TEST_F(SubcuentaCargaTest, CargarLoadsTheSubaccountAndItsCustomer) {
    TSubcuenta s;
    // Customer code and number together identify the subaccount, so both are set before Cargar.
    s.GetCliente().SetCodigo(12);
    s.SetNumero(2);
    auto q = t.NewQuery();
    EXPECT_EQ(s.Cargar(*q), 1);
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(s.Descripcion, "Almacén norte");
    EXPECT_EQ(s.NIF, "B1234-2");
    EXPECT_EQ(s.Direccion, "Polígono 4");
    EXPECT_EQ(s.Poblacion, "Lleida");
    EXPECT_EQ(s.CPostal, "25001");
    EXPECT_EQ(s.Email, "norte@sol.es");
    EXPECT_EQ(s.TlfFijo, "973");
    EXPECT_EQ(s.TlfMovil, "600");
    EXPECT_EQ(s.Fax, "974");
    EXPECT_EQ(s.Observaciones, "Entregar de mañana");
    EXPECT_EQ(s.EAN13, "8412345678901");
    EXPECT_EQ(s.Referencia, "NORTE");
    EXPECT_EQ(s.GetRuta().GetCodigo(), "R2");
    EXPECT_EQ(s.Provincia.GetCodigo(), 25);
    EXPECT_EQ(s.Provincia.GetNombre(), "Lleida");
    EXPECT_EQ(s.GetMunicipio().GetCodigo(), 120);
    EXPECT_EQ(s.GetMunicipio().GetNombre(), "Lleida");
    EXPECT_DOUBLE_EQ(s.Longitud, 0.62);
    EXPECT_DOUBLE_EQ(s.Latitud, 41.61);
    // The customer comes loaded with its own row.
    EXPECT_TRUE(s.GetCliente().GetCargado());
    EXPECT_EQ(s.GetCliente().GetNombre(), "Bodegas Sol");
    EXPECT_EQ(s.GetCliente().GetNIF(), "B1234");
}

// Customer 12 exists, but subaccount 3 doesn't. Cargar then returns 0, keeps the text in memory
// and leaves the customer unloaded, with just the code it was given.
TEST_F(SubcuentaCargaTest, CargarOfAMissingNumberLeavesTheCustomerUnloaded) {
    TSubcuenta s;
    s.GetCliente().SetCodigo(12);
    s.SetNumero(3);
    s.Descripcion = "sigue";
    auto q = t.NewQuery();
    EXPECT_EQ(s.Cargar(*q), 0);
    EXPECT_EQ(s.Descripcion, "sigue");
    EXPECT_FALSE(s.GetCliente().GetCargado());
    EXPECT_EQ(s.GetCliente().GetNombre(), "");
    EXPECT_FALSE(q->Active());
}

TEST(SubcuentaTest, AsignarKeepsItsOwnCustomer) {
    TSubcuenta a, b;
    a.GetCliente().SetCodigo(1);
    b.GetCliente().SetCodigo(2);
    Rellenar(b);
    // This has to follow Rellenar, which sets the number to 1.
    b.SetNumero(6);
    b.Direccion = "d";
    b.Poblacion = "p";
    b.CPostal = "c";
    b.TextoProvincia = "tp";
    b.TlfFijo = "f";
    b.TlfMovil = "m";
    b.Fax = "x";
    b.Email = "e";
    b.EAN13 = "13";
    b.Latitud = 40.5;
    b.GetMunicipio().SetCodigo(9);
    b.Pais.SetCodigo(620);
    // Asignar returns the target itself, which allows chained calls. The customer stays at 1
    // although b holds 2, while the number, texts, route, places and coordinates come from b.
    EXPECT_EQ(&a.Asignar(b), &a);
    EXPECT_EQ(a.GetCliente().GetCodigo(), 1);
    EXPECT_EQ(a.GetNumero(), 6);
    EXPECT_EQ(a.Referencia, "ref");
    EXPECT_EQ(a.Descripcion, "desc");
    EXPECT_EQ(a.NIF, "nif");
    EXPECT_EQ(a.Direccion, "d");
    EXPECT_EQ(a.Poblacion, "p");
    EXPECT_EQ(a.CPostal, "c");
    EXPECT_EQ(a.TextoProvincia, "tp");
    EXPECT_EQ(a.TextoPais, "pais");
    EXPECT_EQ(a.TlfFijo, "f");
    EXPECT_EQ(a.TlfMovil, "m");
    EXPECT_EQ(a.Fax, "x");
    EXPECT_EQ(a.Email, "e");
    EXPECT_EQ(a.Observaciones, "obs");
    EXPECT_EQ(a.EAN13, "13");
    EXPECT_EQ(a.GetRuta().GetCodigo(), "R1");
    EXPECT_EQ(a.Provincia.GetCodigo(), 28);
    EXPECT_EQ(a.Pais.GetCodigo(), 620);
    EXPECT_EQ(a.GetMunicipio().GetCodigo(), 9);
    EXPECT_DOUBLE_EQ(a.Longitud, 1.5);
    EXPECT_DOUBLE_EQ(a.Latitud, 40.5);
}

}  // namespace
