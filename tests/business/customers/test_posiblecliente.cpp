/*
 * Exercises saving, loading, copying and deleting possible customers and possible suppliers,
 * mostly against a test database. The usual path is to fill an object, write it with Insertar or
 * Actualizar, and check the stored row with plain SQL, so that a mistake shared by writing and
 * reading can't hide. Loading starts from a key set beforehand and goes through Cargar, while
 * LeerDeDataSet reads a row that is already open. One test follows a possible customer until it
 * points to the real customer created from it.
 */
#include <gtest/gtest.h>

#include "business/customers/Cliente.h"
#include "business/customers/PosibleCliente.h"
#include "business/customers/PosibleProveedor.h"
#include "business/purchases/Proveedor.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// Reads one cell as text. COALESCE turns NULL into '<NULL>', which tells an unset value from an
// empty string: after the first insert below, CLIENTE_ gives '<NULL>' while NIF gives ''. The
// column goes into the SQL unquoted, so an expression such as IIF(...) works too. The value must
// fit in 40 characters.
std::string Columna(TestDatabase& t, const std::string& tabla, const std::string& columna, const std::string& donde) {
    return t.Scalar("SELECT COALESCE(CAST(" + columna + " AS VARCHAR(40)), '<NULL>') FROM " + tabla + " WHERE " + donde);
}

// Builds a row without filling a table: RDB$DATABASE holds exactly one row, so a list of literals
// with aliases becomes that row. The caller owns the query, which arrives open; passed as a
// temporary, it lives until the reading call ends.
std::unique_ptr<db::Query> Fila(TestDatabase& t, const std::string& columnas) {
    auto q = t.NewQuery();
    q->SQL().Add("SELECT " + columnas + " FROM RDB$DATABASE");
    q->Open();
    q->First();
    return q;
}

// The next code is the lowest free one from 1 to 9999, not the highest plus one: with 1, 2 and 4
// stored it is 3, and with 2 to 9999 stored it is 1. Once all 9999 are taken the call throws.
TEST(PosibleClienteTest, SiguienteCodigo) {
    struct Caso {
        const char* nombre;
        // A range that ends below its start, such as 0 to -1, stores nothing and leaves the table
        // to the codes in sueltos.
        int desde, hasta;  // codes stored from..to
        std::vector<int> sueltos;
        int esperado;  // 0: no free code
    } casos[] = {
        {"empty", 0, -1, {}, 1},
        {"gap", 0, -1, {1, 2, 4}, 3},
        {"run", 0, -1, {1, 2, 3}, 4},
        {"last code free", 1, 9998, {}, 9999},
        {"every code in use", 1, 9999, {}, 0},
        {"gap below a full top", 2, 9999, {}, 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TestDatabase t;
        // A server-side loop inserts the whole range, up to 9999 rows. Its body contains
        // semicolons, so SET TERM makes ^ the terminator around it and restores the semicolon
        // afterwards.
        if (caso.hasta >= caso.desde)
            t.Exec("SET TERM ^ ;\nEXECUTE BLOCK AS DECLARE I INTEGER = " + std::to_string(caso.desde) +
                   "; BEGIN WHILE (I <= " + std::to_string(caso.hasta) +
                   ") DO BEGIN INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_) VALUES (:I); I = I + 1; END END^\n"
                   "SET TERM ; ^");
        for (int k : caso.sueltos)
            t.Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_) VALUES (" + std::to_string(k) + ");");
        TPosibleCliente p;
        auto q = t.NewQuery();
        if (caso.esperado == 0)
            EXPECT_THROW(p.SiguienteCodigo(*q), rtl::Exception);
        else
            EXPECT_EQ(p.SiguienteCodigo(*q).AsInteger(), caso.esperado);
    }
}

