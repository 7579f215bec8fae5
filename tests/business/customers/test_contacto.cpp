/*
 * Checks how a contact is filled from a database row, copied, and set up when new. The reading
 * tests put known values in a contact, run a query against a test database, pass its current row
 * to LeerDeDataSet and compare the fields, so a kept value can be told from an overwritten one.
 * Rows come either from a one-row SELECT with chosen columns or from inserted customer and
 * supplier records. The query must be open and on its first row before the read.
 */
#include <gtest/gtest.h>

#include "business/customers/ContactoCliente.h"
#include "business/customers/ContactoProveedor.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// RDB$DATABASE is Firebird's one-row system table, so a list such as "250 AS PAIS_" gives exactly
// one row with just that column. The list is pasted into the SQL as it stands, so literals need
// their own quotes. The query comes back open and on that row.
std::unique_ptr<db::Query> FilaContacto(TestDatabase& t, const std::string& columnas) {
    auto q = t.NewQuery();
    q->SQL().Add("SELECT " + columnas + " FROM RDB$DATABASE");
    q->Open();
    q->First();
    return q;
}

// Leaves the country and the province's name alone, so after this call they still hold what a new
// contact has: 724, "España" and an empty province name.
void Rellenar(TContacto& c) {
    c.Numero = 3;
    c.Nombre = "Eva";
    c.Apellido1 = "Sanz";
    c.Apellido2 = "Gil";
    c.NIF = "nif";
    c.CPostal = "cp";
    c.Direccion = "dir";
    c.Poblacion = "pob";
    c.TextoProvincia = "prov";
    c.TextoPais = "pais";
    c.Telefono1 = "t1";
    c.Telefono2 = "t2";
    c.Email = "mail";
    c.Fax = "fax";
    c.Provincia.SetCodigo(8);
    c.Municipio.SetCodigo(19);
    c.Municipio.SetNombre("Barcelona");
}

TEST(ContactoTest, NewContactIsEmptyInSpain) {
    TContactoCliente c;
    EXPECT_EQ(c.Numero, 0);
    EXPECT_EQ(c.Nombre, "");
    EXPECT_EQ(c.Provincia.GetCodigo(), 0);
    EXPECT_EQ(c.Provincia.GetPais().GetCodigo(), 724);
    EXPECT_EQ(c.Pais.GetCodigo(), 724);
    EXPECT_EQ(c.Pais.GetNombre(), "España");
    EXPECT_EQ(c.Municipio.GetCodigo(), 0);
}