// Covers what a save changes on the way to the table: unset codes and the seller "0" become NULL,
// and a registration date left at zero becomes today, while a date set beforehand is kept.
TEST(PosibleClienteTest, InsertAndUpdateValueRules) {
    TestDatabase t;
    auto s = t.NewStatement();
    TPosibleCliente p;
    EXPECT_EQ(p.GetFechaAlta(), 0);
    EXPECT_EQ(p.GetCaption(), "Posible Cliente");
    p.SetCodigo(3);
    p.Datos().Nombre = "Nuevo";
    p.GetVendedor().SetVendedor("0");
    ASSERT_EQ(p.Insertar(*s), 1);
    // Insertar also fills the date in the object. Dates count days, so 1.0 / 24 allows an hour
    // between the two clock readings.
    EXPECT_NEAR(p.GetFechaAlta(), rtl::Now(), 1.0 / 24);
    EXPECT_FALSE(p.GetNuevo());
    // An inserted object is no longer new but doesn't count as loaded either; the flag is true
    // after the update further down.
    EXPECT_FALSE(p.GetCargado());
    const std::string donde = "POSIBLECLIENTE_ = 3";
    EXPECT_EQ(Columna(t, "POSIBLECLIENTE", "IIF(FECHAALTA = CURRENT_DATE, 'si', 'no')", donde), "si");
    EXPECT_EQ(Columna(t, "POSIBLECLIENTE", "VENDEDOR_CLI", donde), "<NULL>");
    EXPECT_EQ(Columna(t, "POSIBLECLIENTE", "CLIENTE_", donde), "<NULL>");
    EXPECT_EQ(Columna(t, "POSIBLECLIENTE", "PROVINCIA_", donde), "<NULL>");
    EXPECT_EQ(Columna(t, "POSIBLECLIENTE", "PAIS_", donde), "724");
    EXPECT_EQ(Columna(t, "POSIBLECLIENTE", "NIF", donde), "");

    // The added 0.5 is noon; the column gives back just the day, 2019-04-05.
    p.SetFechaAlta(rtl::EncodeDate(2019, 4, 5) + 0.5);
    p.GetVendedor().SetVendedor("V1");
    p.GetPais().SetCodigo(0);
    ASSERT_EQ(p.Actualizar(*s), 1);
    EXPECT_TRUE(p.GetCargado());
    EXPECT_EQ(Columna(t, "POSIBLECLIENTE", "FECHAALTA", donde), "2019-04-05");
    EXPECT_EQ(Columna(t, "POSIBLECLIENTE", "VENDEDOR_CLI", donde), "V1");
    EXPECT_EQ(Columna(t, "POSIBLECLIENTE", "PAIS_", donde), "<NULL>");

    TPosibleCliente fechado;
    fechado.SetCodigo(4);
    fechado.SetFechaAlta(rtl::EncodeDate(2018, 1, 2));
    ASSERT_EQ(fechado.Insertar(*s), 1);
    EXPECT_EQ(Columna(t, "POSIBLECLIENTE", "FECHAALTA", "POSIBLECLIENTE_ = 4"), "2018-01-02");
}

// Cargar and LeerDeDataSet treat the customer differently when CLIENTE_ is NULL: the first clears
// the code held in the object, the second keeps it.
TEST(PosibleClienteTest, CargarExisteEliminar) {
    TestDatabase t;
    t.Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, NIF, PROVINCIA, PAIS, PROVINCIA_, PAIS_, VENDEDOR_CLI, "
           "FECHAALTA, CLIENTE_, TIPODOCUMENTO) VALUES (8, 'Leído', 'N8', 'Madrid', 'España', 28, 724, 'V3', "
           "'2020-01-01', NULL, 'NIF');");
    auto q = t.NewQuery();
    TPosibleCliente p;
    p.SetCodigo(8);
    p.GetCliente().SetCodigo(99);
    EXPECT_TRUE(p.Existe(*q));
    ASSERT_EQ(p.Cargar(*q), 1);
    EXPECT_FALSE(q->Active());
    EXPECT_TRUE(p.GetCargado());
    EXPECT_EQ(p.GetNombre(), "Leído");
    EXPECT_EQ(p.GetTipoDocumento(), "NIF");
    EXPECT_EQ(p.GetVendedor().GetVendedor(), "V3");
    EXPECT_EQ(p.GetFechaAlta(), rtl::EncodeDate(2020, 1, 1));
    EXPECT_EQ(p.GetProvincia().GetCodigo(), 28);
    EXPECT_EQ(p.GetProvincia().GetPais().GetCodigo(), 724);
    EXPECT_EQ(p.GetCliente().GetCodigo(), 0);  // cleared by the load, NULL in the row
    EXPECT_EQ(p.TextoDescripcion(), "Leído");

    TPosibleCliente otro;
    otro.SetClave(p.GetClave());
    EXPECT_EQ(otro.GetCodigo(), 8);
    // No row has code 9, so Cargar returns 0 and the name already in memory survives.
    otro.SetCodigo(9);
    otro.Datos().Nombre = "sin cambios";
    EXPECT_FALSE(otro.Existe(*q));
    EXPECT_EQ(otro.Cargar(*q), 0);
    EXPECT_EQ(otro.GetNombre(), "sin cambios");

    // A row without TIPODOCUMENTO leaves it; a read alone keeps the customer.
    TPosibleCliente leido;
    leido.SetTipoDocumento("DNI");
    leido.GetCliente().SetCodigo(5);
    leido.LeerDeDataSet(*Fila(t, "1 AS POSIBLECLIENTE_, '' AS NIF, 'n' AS NOMBRE, '' AS DIRECCION, '' AS POBLACION, "
                                 "'' AS CPOSTAL, '' AS PROVINCIA, '' AS PAIS, 0 AS PROVINCIA_, 724 AS PAIS_, '' AS EMAIL, "
                                 "'' AS NOMCOMERCIAL, '' AS TLFFIJO, '' AS TLFMOVIL, '' AS FAX, '' AS OBSERVACIONES, "
                                 "'' AS VENDEDOR_CLI, CURRENT_DATE AS FECHAALTA, CAST(NULL AS INTEGER) AS CLIENTE_"));
    EXPECT_TRUE(leido.GetCargado());
    EXPECT_EQ(leido.GetTipoDocumento(), "DNI");
    EXPECT_EQ(leido.GetCliente().GetCodigo(), 5);
    // A row missing a required column stops the read and leaves the flags.
    TPosibleCliente incompleto;
    // The code and NIF arrive, then the read ends without throwing. GetCargado staying false is
    // the sign that the object is only partly filled.
    incompleto.LeerDeDataSet(*Fila(t, "2 AS POSIBLECLIENTE_, 'x' AS NIF"));
    EXPECT_EQ(incompleto.GetCodigo(), 2);
    EXPECT_EQ(incompleto.GetNIF(), "x");
    EXPECT_FALSE(incompleto.GetCargado());

    auto s = t.NewStatement();
    EXPECT_EQ(p.Eliminar(*s), 1);
    EXPECT_EQ(t.Count("POSIBLECLIENTE"), 0);
}