TEST(ContactoTest, LeerDeDataSetTakesTheColumnsTheRowHas) {
    TestDatabase t;
    // Each case pairs a column list with the contact expected after reading it over Rellenar's
    // values. A column missing from the row leaves its field as it was, while one present with
    // NULL overwrites it: the null codes turn 8 and 19 into 0.
    struct Case {
        const char* name;
        std::string columnas;
        int32_t numero;
        // provincia is the contact's own text and nomProvincia the name inside Provincia. One
        // column feeds both: 'Lleida' replaces "prov" and the empty name, while the code stays 8.
        std::string nombre, provincia, nomProvincia, nomPais;
        // PAIS_ sets two codes, the contact's country and its province's country, so 250 shows up
        // in both while the name stays "España".
        int32_t codProvincia, codPais, codPaisProvincia, codMunicipio;
    } cases[] = {
        {"none", "1 AS OTRA", 3, "Eva", "prov", "", "España", 8, 724, 724, 19},
        {"without number", "'Ana' AS CONTACTO_NOMBRE", 3, "Ana", "prov", "", "España", 8, 724, 724, 19},
        {"number and province text", "7 AS NUMEROCONT_, 'Lleida' AS CONTACTO_PROVINCIA", 7, "Eva", "Lleida",
         "Lleida", "España", 8, 724, 724, 19},
        {"country code", "250 AS PAIS_", 3, "Eva", "prov", "", "España", 8, 250, 250, 19},
        {"null codes", "CAST(NULL AS INTEGER) AS PROVINCIA_, CAST(NULL AS INTEGER) AS MUNICIPIO_", 3, "Eva", "prov",
         "", "España", 0, 724, 724, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TContactoCliente k;
        Rellenar(k);
        auto q = FilaContacto(t, c.columnas);
        k.LeerDeDataSet(*q);
        EXPECT_EQ(k.Numero, c.numero);
        EXPECT_EQ(k.Nombre, c.nombre);
        // No case selects a surname column, so this holds for each of them.
        EXPECT_EQ(k.Apellido1, "Sanz");
        EXPECT_EQ(k.TextoProvincia, c.provincia);
        EXPECT_EQ(k.Provincia.GetNombre(), c.nomProvincia);
        EXPECT_EQ(k.Pais.GetNombre(), c.nomPais);
        EXPECT_EQ(k.Provincia.GetCodigo(), c.codProvincia);
        EXPECT_EQ(k.Pais.GetCodigo(), c.codPais);
        EXPECT_EQ(k.Provincia.GetPais().GetCodigo(), c.codPaisProvincia);
        EXPECT_EQ(k.Municipio.GetCodigo(), c.codMunicipio);
    }
}

TEST(ContactoTest, ReadsCustomerAndSupplierRows) {
    TestDatabase t;
    t.Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE, CONTACTO_APELLIDO1, CONTACTO_NIF, "
           "CONTACTO_PAIS, CONTACTO_EMAIL, PAIS_) VALUES (1, 2, 'Marta', 'Vidal', '1X', 'Francia', 'm@x.fr', 250);"
           "INSERT INTO CONTACTOPROV (PROVEEDOR_, NUMEROCONT_, CONTACTO_NOMBRE, CONTACTO_FAX, PROVINCIA_, "
           "MUNICIPIO_, MUNICIPIO) VALUES ('P1', 4, 'Luis', '977', 43, 77, 'Valls');");
    auto q = t.NewQuery();
    q->SQL().Add("SELECT * FROM CONTACTOCLI");
    q->Open();
    q->First();
    TContactoCliente cli;
    cli.LeerDeDataSet(*q);
    EXPECT_EQ(cli.Numero, 2);
    EXPECT_EQ(cli.Nombre, "Marta");
    EXPECT_EQ(cli.NIF, "1X");
    EXPECT_EQ(cli.Email, "m@x.fr");
    EXPECT_EQ(cli.Pais.GetCodigo(), 250);
    EXPECT_EQ(cli.Pais.GetNombre(), "Francia");
    EXPECT_EQ(cli.Telefono1, "");

    q->Close();
    // Without clearing, the second SELECT would be added after the first one's text.
    q->SQL().Clear();
    q->SQL().Add("SELECT * FROM CONTACTOPROV");
    q->Open();
    q->First();
    TContactoProveedor prov;
    // Reads through the base type, so the supplier contact is filled by the call as made on a
    // TContacto.
    TContacto& base = prov;
    base.LeerDeDataSet(*q);
    EXPECT_EQ(prov.Numero, 4);
    EXPECT_EQ(prov.Fax, "977");
    EXPECT_EQ(prov.Provincia.GetCodigo(), 43);
    EXPECT_EQ(prov.Municipio.GetNombre(), "Valls");
    EXPECT_EQ(prov.Pais.GetCodigo(), 0);  // a NULL country code reads as 0
}

TEST(ContactoTest, AnUnconvertibleNumberRaises) {
    TestDatabase t;
    TContactoCliente k;
    Rellenar(k);
    auto q = FilaContacto(t, "'uno' AS NUMEROCONT_, 'Ana' AS CONTACTO_NOMBRE");
    EXPECT_THROW(k.LeerDeDataSet(*q), rtl::ConvertError);
    // The row also offers 'Ana', so keeping "Eva" shows that the bad number stops the read before
    // the name is stored.
    EXPECT_EQ(k.Nombre, "Eva");
}

TEST(ContactoTest, AsignarCopiesEveryField) {
    TContactoCliente a, b;
    Rellenar(b);
    // A new contact already has 724 and "España", so only a different country can show that
    // Asignar copies it.
    b.Pais.SetCodigo(250);
    b.Pais.SetNombre("Francia");
    EXPECT_EQ(&a.Asignar(b), &a);
    EXPECT_EQ(a.Numero, 3);
    EXPECT_EQ(a.Nombre, "Eva");
    EXPECT_EQ(a.Apellido2, "Gil");
    EXPECT_EQ(a.NIF, "nif");
    EXPECT_EQ(a.CPostal, "cp");
    EXPECT_EQ(a.Direccion, "dir");
    EXPECT_EQ(a.Poblacion, "pob");
    EXPECT_EQ(a.TextoProvincia, "prov");
    EXPECT_EQ(a.TextoPais, "pais");
    EXPECT_EQ(a.Telefono1, "t1");
    EXPECT_EQ(a.Telefono2, "t2");
    EXPECT_EQ(a.Email, "mail");
    EXPECT_EQ(a.Fax, "fax");
    EXPECT_EQ(a.Provincia.GetCodigo(), 8);
    EXPECT_EQ(a.Pais.GetCodigo(), 250);
    EXPECT_EQ(a.Pais.GetNombre(), "Francia");
    EXPECT_EQ(a.Municipio.GetNombre(), "Barcelona");
}

}  // namespace