// Follows the conversion step by step: load the prospect, copy it into a cleared customer, give
// that customer a free code, insert it, then store the code in the prospect. The second case has
// no province code, so the province text has to survive by itself.
TEST(PosibleClienteTest, AProspectTurnedIntoACustomerPointsToIt) {
    struct Caso {
        const char* nombre;
        const char* provincia;
        const char* pais;
        // Both codes go into the SQL unquoted, so "NULL" becomes a real NULL and "28" a number.
        const char* provinciaCodigo;
        const char* paisCodigo;
    } casos[] = {
        {"Spanish", "Madrid", "España", "28", "724"},
        {"foreign without province code", "Gironde", "Francia", "NULL", "250"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TestDatabase t;
        // Customer 1 is already taken, so the first free code from 1 to 999999 is 2, the value
        // expected below.
        t.Exec(std::string("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (1, 'Existente');"
                           "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, NIF, DIRECCION, POBLACION, PROVINCIA, "
                           "PAIS, PROVINCIA_, PAIS_, EMAIL, VENDEDOR_CLI, FECHAALTA, TIPODOCUMENTO, OBSERVACIONES) "
                           "VALUES (5, 'Prospecto', 'P5', 'Calle 1', 'Pueblo', '") +
               caso.provincia + "', '" + caso.pais + "', " + caso.provinciaCodigo + ", " + caso.paisCodigo +
               ", 'p@example.com', 'V1', '2015-01-01', 'NIF', 'nota');");
        auto q = t.NewQuery();
        auto s = t.NewStatement();
        TPosibleCliente p;
        p.SetCodigo(5);
        ASSERT_EQ(p.Cargar(*q), 1);

        // What a sales document does with a prospect that is no customer yet.
        TCliente c;
        c.Limpiar();
        c.CopiarDePosibleCliente(p);
        c.SetCodigo(c.PrimerCodigoLibre(*q, 1, 999999));
        ASSERT_EQ(c.Insertar(*s), 1);
        // The link is stored in the prospect's row: the new code is set on its customer object and
        // reaches CLIENTE_ through Actualizar.
        p.GetCliente().SetCodigo(c.GetCodigo());
        ASSERT_EQ(p.Actualizar(*s), 1);

        EXPECT_EQ(c.GetCodigo(), 2);
        EXPECT_EQ(Columna(t, "POSIBLECLIENTE", "CLIENTE_", "POSIBLECLIENTE_ = 5"), "2");
        // The prospect has just been updated, and its texts and 2015 date must come through
        // unchanged. The customer doesn't inherit that date: it is registered today.
        EXPECT_EQ(Columna(t, "POSIBLECLIENTE", "PROVINCIA", "POSIBLECLIENTE_ = 5"), caso.provincia);
        EXPECT_EQ(Columna(t, "POSIBLECLIENTE", "PAIS", "POSIBLECLIENTE_ = 5"), caso.pais);
        EXPECT_EQ(Columna(t, "POSIBLECLIENTE", "FECHAALTA", "POSIBLECLIENTE_ = 5"), "2015-01-01");
        EXPECT_EQ(Columna(t, "CLIENTE", "NOMBRE", "CLIENTE_ = 2"), "Prospecto");
        EXPECT_EQ(Columna(t, "CLIENTE", "NIF", "CLIENTE_ = 2"), "P5");
        EXPECT_EQ(Columna(t, "CLIENTE", "PROVINCIA", "CLIENTE_ = 2"), caso.provincia);
        EXPECT_EQ(Columna(t, "CLIENTE", "PAIS", "CLIENTE_ = 2"), caso.pais);
        EXPECT_EQ(Columna(t, "CLIENTE", "PAIS_", "CLIENTE_ = 2"), caso.paisCodigo);
        EXPECT_EQ(Columna(t, "CLIENTE", "VENDEDOR_CLI", "CLIENTE_ = 2"), "V1");
        EXPECT_EQ(Columna(t, "CLIENTE", "OBSERVACIONES", "CLIENTE_ = 2"), "nota");
        EXPECT_EQ(Columna(t, "CLIENTE", "IIF(FECHAALTA = CURRENT_DATE, 'si', 'no')", "CLIENTE_ = 2"), "si");

        TPosibleCliente releido;
        releido.SetCodigo(5);
        ASSERT_EQ(releido.Cargar(*q), 1);
        EXPECT_EQ(releido.GetCliente().GetCodigo(), 2);
    }
}

TEST(PosibleClienteTest, AsignarIsDeep) {
    TPosibleCliente b;
    b.SetCodigo(7);
    b.Datos().Nombre = "B";
    b.GetVendedor().SetVendedor("V9");
    b.GetCliente().SetCodigo(70);
    b.GetPais().SetCodigo(250);
    TPosibleCliente a;
    a.Asignar(b);
    EXPECT_EQ(a.GetCodigo(), 7);
    EXPECT_EQ(a.GetNombre(), "B");
    EXPECT_EQ(a.GetVendedor().GetVendedor(), "V9");
    EXPECT_EQ(a.GetCliente().GetCodigo(), 70);
    // Equal codes must sit in separate objects; with a shared customer, the Limpiar call below
    // would clear b's as well.
    EXPECT_NE(&a.GetCliente(), &b.GetCliente());
    EXPECT_EQ(a.GetPais().GetCodigo(), 250);
    a.Limpiar();
    EXPECT_EQ(a.GetCodigo(), 0);
    EXPECT_EQ(a.GetCliente().GetCodigo(), 0);
    EXPECT_EQ(a.GetPais().GetCodigo(), 724);
    // Limpiar sets the date to now, unlike the constructor, which leaves it at 0.
    EXPECT_NEAR(a.GetFechaAlta(), rtl::Now(), 1.0 / 24);
}

// Suppliers differ from customers in two ways shown here: the insert ignores a date set
// beforehand, although an update stores it, and a missing column throws instead of ending the read
// quietly.
TEST(PosibleProveedorTest, SaveLoadAndDelete) {
    TestDatabase t;
    auto s = t.NewStatement();
    auto q = t.NewQuery();
    TPosibleProveedor p;
    EXPECT_EQ(p.GetCaption(), "Posible Proveedor");
    EXPECT_EQ(p.GetLongitudCodigo(), 8);
    p.SetCodigo("PP1");
    p.Datos().Nombre = "Proveedor posible";
    p.Datos().Provincia = "Texto";
    p.SetFechaAlta(rtl::EncodeDate(2010, 1, 1));
    ASSERT_EQ(p.Insertar(*s), 1);
    // Always registered today, whatever the field held.
    EXPECT_EQ(Columna(t, "POSIBLEPROVEEDOR", "IIF(FECHAALTA = CURRENT_DATE, 'si', 'no')", "POSIBLEPROVEEDOR_ = 'PP1'"), "si");
    EXPECT_EQ(Columna(t, "POSIBLEPROVEEDOR", "PROVEEDOR_", "POSIBLEPROVEEDOR_ = 'PP1'"), "<NULL>");
    EXPECT_EQ(Columna(t, "POSIBLEPROVEEDOR", "VENDEDOR_PRO", "POSIBLEPROVEEDOR_ = 'PP1'"), "<NULL>");
    EXPECT_EQ(Columna(t, "POSIBLEPROVEEDOR", "PROVINCIA", "POSIBLEPROVEEDOR_ = 'PP1'"), "Texto");
    EXPECT_TRUE(p.Existe(*q));

    p.GetProveedor().SetCodigo("PROV1");
    p.SetFechaAlta(rtl::EncodeDate(2011, 2, 3));
    ASSERT_EQ(p.Actualizar(*s), 1);
    EXPECT_EQ(Columna(t, "POSIBLEPROVEEDOR", "FECHAALTA", "POSIBLEPROVEEDOR_ = 'PP1'"), "2011-02-03");

    TPosibleProveedor leido;
    leido.SetClave(p.GetClave());
    ASSERT_EQ(leido.Cargar(*q), 1);
    EXPECT_EQ(leido.GetCodigo(), "PP1");
    EXPECT_EQ(leido.GetProveedor().GetCodigo(), "PROV1");
    EXPECT_EQ(leido.Datos().Nombre, "Proveedor posible");
    EXPECT_TRUE(leido.GetCargado());

    // Missing columns reach the caller.
    TPosibleProveedor incompleto;
    EXPECT_THROW(incompleto.LeerDeDataSet(*Fila(t, "'X' AS POSIBLEPROVEEDOR_")), rtl::Exception);

    EXPECT_EQ(p.Eliminar(*s), 1);
    EXPECT_EQ(t.Count("POSIBLEPROVEEDOR"), 0);
}

}  // namespace
