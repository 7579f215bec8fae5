/*
 * Checks TCliente, the customer object, from its defaults and row reading to loading, inserting,
 * updating, deleting and copying, mostly against a Firebird test database. A typical test stores
 * rows with a script, sets the code, calls Cargar with a query, changes the object and passes a
 * statement to a write method, then reads the tables back as text through Columna or
 * ColumnaCliente. Dependent lists such as addresses, contacts and remarks live in the object and
 * are rewritten by position, so a full load has to come before an update. ReporterScope catches
 * the errors that Eliminar reports instead of throwing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "business/customers/Automovil.h"
#include "business/masterdata/Banco.h"
#include "business/receivables/CarteraCobros.h"
#include "business/customers/CentrosAdministrativos.h"
#include "business/customers/Cliente.h"
#include "business/customers/Contacto.h"
#include "business/masterdata/CuentaBancaria.h"
#include "business/customers/DireccionEnvio.h"
#include "business/masterdata/FormaPago.h"
#include "business/masterdata/GrupoCliente.h"
#include "business/masterdata/ObservacionSeguimiento.h"
#include "business/customers/PosibleCliente.h"
#include "business/masterdata/Ruta.h"
#include "business/customers/Subcuenta.h"
#include "business/catalogue/TarifaVenta.h"
#include "business/promotions/TarjetaFidelizacion.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// RDB$DATABASE is Firebird's system table with a single row, so selecting literals from it makes
// one row with just the columns a test names. The caller owns the open query; used as *Fila(...)
// in a call, it lives until that full expression ends.
std::unique_ptr<db::Query> Fila(TestDatabase& t, const std::string& columnas) {
    auto q = t.NewQuery();
    q->SQL().Add("SELECT " + columnas + " FROM RDB$DATABASE");
    q->Open();
    q->First();
    return q;
}

// A constructed customer and a cleared one are not in the same state. The constructor leaves the
// registration date at 0 and the operation type empty, while Limpiar stamps the current time and
// sets the type to 01, so code that creates customers has to call Limpiar to get these values.
TEST(ClienteTest, NewAndClearedCustomer) {
    TCliente c;
    EXPECT_EQ(c.GetCaption(), "Cliente");
    EXPECT_EQ(c.GetTipo(), "CLIEN");
    EXPECT_EQ(c.GetTabla(), "CLIENTE");
    EXPECT_TRUE(c.GetCodigoNumerico());
    EXPECT_EQ(c.GetCodigo(), 0);
    EXPECT_EQ(c.GetTarifa(), "1");
    EXPECT_EQ(c.GetNCopiasDocs(), 1);
    EXPECT_EQ(c.GetTarifaRep(), 1);
    EXPECT_EQ(c.GetControlRiesgo(), 'N');
    EXPECT_EQ(c.GetControlRiesgoEn(), 'F');
    EXPECT_TRUE(c.GetEnvioFelicitaciones());
    EXPECT_TRUE(c.GetEnvioRecordCitas());
    EXPECT_FALSE(c.GetEnvioPromociones());
    EXPECT_EQ(c.GetPais().GetCodigo(), 724);
    EXPECT_EQ(c.GetFechaAlta(), 0);
    EXPECT_EQ(c.GetTipoOper(), "");
    c.SetCodigo(5);
    c.Limpiar();
    EXPECT_EQ(c.GetCodigo(), 0);
    // A TDateTime counts days, so 1.0 / 24 allows one hour between the stamp and this check.
    EXPECT_NEAR(c.GetFechaAlta(), rtl::Now(), 1.0 / 24);
    EXPECT_NEAR(c.GetTimeUpdate(), rtl::Now(), 1.0 / 24);
    EXPECT_EQ(c.GetTipoOper(), "01");
    EXPECT_EQ(c.GetActivo(), 'S');
    EXPECT_EQ(c.GetCEE(), 'N');
    EXPECT_TRUE(c.GetNuevo());
}

TEST(ClienteTest, LeerDeDataSetRules) {
    TestDatabase t;
    {
        TCliente c;
        c.SetCodigo(1);
        auto q = Fila(t, "9 AS CLIENTE_, 'Ana' AS NOMBRE");
        c.LeerDeDataSet(*q);
        EXPECT_EQ(c.GetCodigo(), 9);
        EXPECT_EQ(c.GetNombre(), "Ana");
        // The row has no TARIFA column, and the value set by the constructor survives: a column
        // that is absent leaves its field as it was.
        EXPECT_EQ(c.GetTarifa(), "1");
        EXPECT_EQ(c.GetIntstTipo(), 'E');
        EXPECT_TRUE(c.GetCargado());
        EXPECT_FALSE(c.GetNuevo());
    }
    // The fields after columnas are the values expected once the row has been read. Defaults are N
    // and F for the risk control and its scope, an empty operation type, and false for the two
    // flags, so a case that expects those values shows that its column was ignored or normalised.
    struct Case {
        const char* name;
        std::string previo;  // a row read before, when not empty
        std::string columnas;
        bool recargo;
        char riesgo, riesgoEn;
        std::string tipoOper;
        bool lopd;
    } cases[] = {
        {"lower-case flag", "", "'s' AS CONRECARGO", false, 'N', 'F', "", false},
        {"upper-case flag", "", "'S' AS CONRECARGO", true, 'N', 'F', "", false},
        {"null risk control", "'S' AS CONTROL_RIESGO, 'A' AS CONTROL_RIESGO_EN",
         "CAST(NULL AS CHAR(1)) AS CONTROL_RIESGO, 'X' AS CONTROL_RIESGO_EN", false, 'N', 'F', "", false},
        {"risk control without its scope", "'N' AS CONTROL_RIESGO, 'Z' AS CONTROL_RIESGO_EN", "'S' AS CONTROL_RIESGO",
         false, 'S', 'Z', "", false},
        {"risk control with its scope", "", "'S' AS CONTROL_RIESGO, 'A' AS CONTROL_RIESGO_EN", false, 'S', 'A', "",
         false},
        {"operation type trimmed", "", "' 01 ' AS TIPOOPER", false, 'N', 'F', "01", false},
        {"consent 2", "", "2 AS LOPD_FIRMADO", false, 'N', 'F', "", true},
        {"consent -1", "", "-1 AS LOPD_FIRMADO", false, 'N', 'F', "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCliente cli;
        // A first row puts the object in a state other than the default, which shows what the
        // second row resets. After S and A, a NULL control returns the pair to N and F and ignores
        // the scope X. After N and Z, a row with S but no scope column keeps the Z.
        if (!c.previo.empty()) cli.LeerDeDataSet(*Fila(t, c.previo));
        cli.LeerDeDataSet(*Fila(t, c.columnas));
        EXPECT_EQ(cli.GetConRecargo(), c.recargo);
        EXPECT_EQ(cli.GetControlRiesgo(), c.riesgo);
        EXPECT_EQ(cli.GetControlRiesgoEn(), c.riesgoEn);
        EXPECT_EQ(cli.GetTipoOper(), c.tipoOper);
        // Consent is true for 2 and false for -1, so the value is tested as greater than zero, not
        // as nonzero.
        EXPECT_EQ(cli.GetLopdFirmado(), c.lopd);
    }
}

TEST(ClienteTest, AFailedReadKeepsWhatItReadAndTheFlags) {
    TestDatabase t;
    TCliente c;
    // The text 'no' cannot be converted to the number that DTO needs, so the read stops there.
    // What was read by then depends on the reader's own order, not on the SELECT list: EMAIL
    // stands after DTO in the row and is still read.
    auto q = Fila(t, "'Ana' AS NOMBRE, 'no' AS DTO, 'x@y' AS EMAIL, 'Beta' AS NOMCOMERCIAL");
    // The failure is reported through the result and not as an exception. The customer is then
    // partly filled, and the unchanged flags Cargado and Nuevo are what tells it from a loaded
    // one.
    EXPECT_FALSE(c.LeerDeDataSetCompleto(*q));
    EXPECT_EQ(c.GetNombre(), "Ana");
    EXPECT_EQ(c.GetEmail(), "x@y");      // read before the failing column
    EXPECT_EQ(c.GetNomComercial(), "");  // after it
    EXPECT_FALSE(c.GetCargado());
    EXPECT_TRUE(c.GetNuevo());

    // the same customer read from a sound row: complete, and loaded
    EXPECT_TRUE(c.LeerDeDataSetCompleto(*Fila(t, "'Eva' AS NOMBRE, 2.5 AS DTO, 'Gamma' AS NOMCOMERCIAL")));
    EXPECT_EQ(c.GetNomComercial(), "Gamma");
    EXPECT_TRUE(c.GetCargado());
    EXPECT_FALSE(c.GetNuevo());
}

TEST(ClienteTest, CargarReadsTheCustomerRow) {
    TestDatabase t;
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, NIF, PROVINCIA_, PAIS_, MUNICIPIO_, MUNICIPIO, VENDEDOR_CLI, "
           "RUTA_, SALDO, ACTIVO) VALUES (30, 'Cafés Luna', 'B30', 8, 724, 19, 'Barcelona', 'V1', 'R3', 12.5, 'N');");
    TCliente c;
    c.SetCodigo(30);
    auto q = t.NewQuery();
    EXPECT_EQ(c.Cargar(*q), 1);
    // Cargar leaves the caller's query closed, and the same query is passed to the next customer
    // below.
    EXPECT_FALSE(q->Active());
    EXPECT_EQ(c.GetNombre(), "Cafés Luna");
    EXPECT_EQ(c.GetProvincia().GetCodigo(), 8);
    // The customer's country code is reached through the province object as well, since PAIS_ also
    // fills the country that the province holds.
    EXPECT_EQ(c.GetProvincia().GetPais().GetCodigo(), 724);
    EXPECT_EQ(c.GetMunicipio().GetNombre(), "Barcelona");
    EXPECT_EQ(c.GetVendedor().GetVendedor(), "V1");
    EXPECT_EQ(c.GetRuta().GetCodigo(), "R3");
    EXPECT_DOUBLE_EQ(c.GetSaldo(), 12.5);
    EXPECT_EQ(c.GetActivo(), 'N');
    EXPECT_TRUE(c.GetCargado());

    TCliente otro;
    otro.SetCodigo(31);
    // With no row for code 31 the result is 0 and the flags stay as in a new object, so callers
    // can tell a missing customer without an exception.
    EXPECT_EQ(otro.Cargar(*q), 0);
    EXPECT_TRUE(otro.GetNuevo());
    EXPECT_FALSE(otro.GetCargado());
}


// Records error reports so that tests can examine them; the other kinds of message keep the
// behaviour of StderrReporter. The three vectors grow together, so one index refers to the title,
// text and detail of the same call.
class CapturingReporter : public rtl::StderrReporter {
public:
    void Error(const std::string& title, const std::string& text, const std::string& detail) override {
        titles.push_back(title);
        texts.push_back(text);
        details.push_back(detail);
    }
    std::vector<std::string> titles, texts, details;
};

// Installs a capturing reporter for the length of a block and puts the earlier one back at the
// end, also when an ASSERT leaves the test early. The reporter is global state, so without this a
// later test would report into a destroyed object.
class ReporterScope {
public:
    // Members are initialised in the order of their declaration, so reporter is already built when
    // its address is passed here. Keep it declared before anterior_.
    ReporterScope() : anterior_(rtl::SetReporter(&reporter)) {}
    // If the earlier reporter was this same object, null is passed instead, so no pointer to the
    // dying reporter stays installed.
    ~ReporterScope() { rtl::SetReporter(anterior_ == &reporter ? nullptr : anterior_); }
    CapturingReporter reporter;

private:
    rtl::Reporter* anterior_;
};

// A column of a stored row as text, "<NULL>" when it is NULL.
std::string Columna(TestDatabase& t, const std::string& tabla, const std::string& columna, const std::string& donde) {
    return t.Scalar("SELECT COALESCE(CAST(" + columna + " AS VARCHAR(60)), '<NULL>') FROM " + tabla + " WHERE " +
                    donde);
}

// The code is an integer key, so the condition needs no quotes and selects at most one row.
std::string ColumnaCliente(TestDatabase& t, int codigo, const std::string& columna) {
    return Columna(t, "CLIENTE", columna, "CLIENTE_ = " + std::to_string(codigo));
}

// The free text and the province object's name are made different: for Madrid the text is "texto
// Madrid" and the name "Madrid". A stored value therefore reveals which of the two was written.
// Cliente is left unset, so a test that needs the back pointer assigns it after adding the address
// to a customer.
std::unique_ptr<TDireccionEnvio> Direccion(const std::string& calle, int provincia, const std::string& nombreProvincia) {
    auto d = std::make_unique<TDireccionEnvio>();
    d->SetDireccion(calle);
    d->TextoProvincia = "texto " + nombreProvincia;
    d->Provincia.SetCodigo(provincia);
    d->Provincia.SetNombre(nombreProvincia);
    return d;
}

std::unique_ptr<TObservacionSeguimiento> Observacion(rtl::TDateTime fecha, const std::string& texto) {
    auto o = std::make_unique<TObservacionSeguimiento>();
    o->SetFecha(fecha);
    o->SetObservaciones(texto);
    return o;
}

// A customer with payment method, route, bank account, group, loyalty card,
// three shipping addresses, a contact and two remarks.
const char* const kClienteCompleto = R"(
INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, TIPOPAGO) VALUES (3, 'Transferencia', 'TR');
INSERT INTO RUTA VALUES ('R1', 'Ruta norte');
INSERT INTO BANCO (ENTIDAD, SUCURSAL, NOMBREENTIDAD, BIC) VALUES (2100, 1234, 'Caja Uno', 'CAJUESBBXXX');
INSERT INTO CUENTABANCARIA (ENTIDAD, SUCURSAL, CUENTA_, DC, IBAN)
  VALUES (2100, 1234, 12345678901, 45, 'ES7621001234451234567890');
INSERT INTO GRUPO_CLIENTE VALUES ('MAY', 'Mayoristas', NULL);
INSERT INTO FIDE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_DESCRIPCION, FIDE_TT_PUNTOS_ACUM, FIDE_TT_IMPORTE_ACUM)
  VALUES (2, 'Oro', 1, 10);
INSERT INTO CLIENTE (CLIENTE_, NOMBRE, NIF, PROVINCIA, PAIS, PROVINCIA_, PAIS_, FORMAPAGO_, RUTA_, ENTIDAD, SUCURSAL,
  CUENTA_, GRUPO, TFIDE_NUMERO_, TFIDE_TIPO_, TFIDE_SALDO, TFIDE_ACTIVA, TFIDE_SALDO_CONSOL, FECHAALTA, TARIFA_REP,
  LOPD_FIRMADO, OC_CODIGO, OG_CODIGO, UT_CODIGO, TABLA_DTOS)
  VALUES (50, 'Bodegas Sol', 'B50', 'Barna', 'Spain', 8, 724, 3, 'R1', 2100, 1234, 12345678901, 'MAY', 'T-50', 2, 120,
  'S', 100, '2020-02-03', '2', 1, 'OC1', 'OG1', 'UT1', 4);
INSERT INTO FACE_CENTROS_ADMINISTRATIVOS (OC_CODIGO, OC_NOMBRE, OG_CODIGO, UT_CODIGO, OC_PAIS)
  VALUES ('OC1', 'Intervención', 'OG1', 'UT1', 724);
INSERT INTO A3INNUVA_CLIENTE VALUES (50, 'CID-50');
INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION, PROVINCIA_, PAIS_) VALUES (50, 5, 'Calle B', 28, 724);
INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION, PROVINCIA_, PAIS_) VALUES (50, 2, 'Calle A', 8, 724);
INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION, PROVINCIA_, PAIS_) VALUES (50, 9, 'Calle C', 43, 724);
INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (50, 4, 'Marta');
INSERT INTO OBSERVACIONES VALUES (50, '2024-01-10', 'antigua');
INSERT INTO OBSERVACIONES VALUES (50, '2024-03-05', 'reciente');
INSERT INTO OBSERVACIONES VALUES (51, '2024-04-01', 'de otro cliente');
)";

// One load has to fill the customer's row, the objects found by its codes and the lists stored in
// other tables. The checks mix values from the customer row, such as the route code, with values
// that exist only in the joined table, such as the route's description, so a lost join shows up
// even when the code is right.
TEST(ClienteCargaTest, AFixtureCustomerLoadsCompletely) {
    TestDatabase t;
    t.Exec(kClienteCompleto);
    TCliente c;
    c.SetCodigo(50);
    auto q = t.NewQuery();
    ASSERT_EQ(c.Cargar(*q), 1);
    EXPECT_FALSE(q->Active());
    EXPECT_TRUE(c.GetCargado());
    EXPECT_FALSE(c.GetNuevo());
    EXPECT_EQ(c.GetCID(), "CID-50");
    EXPECT_EQ(c.GetNombre(), "Bodegas Sol");
    EXPECT_EQ(c.GetFechaAlta(), rtl::EncodeDate(2020, 2, 3));
    // The fixture stores TARIFA_REP as the text '2', and the getter gives the number 2.
    EXPECT_EQ(c.GetTarifaRep(), 2);
    EXPECT_TRUE(c.GetLopdFirmado());
    EXPECT_EQ(c.GetFormaPago().GetCodigo(), 3);
    EXPECT_EQ(c.GetFormaPago().GetDescripcion(), "Transferencia");
    EXPECT_EQ(c.GetRuta().GetCodigo(), "R1");
    EXPECT_EQ(c.GetRuta().GetDescripcion(), "Ruta norte");
    EXPECT_EQ(c.GetBanco().GetEntidad(), 2100u);
    EXPECT_EQ(c.GetBanco().GetSucursal(), 1234u);
    EXPECT_EQ(c.GetBanco().GetNombreEntidad(), "Caja Uno");
    EXPECT_EQ(c.GetBanco().GetBic(), "CAJUESBBXXX");
    EXPECT_EQ(c.GetCuentaBancaria().GetCuenta(), 12345678901.0);
    EXPECT_EQ(c.GetCuentaBancaria().GetIban(), "ES7621001234451234567890");
    // The account points to the bank object inside the same customer, not to a bank of its own, so
    // a change to the customer's bank is seen through the account too. Copying has to preserve
    // this link within the new customer.
    EXPECT_EQ(c.GetCuentaBancaria().GetBanco(), &c.GetBanco());
    EXPECT_EQ(c.GetGrupo().GetCodigo(), "MAY");
    EXPECT_EQ(c.GetGrupo().GetDescripcion(), "Mayoristas");
    EXPECT_EQ(c.GetTarjeta().GetNumero(), "T-50");
    EXPECT_EQ(c.GetTarjeta().GetSaldo(), 120);
    EXPECT_EQ(c.GetTarjeta().GetSaldoConsol(), 100);
    EXPECT_TRUE(c.GetTarjeta().GetActiva());
    EXPECT_EQ(c.GetTarjeta().GetTipoTarjeta().GetCodigo(), 2);
    EXPECT_EQ(c.GetTarjeta().GetTipoTarjeta().GetDescripcion(), "Oro");
    EXPECT_EQ(c.GetTarjeta().GetTipoTarjeta().GetImporteAcum(), 10);
    // The card keeps a pointer back to its customer, which ties the card's use to the lifetime of
    // c.
    EXPECT_EQ(c.GetTarjeta().GetCliente(), &c);
    EXPECT_EQ(c.GetTablaDtos().GetCodigo(), 4);
    EXPECT_EQ(c.GetCentros().GetCodigoOC(), "OC1");
    EXPECT_EQ(c.GetCentros().GetOC().Nombre, "Intervención");
    EXPECT_EQ(c.GetCentros().GetOC().Pais.GetNombre(), "España");
    // Province and country names come from their own tables, not the row.
    EXPECT_EQ(c.GetProvinciaTexto(), "Barna");
    EXPECT_EQ(c.GetPaisTexto(), "Spain");
    EXPECT_EQ(c.GetProvincia().GetNombre(), "Barcelona");
    EXPECT_EQ(c.GetProvincia().GetAutonomia(), "Cataluña");
    EXPECT_EQ(c.GetPais().GetCodigo(), 724);
    EXPECT_EQ(c.GetPais().GetNombre(), "España");

    auto& direcciones = c.GetDireccionesEnvio();
    ASSERT_EQ(direcciones.size(), 3u);
    // Addresses come back by NUMERO and not in the order they were inserted: the rows were stored
    // as 5, 2, 9 and load as 2, 5, 9, that is Calle A, B and C. The order matters because saving
    // numbers them again by their position in this list.
    EXPECT_EQ(direcciones[0]->Direccion, "Calle A");
    EXPECT_EQ(direcciones[1]->Direccion, "Calle B");
    EXPECT_EQ(direcciones[2]->Direccion, "Calle C");
    ASSERT_EQ(c.GetContactos().size(), 1u);
    EXPECT_EQ(c.GetContactos()[0]->Nombre, "Marta");
    auto& observaciones = c.GetObservacionesSeguimiento();
    ASSERT_EQ(observaciones.size(), 2u);
    // Remarks load newest first, the reverse of how the script stores them. The one dated
    // 2024-04-01 is newer still, but it belongs to customer 51 and must not appear.
    EXPECT_EQ(*observaciones[0]->GetObservaciones(), "reciente");
    EXPECT_EQ(*observaciones[1]->GetObservaciones(), "antigua");
    EXPECT_EQ(observaciones[0]->GetFecha(), rtl::EncodeDate(2024, 3, 5));
    EXPECT_EQ(observaciones[0]->GetCliente(), &c);
    EXPECT_TRUE(c.GetSubcuentas().empty());
    EXPECT_TRUE(c.GetAutomoviles().empty());
}

TEST(ClienteCargaTest, MissingJoinedRowsKeepTheCustomersOwnCodes) {
    TestDatabase t;
    // The codes in this row point to a route, payment method, group and card type that have no
    // rows in their tables. Such a customer must still load, so the joins may not drop the row.
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, RUTA_, FORMAPAGO_, GRUPO, TFIDE_NUMERO_, TFIDE_TIPO_, PROVINCIA_, "
           "PAIS_) VALUES (60, 'Sin tablas', 'RX', 9, 'NOGRUPO', 'T-60', 7, 8, NULL);");
    TCliente c;
    c.SetCodigo(60);
    auto q = t.NewQuery();
    ASSERT_EQ(c.Cargar(*q), 1);
    EXPECT_EQ(c.GetRuta().GetCodigo(), "RX");
    EXPECT_EQ(c.GetFormaPago().GetCodigo(), 9);
    EXPECT_EQ(c.GetTarjeta().GetTipoTarjeta().GetCodigo(), 7);
    // The group code is only taken from the group's own row.
    EXPECT_EQ(c.GetGrupo().GetCodigo(), "");
    // A NULL country leaves the default country, whose name the update writes.
    EXPECT_EQ(c.GetPais().GetCodigo(), 724);
    auto s = t.NewStatement();
    // Saving right after loading shows what a missing joined row costs. The route RX and card type
    // 7 survive because the object kept them, whereas NOGRUPO was not taken over and the update
    // writes NULL in its place.
    EXPECT_EQ(c.Actualizar(*s), 1);
    EXPECT_EQ(ColumnaCliente(t, 60, "GRUPO"), "<NULL>");
    EXPECT_EQ(ColumnaCliente(t, 60, "PAIS_"), "724");
    EXPECT_EQ(ColumnaCliente(t, 60, "PAIS"), "España");
    EXPECT_EQ(ColumnaCliente(t, 60, "RUTA_"), "RX");
    EXPECT_EQ(ColumnaCliente(t, 60, "TFIDE_TIPO_"), "7");
}

// The default for a card's active flag depends on how the customer came about. A new object starts
// with an active card, but loading a row whose card columns are NULL sets the flag to false, so an
// active flag alone does not prove that the customer has a card.
TEST(ClienteCargaTest, ACardlessRowReadsAsAnInactiveEmptyCard) {
    TestDatabase t;
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (61, 'Sin tarjeta');");
    TCliente c;
    EXPECT_TRUE(c.GetTarjeta().GetActiva());  // a new card is active
    c.SetCodigo(61);
    auto q = t.NewQuery();
    ASSERT_EQ(c.Cargar(*q), 1);
    EXPECT_EQ(c.GetTarjeta().GetNumero(), "");
    EXPECT_EQ(c.GetTarjeta().GetSaldo(), 0);
    EXPECT_EQ(c.GetTarjeta().GetFechaConsol(), 0);
    EXPECT_FALSE(c.GetTarjeta().GetActiva());
    EXPECT_EQ(c.GetTarjeta().GetTipoTarjeta().GetCodigo(), 0);
}

TEST(ClienteCargaTest, CargarOfAMissingCodeChangesNothing) {
    TestDatabase t;
    TCliente c;
    c.SetNombre("Sin guardar");
    // Name, list and flag are given values that a load would overwrite. They all survive, which
    // means that Cargar looks for the row before it resets the object; clearing first would lose
    // unsaved work when the code does not exist.
    c.GetDireccionesEnvio().push_back(Direccion("Calle", 8, "Barcelona"));
    c.SetSubcuentasModificadas(true);
    c.SetCodigo(404);
    auto q = t.NewQuery();
    EXPECT_EQ(c.Cargar(*q), 0);
    EXPECT_EQ(c.GetNombre(), "Sin guardar");
    EXPECT_EQ(c.GetDireccionesEnvio().size(), 1u);
    EXPECT_TRUE(c.GetSubcuentasModificadas());
    EXPECT_TRUE(c.GetNuevo());
}

// The fields a round trip through CLIENTE must keep.
void ExpectIguales(TCliente& a, TCliente& b) {
    EXPECT_EQ(a.GetCodigo(), b.GetCodigo());
    // FECHAALTA is checked by whole days because the object that was inserted holds a time of day
    // as well. The floor drops the fraction of a day from both values.
    EXPECT_EQ(std::floor(a.GetFechaAlta()), std::floor(b.GetFechaAlta()));
    EXPECT_EQ(a.GetNombre(), b.GetNombre());
    EXPECT_EQ(a.GetNIF(), b.GetNIF());
    EXPECT_EQ(a.GetApellido1(), b.GetApellido1());
    EXPECT_EQ(a.GetDireccion(), b.GetDireccion());
    EXPECT_EQ(a.GetPoblacion(), b.GetPoblacion());
    EXPECT_EQ(a.GetCPostal(), b.GetCPostal());
    EXPECT_EQ(a.GetEmail(), b.GetEmail());
    EXPECT_EQ(a.GetTlfMovil(), b.GetTlfMovil());
    EXPECT_EQ(a.GetTarifa(), b.GetTarifa());
    EXPECT_EQ(a.GetActivo(), b.GetActivo());
    EXPECT_EQ(a.GetCEE(), b.GetCEE());
    EXPECT_EQ(a.GetTipoOper(), b.GetTipoOper());
    EXPECT_EQ(a.GetCtaContable(), b.GetCtaContable());
    EXPECT_EQ(a.GetCtaConAnticipos(), b.GetCtaConAnticipos());
    EXPECT_EQ(a.GetConRecargo(), b.GetConRecargo());
    EXPECT_EQ(a.GetEFacturable(), b.GetEFacturable());
    EXPECT_EQ(a.GetEnvioDocsEmail(), b.GetEnvioDocsEmail());
    EXPECT_EQ(a.GetNCopiasDocs(), b.GetNCopiasDocs());
    EXPECT_EQ(a.GetTarifaRep(), b.GetTarifaRep());
    EXPECT_EQ(a.GetControlRiesgo(), b.GetControlRiesgo());
    EXPECT_EQ(a.GetControlRiesgoEn(), b.GetControlRiesgoEn());
    EXPECT_EQ(a.GetEnvioFelicitaciones(), b.GetEnvioFelicitaciones());
    EXPECT_EQ(a.GetEnvioPromociones(), b.GetEnvioPromociones());
    EXPECT_EQ(a.GetEnvioRecordCitas(), b.GetEnvioRecordCitas());
    EXPECT_EQ(a.GetSincronizado(), b.GetSincronizado());
    EXPECT_EQ(a.GetLopdFirmado(), b.GetLopdFirmado());
    // The tolerance is in days: 1e-6 is about 0.09 seconds, enough for the rounding of a stored
    // timestamp but not for a second stamp taken noticeably later.
    EXPECT_NEAR(a.GetTimeUpdate(), b.GetTimeUpdate(), 1e-6);
    EXPECT_EQ(a.GetProvincia().GetCodigo(), b.GetProvincia().GetCodigo());
    EXPECT_EQ(a.GetProvincia().GetNombre(), b.GetProvincia().GetNombre());
    EXPECT_EQ(a.GetPais().GetCodigo(), b.GetPais().GetCodigo());
    EXPECT_EQ(a.GetPais().GetNombre(), b.GetPais().GetNombre());
    EXPECT_EQ(a.GetMunicipio().GetCodigo(), b.GetMunicipio().GetCodigo());
    EXPECT_EQ(a.GetFormaPago().GetCodigo(), b.GetFormaPago().GetCodigo());
    EXPECT_EQ(a.GetRuta().GetCodigo(), b.GetRuta().GetCodigo());
    EXPECT_EQ(a.GetGrupo().GetCodigo(), b.GetGrupo().GetCodigo());
    EXPECT_EQ(a.GetVendedor().GetVendedor(), b.GetVendedor().GetVendedor());
    EXPECT_EQ(a.GetTarjeta().GetNumero(), b.GetTarjeta().GetNumero());
    EXPECT_EQ(a.GetCentros().GetCodigoOC(), b.GetCentros().GetCodigoOC());
    // The loop below indexes both lists with one counter, so different sizes have to end the
    // helper here. An ASSERT returns from this function only; the calling test goes on.
    ASSERT_EQ(a.GetDireccionesEnvio().size(), b.GetDireccionesEnvio().size());
    for (size_t i = 0; i < a.GetDireccionesEnvio().size(); ++i) {
        EXPECT_EQ(a.GetDireccionesEnvio()[i]->Direccion, b.GetDireccionesEnvio()[i]->Direccion);
        EXPECT_EQ(a.GetDireccionesEnvio()[i]->Provincia.GetCodigo(), b.GetDireccionesEnvio()[i]->Provincia.GetCodigo());
    }
}

TEST(ClienteEscrituraTest, TheShopImportSequenceStoresANewCustomer) {
    TestDatabase t;
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (1, 'Uno');"
           "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (2, 'Dos');");
    auto q = t.NewQuery();
    auto s = t.NewStatement();
    TCliente c;
    // Limpiar has to come first, since it sets the code back to 0 and would wipe the fields filled
    // in below. It also gives the registration date, operation type 01 and active flag S that the
    // stored row is later checked for.
    c.Limpiar();
    // Codes 1 and 2 are taken, so the lowest free one in the range is 3. The code is only looked
    // up, not reserved: it belongs to this customer once the insert has stored it.
    c.SetCodigo(c.PrimerCodigoLibre(*q, 1, 999999));
    ASSERT_EQ(c.GetCodigo(), 3);
    c.SetNombre("Lucía Pérez");
    c.SetNIF("12345678Z");
    c.SetEmail("lucia@example.com");
    c.SetDireccion("Gran Vía 1");
    c.SetCPostal("28013");
    c.SetPoblacion("Madrid");
    c.SetTlfMovil("600000000");
    c.SetEnvioDocsEmail(true);
    c.GetProvincia().SetCodigo(28);
    c.GetProvincia().GetPais().SetCodigo(724);
    // Only the codes 28 and 724 were set. This load fetches the names, and the insert then writes
    // "Madrid" to the PROVINCIA text column next to the code in PROVINCIA_.
    c.GetProvincia().Cargar(*q);
    // Both accounts are ten digits long: root 430 or 438, six zeros and the code 3. The call also
    // stores them in the customer, from where the insert takes them.
    EXPECT_EQ(c.GenerarCuentasContables(10), "4300000003,4380000003");
    c.GetDireccionesEnvio().push_back(Direccion("Calle Mayor 5", 28, "Madrid"));
    c.GetDireccionesEnvio().back()->Cliente = &c;

    EXPECT_EQ(c.Insertar(*s), 1);
    EXPECT_FALSE(c.GetNuevo());
    // Inserting ends the new state but does not count as a load, so after it both flags are false.
    // Code that tests only one of them would misjudge a customer in this state.
    EXPECT_FALSE(c.GetCargado());
    EXPECT_EQ(t.Count("DIRECCIONENVIO"), 0);  // the insert writes no address
    // Addresses need this separate call after the customer row has been written, unlike the
    // remarks, which Insertar writes itself.
    c.InsertarDireccionesEnvio(*s);

    // Each pair is a column and its stored value as text. An unset value is stored in one of
    // several ways: texts such as APELLIDO1 as empty strings, codes such as RUTA_ as NULL, and
    // dates such as FECHAULTFACTURA as 1899-12-30, the day a TDateTime of 0 stands for.
    // LOPD_FECFIRMA is an exception among the dates and becomes NULL. Readers of these columns
    // have to expect the form given here.
    struct Caso {
        const char* columna;
        const char* valor;
    } casos[] = {
        {"NOMBRE", "Lucía Pérez"},
        {"NIF", "12345678Z"},
        {"APELLIDO1", ""},  // empty texts are stored empty, not NULL
        {"WWW", ""},
        {"PROVINCIA", "Madrid"},
        {"PAIS", "España"},
        {"PROVINCIA_", "28"},
        {"PAIS_", "724"},
        {"CTACONTABLE", "4300000003"},
        {"CTACONANTICIPOS", "4380000003"},
        {"TARIFA", "1"},
        {"ACTIVO", "S"},
        {"CEE", "N"},
        {"TIPOOPER", "01"},
        {"CONRECARGO", "N"},
        {"ENVIO_DOCS_EMAIL", "S"},
        {"NCOPIASDOCS", "1"},
        {"TARIFA_REP", "1"},
        {"INTST_TIPO", "E"},
        {"CONTROL_RIESGO", "N"},
        {"CONTROL_RIESGO_EN", "F"},
        {"ENVIO_FELICITACIONES", "S"},
        {"ENVIO_PROMOCIONES", "N"},
        {"ENVIO_RECORDCITAS", "S"},
        {"SINCRONIZADO", "N"},
        {"ES_AGENCIA", "N"},
        {"IDSINQRO", "0"},
        {"FECHAULTFACTURA", "1899-12-30"},
        {"ULT_FELICITACION", "1899-12-30"},
        {"IIF(FECHAALTA = CURRENT_DATE, 'si', 'no')", "si"},
        {"FORMAPAGO_", "<NULL>"},
        {"RUTA_", "<NULL>"},
        {"GRUPO", "<NULL>"},
        {"VENDEDOR_CLI", "<NULL>"},
        {"ENTIDAD", "<NULL>"},
        {"SUCURSAL", "<NULL>"},
        {"CUENTA_", "<NULL>"},
        {"TABLA_DTOS", "<NULL>"},
        {"MUNICIPIO_", "<NULL>"},
        {"MUNICIPIO", "<NULL>"},
        {"INTST_CONDICIONES_", "<NULL>"},
        {"INTST_NATURALEZA_", "<NULL>"},
        {"OC_CODIGO", "<NULL>"},
        {"ENTIDAD_COBRO", "<NULL>"},
        {"CUENTA_COBRO", "<NULL>"},
        {"TFIDE_NUMERO_", "<NULL>"},
        {"TFIDE_SALDO", "<NULL>"},
        {"TFIDE_ACTIVA", "<NULL>"},
        {"LOPD_FECFIRMA", "<NULL>"},
        {"LOPD_FIRMADO", "<NULL>"},
        {"SEXO", "<NULL>"},
        {"NOMBREPILA", "<NULL>"},
        {"ADULTO", "<NULL>"},
        {"HUESPED_", "<NULL>"},
        {"NSOPORTE", "<NULL>"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.columna);
        // columna may be an expression as well as a name. The registration date uses an IIF
        // against CURRENT_DATE, which gives 'si' whatever day the test runs.
        EXPECT_EQ(ColumnaCliente(t, 3, caso.columna), caso.valor);
    }
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM DIRECCIONENVIO WHERE CLIENTE_ = 3"), "1");
    EXPECT_EQ(Columna(t, "DIRECCIONENVIO", "NUMERO", "CLIENTE_ = 3"), "1");
    EXPECT_EQ(Columna(t, "DIRECCIONENVIO", "ENVIO_DIRECCION", "CLIENTE_ = 3"), "Calle Mayor 5");

    // A second object reads the row back, so the comparison covers what was really stored and not
    // what the first object still holds in memory.
    TCliente cargado;
    cargado.SetCodigo(3);
    ASSERT_EQ(cargado.Cargar(*q), 1);
    ExpectIguales(c, cargado);
}

TEST(ClienteEscrituraTest, InsertValueRules) {
    // preparar changes a cleared customer before it is inserted, and columnas lists the stored
    // columns to check. Each case covers a rule about when a value counts as absent: a payment
    // method of -1 and a salesperson "0" both become NULL, while 4 and "V7" are stored as given.
    struct Caso {
        const char* nombre;
        std::function<void(TCliente&)> preparar;
        std::vector<std::pair<const char*, const char*>> columnas;
    } casos[] = {
        {"payment method -1 is none", [](TCliente& c) { c.GetFormaPago().SetCodigo(-1); }, {{"FORMAPAGO_", "<NULL>"}}},
        {"payment method", [](TCliente& c) { c.GetFormaPago().SetCodigo(4); }, {{"FORMAPAGO_", "4"}}},
        {"salesperson 0", [](TCliente& c) { c.GetVendedor().SetVendedor("0"); }, {{"VENDEDOR_CLI", "<NULL>"}}},
        {"salesperson", [](TCliente& c) { c.GetVendedor().SetVendedor("V7"); }, {{"VENDEDOR_CLI", "V7"}}},
        {"bank entity 0 with a branch",
         [](TCliente& c) {
             // The customer's own bank is treated as a pair: with branch 5 the entity is stored as
             // 0, although both are NULL when neither is set. In the collection bank each part
             // stands alone, so entity 0 becomes NULL beside the same branch 5.
             c.GetBanco().SetSucursal(5);
             c.GetBancoCobro().SetSucursal(5);
         },
         {{"ENTIDAD", "0"}, {"SUCURSAL", "5"}, {"ENTIDAD_COBRO", "<NULL>"}, {"SUCURSAL_COBRO", "5"}}},
        {"eleven-digit accounts",
         [](TCliente& c) {
             // Account numbers are held as doubles. Eleven digits exceed a 32-bit integer, whose
             // maximum is 2147483647, but a double represents them exactly, so they must reach the
             // column without rounding or an exponent.
             c.GetCuentaBancaria().SetCuenta(12345678901.0);
             c.GetCuentaCobro().SetCuenta(98765432109.0);
         },
         {{"CUENTA_", "12345678901"}, {"CUENTA_COBRO", "98765432109"}}},
        {"card without number",
         [](TCliente& c) {
             // The card number decides whether there is a card. Without it the balances 5 and 3
             // are not stored, and the card columns checked here are NULL.
             c.GetTarjeta().SetSaldo(5);
             c.GetTarjeta().SetSaldoConsol(3);
         },
         {{"TFIDE_SALDO", "<NULL>"}, {"TFIDE_SALDO_CONSOL", "<NULL>"}, {"TFIDE_TIPO_", "<NULL>"}}},
        {"card",
         [](TCliente& c) {
             // With a number the other card values are written too, and the inactive flag becomes
             // N where the cardless case leaves NULL.
             c.GetTarjeta().SetNumero("T1");
             c.GetTarjeta().SetSaldo(5);
             c.GetTarjeta().SetActiva(false);
             c.GetTarjeta().GetTipoTarjeta().SetCodigo(2);
         },
         {{"TFIDE_NUMERO_", "T1"}, {"TFIDE_SALDO", "5"}, {"TFIDE_ACTIVA", "N"}, {"TFIDE_TIPO_", "2"}}},
        {"province object wins over the text",
         [](TCliente& c) {
             // The customer has both a province text and a province object. When the object has a
             // name, that name goes to the PROVINCIA column and "Otra" is dropped.
             c.SetProvincia("Otra");
             c.GetProvincia().SetNombre("Madrid");
         },
         {{"PROVINCIA", "Madrid"}}},
        {"centres and discount table",
         [](TCliente& c) {
             // The centre codes are checked one by one: the empty OG code becomes NULL although
             // the OC code is set.
             c.GetCentros().SetCodigoOC("OC9");
             c.GetTablaDtos().SetCodigo(6);
         },
         {{"OC_CODIGO", "OC9"}, {"OG_CODIGO", "<NULL>"}, {"TABLA_DTOS", "6"}}},
        {"intrastat",
         [](TCliente& c) {
             // Condition and port are stored as set and the untouched region column is NULL, while
             // the type keeps its default E.
             c.SetIntstCondiciones("EXW");
             c.SetIntstPuerto(3);
         },
         {{"INTST_CONDICIONES_", "EXW"}, {"INTST_PUERTO_", "3"}, {"INTST_REG_", "<NULL>"}, {"INTST_TIPO", "E"}}},
    };
    for (auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A database per case lets each one insert code 7 without meeting the row of the case
        // before.
        TestDatabase t;
        TCliente c;
        c.Limpiar();
        c.SetCodigo(7);
        caso.preparar(c);
        auto s = t.NewStatement();
        ASSERT_EQ(c.Insertar(*s), 1);
        // The column name is added to the message because one case can check several columns.
        for (const auto& [columna, valor] : caso.columnas) EXPECT_EQ(ColumnaCliente(t, 7, columna), valor) << columna;
    }
}

TEST(ClienteEscrituraTest, RowReadValuesTravelToTheirColumns) {
    TestDatabase t;
    TCliente c;
    c.Limpiar();
    // Reading a row is used here to set fields, several of which the other tests do not set
    // directly. Each value differs from its default, such as price list 2 against 1, so a field
    // that is left out of the insert or sent to the wrong column changes a result. LeerDeDataSet
    // writes over the cleared state, hence Limpiar comes before it.
    c.LeerDeDataSet(*Fila(t, "8 AS CLIENTE_, 2 AS TARIFA_REP, 1 AS LOPD_FIRMADO, "
                            "CAST('2023-05-06 10:30:00' AS TIMESTAMP) AS LOPD_FECFIRMA, 'M' AS SEXO, "
                            "5 AS MUNICIPIO_, 'Getafe' AS MUNICIPIO, 'S' AS CONTROL_RIESGO, 'A' AS CONTROL_RIESGO_EN"));
    auto s = t.NewStatement();
    ASSERT_EQ(c.Insertar(*s), 1);
    EXPECT_EQ(ColumnaCliente(t, 8, "TARIFA_REP"), "2");
    EXPECT_EQ(ColumnaCliente(t, 8, "LOPD_FIRMADO"), "1");
    // The signature date keeps its time of day; Firebird prints a timestamp with four decimals of
    // a second.
    EXPECT_EQ(ColumnaCliente(t, 8, "LOPD_FECFIRMA"), "2023-05-06 10:30:00.0000");
    EXPECT_EQ(ColumnaCliente(t, 8, "SEXO"), "M");
    EXPECT_EQ(ColumnaCliente(t, 8, "MUNICIPIO_"), "5");
    EXPECT_EQ(ColumnaCliente(t, 8, "MUNICIPIO"), "Getafe");
    EXPECT_EQ(ColumnaCliente(t, 8, "CONTROL_RIESGO"), "S");
    EXPECT_EQ(ColumnaCliente(t, 8, "CONTROL_RIESGO_EN"), "A");
}

TEST(ClienteEscrituraTest, InsertStampsTheRegistrationDateAndWritesTheRemarks) {
    TestDatabase t;
    TCliente c;
    c.SetCodigo(9);
    ASSERT_EQ(c.GetFechaAlta(), 0);
    // Adding 0.5 to a TDateTime means noon. The stored remark is expected as plain 2024-05-01, so
    // the time of day does not reach the FECHA column.
    c.GetObservacionesSeguimiento().push_back(Observacion(rtl::EncodeDate(2024, 5, 1) + 0.5, "primera"));
    c.GetObservacionesSeguimiento().push_back(Observacion(rtl::EncodeDate(2024, 6, 1), "segunda"));
    auto s = t.NewStatement();
    ASSERT_EQ(c.Insertar(*s), 1);
    // A registration date of 0 means not set, and Insertar replaces it in the object as well as in
    // the row. After the call the object agrees with what was stored, apart from the time of day.
    EXPECT_NEAR(c.GetFechaAlta(), rtl::Now(), 1.0 / 24);
    EXPECT_NE(c.GetFechaAlta(), std::floor(c.GetFechaAlta()));  // date and time
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM OBSERVACIONES WHERE CLIENTE_ = 9"), "2");
    EXPECT_EQ(Columna(t, "OBSERVACIONES", "FECHA", "OBSERVACIONES = 'primera'"), "2024-05-01");
}

TEST(ClienteEscrituraTest, AFailedInsertWritesNoRemarkAndKeepsTheFlags) {
    TestDatabase t;
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (10, 'Existente');");
    TCliente c;
    c.SetCodigo(10);
    c.GetObservacionesSeguimiento().push_back(Observacion(rtl::EncodeDate(2024, 5, 1), "nota"));
    auto s = t.NewStatement();
    // Code 10 is already stored, so the insert fails and, unlike a failed Eliminar, throws to the
    // caller. No remark may be left behind, since it would attach itself to the existing customer
    // 10. The object stays new, so the caller can give it another code and insert again.
    EXPECT_THROW(c.Insertar(*s), rtl::Exception);
    EXPECT_TRUE(c.GetNuevo());
    EXPECT_EQ(t.Count("OBSERVACIONES"), 0);
}

// A stored customer 40 with two remarks, two addresses, a contact, a
// sub-account, a vehicle and the columns only the insert writes.
const char* const kClienteGuardado = R"(
INSERT INTO CLIENTE (CLIENTE_, NOMBRE, FORMAPAGO_, NOMBREPILA, ES_AGENCIA, NSOPORTE, IDSINQRO, HUESPED_)
  VALUES (40, 'Guardado', 2, 'Pila', 'S', 'SOP', 77, 5);
INSERT INTO OBSERVACIONES VALUES (40, '2024-01-01', 'a');
INSERT INTO OBSERVACIONES VALUES (40, '2024-01-02', 'b');
INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION) VALUES (40, 2, 'Dos');
INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION) VALUES (40, 5, 'Cinco');
INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (40, 3, 'Pablo');
INSERT INTO SUBCUENTA (NUMERO, CLIENTE_, DESCRIPCION) VALUES (1, 40, 'Vieja');
INSERT INTO AUTOMOVIL (CLIENTE_, MATRICULA_, MODELO) VALUES (40, 'OLD-1', 'Viejo');
)";

// The customer row as a document takes it: the same row as a full load,
// none of the lists, and never written back over the stored lists.
TEST(ClienteEscrituraTest, ARowOnlyLoadReadsTheRowAndIsNeverSavedOverTheStoredLists) {
    TestDatabase t;
    t.Exec(kClienteGuardado);
    t.Exec("UPDATE CLIENTE SET OBSERVACIONES = 'Paga tarde', OBS_ESTADO = 'Revisar' WHERE CLIENTE_ = 40");
    auto q = t.NewQuery();
    auto s = t.NewStatement();
    TCliente completo;
    completo.SetCodigo(40);
    ASSERT_EQ(completo.Cargar(*q), 1);
    EXPECT_EQ(completo.GetObservaciones(), "Paga tarde");
    EXPECT_EQ(completo.GetObsEstado(), "Revisar");
    TCliente ficha;
    // The address put in beforehand shows that CargarFicha empties the lists and does not just
    // leave them unfilled.
    ficha.GetDireccionesEnvio().push_back(std::make_unique<TDireccionEnvio>());
    ficha.SetCodigo(40);
    ASSERT_EQ(ficha.CargarFicha(*q), 1);
    EXPECT_TRUE(ficha.GetCargado());
    EXPECT_EQ(ficha.GetNombre(), completo.GetNombre());
    EXPECT_EQ(ficha.GetFormaPago().GetCodigo(), completo.GetFormaPago().GetCodigo());
    EXPECT_EQ(ficha.GetProvincia().GetNombre(), completo.GetProvincia().GetNombre());
    EXPECT_TRUE(ficha.GetDireccionesEnvio().empty());
    EXPECT_TRUE(ficha.GetContactos().empty());
    EXPECT_TRUE(ficha.GetObservacionesSeguimiento().empty());
    // nor the row's two remark texts
    EXPECT_EQ(ficha.GetObservaciones(), "");
    EXPECT_EQ(ficha.GetObsEstado(), "");
    EXPECT_EQ(ficha.GetNIF(), completo.GetNIF());
    EXPECT_EQ(ficha.GetDto(), completo.GetDto());
    // The emptiness checked above proves something only if customer 40 does have stored addresses,
    // which the full load confirms.
    ASSERT_FALSE(completo.GetDireccionesEnvio().empty());

    // The counts of addresses, contacts and remarks are joined into one text, "2|1|2" for this
    // fixture, so a single comparison covers the three tables.
    const std::string antes = t.Scalar("SELECT COUNT(*) FROM DIRECCIONENVIO WHERE CLIENTE_ = 40") + "|" +
                              t.Scalar("SELECT COUNT(*) FROM CONTACTOCLI WHERE CLIENTE_ = 40") + "|" +
                              t.Scalar("SELECT COUNT(*) FROM OBSERVACIONES WHERE CLIENTE_ = 40");
    ficha.SetNombre("Otro");
    // Actualizar rewrites the stored lists from those in memory. After CargarFicha these are
    // empty, so saving would delete the customer's addresses, contacts and remarks. The call
    // throws instead, and neither the lists nor the new name reach the database.
    EXPECT_THROW(ficha.Actualizar(*s), rtl::Exception);
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM DIRECCIONENVIO WHERE CLIENTE_ = 40") + "|" +
                  t.Scalar("SELECT COUNT(*) FROM CONTACTOCLI WHERE CLIENTE_ = 40") + "|" +
                  t.Scalar("SELECT COUNT(*) FROM OBSERVACIONES WHERE CLIENTE_ = 40"),
              antes);
    EXPECT_NE(ColumnaCliente(t, 40, "NOMBRE"), "Otro");
    // A full load makes it a customer that can be saved again.
    ASSERT_EQ(ficha.Cargar(*q), 1);
    EXPECT_EQ(ficha.Actualizar(*s), 1);
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM DIRECCIONENVIO WHERE CLIENTE_ = 40") + "|" +
                  t.Scalar("SELECT COUNT(*) FROM CONTACTOCLI WHERE CLIENTE_ = 40") + "|" +
                  t.Scalar("SELECT COUNT(*) FROM OBSERVACIONES WHERE CLIENTE_ = 40"),
              antes);
}

TEST(ClienteEscrituraTest, UpdateReplacesDependentsAndKeepsInsertOnlyColumns) {
    TestDatabase t;
    t.Exec(kClienteGuardado);
    auto q = t.NewQuery();
    auto s = t.NewStatement();
    TCliente c;
    c.SetCodigo(40);
    ASSERT_EQ(c.Cargar(*q), 1);
    // This removes "Dos", the address numbered 2. The remaining "Cinco" was stored as 5 and is
    // saved as number 1, because numbers follow the position in the list. The single contact goes
    // from 3 to 1 in the same way, so other code cannot rely on these numbers to identify a row
    // for good.
    c.GetDireccionesEnvio().erase(c.GetDireccionesEnvio().begin());
    c.GetObservacionesSeguimiento().push_back(Observacion(rtl::EncodeDate(2024, 2, 1), "c"));
    // The update treats special values differently from the insert. A date of 0 is written as
    // 1899-12-30 and not replaced by the current time, and payment method -1 is stored as -1 where
    // the insert stores NULL.
    c.SetFechaAlta(0);
    c.GetFormaPago().SetCodigo(-1);
    EXPECT_EQ(c.Actualizar(*s), 1);
    EXPECT_TRUE(c.GetCargado());
    EXPECT_FALSE(c.GetNuevo());
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM OBSERVACIONES WHERE CLIENTE_ = 40"), "3");
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM DIRECCIONENVIO WHERE CLIENTE_ = 40"), "1");
    EXPECT_EQ(Columna(t, "DIRECCIONENVIO", "NUMERO", "CLIENTE_ = 40"), "1");
    EXPECT_EQ(Columna(t, "DIRECCIONENVIO", "ENVIO_DIRECCION", "CLIENTE_ = 40"), "Cinco");
    EXPECT_EQ(Columna(t, "CONTACTOCLI", "NUMEROCONT_", "CLIENTE_ = 40"), "1");
    EXPECT_EQ(ColumnaCliente(t, 40, "FECHAALTA"), "1899-12-30");
    EXPECT_EQ(ColumnaCliente(t, 40, "FORMAPAGO_"), "-1");
    // The columns from here on are written by the insert but left alone by the update. The values
    // come straight from the fixture's script, and an update that included them would overwrite
    // them with what the object holds.
    EXPECT_EQ(ColumnaCliente(t, 40, "NOMBREPILA"), "Pila");
    EXPECT_EQ(ColumnaCliente(t, 40, "ES_AGENCIA"), "S");
    EXPECT_EQ(ColumnaCliente(t, 40, "NSOPORTE"), "SOP");
    EXPECT_EQ(ColumnaCliente(t, 40, "IDSINQRO"), "77");
    EXPECT_EQ(ColumnaCliente(t, 40, "HUESPED_"), "5");
}

// Sub-accounts and vehicles are saved only on request because Cargar does not bring the stored
// ones into the lists. An update that always rewrote them would delete rows the object knows
// nothing about. The four combinations show that the two flags work independently.
TEST(ClienteEscrituraTest, UpdateRewritesSubaccountsAndVehiclesOnlyWhenFlagged) {
    struct Caso {
        bool subcuentas, automoviles;
    } casos[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(testing::Message() << "sub-accounts " << caso.subcuentas << ", vehicles " << caso.automoviles);
        TestDatabase t;
        t.Exec(kClienteGuardado);
        auto q = t.NewQuery();
        auto s = t.NewStatement();
        TCliente c;
        c.SetCodigo(40);
        ASSERT_EQ(c.Cargar(*q), 1);
        // With the flag set the table ends with just this sub-account: had Cargar read "Vieja"
        // into the list, two rows would be stored. A caller that sets the flag must first fill the
        // list with everything it wants to keep.
        auto sc = std::make_unique<TSubcuenta>();
        sc->SetNumero(2);
        sc->Descripcion = "Nueva";
        c.GetSubcuentas().push_back(std::move(sc));
        auto a = std::make_unique<TAutomovil>();
        a->SetMatricula("NEW-1");
        // The vehicle is given the customer's code by hand. The sub-account above is not, and its
        // row still gets CLIENTE_ 40 from the customer being saved.
        a->GetCliente().SetCodigo(40);
        c.GetAutomoviles().push_back(std::move(a));
        c.SetSubcuentasModificadas(caso.subcuentas);
        c.SetAutomovilesModificados(caso.automoviles);
        ASSERT_EQ(c.Actualizar(*s), 1);
        EXPECT_EQ(Columna(t, "SUBCUENTA", "DESCRIPCION", "CLIENTE_ = 40"), caso.subcuentas ? "Nueva" : "Vieja");
        // One row either way: the rewrite deletes the stored rows before it inserts the list, and
        // without the flag nothing is touched.
        EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM SUBCUENTA"), "1");
        EXPECT_EQ(Columna(t, "AUTOMOVIL", "MATRICULA_", "CLIENTE_ = 40"), caso.automoviles ? "NEW-1" : "OLD-1");
        EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM AUTOMOVIL"), "1");
        // The update leaves the change flags as they are.
        EXPECT_EQ(c.GetSubcuentasModificadas(), caso.subcuentas);
        EXPECT_EQ(c.GetAutomovilesModificados(), caso.automoviles);
    }
}

TEST(ClienteEscrituraTest, UpdateOfACodeWithoutRowLeavesItsStoredDependents) {
    TestDatabase t;
    t.Exec("INSERT INTO OBSERVACIONES VALUES (77, '2024-01-01', 'huérfana');"
           "INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION) VALUES (77, 1, 'Calle');"
           "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (77, 1, 'Ana');");
    TCliente c;
    c.SetCodigo(77);
    c.GetDireccionesEnvio().push_back(Direccion("Otra", 8, "Barcelona"));
    c.SetSubcuentasModificadas(true);
    c.SetAutomovilesModificados(true);
    auto s = t.NewStatement();
    // With no CLIENTE row for code 77 the update stops before the dependents, even though an
    // address is waiting in the list and both change flags are set. Carrying on would replace the
    // rows stored under 77 by the contents of an object that was never saved.
    // TCentrosAdministrativos behaves differently and rewrites its bodies even when its update
    // finds no row.
    EXPECT_EQ(c.Actualizar(*s), 0);
    EXPECT_EQ(t.Count("CLIENTE"), 0);
    EXPECT_EQ(Columna(t, "OBSERVACIONES", "OBSERVACIONES", "CLIENTE_ = 77"), "huérfana");
    EXPECT_EQ(Columna(t, "DIRECCIONENVIO", "ENVIO_DIRECCION", "CLIENTE_ = 77"), "Calle");
    EXPECT_EQ(t.Count("DIRECCIONENVIO"), 1);
    EXPECT_EQ(t.Count("CONTACTOCLI"), 1);
}

TEST(ClienteEscrituraTest, UpdateWritesTheModifiedIbanAndBic) {
    TestDatabase t;
    t.Exec(kClienteCompleto);
    auto q = t.NewQuery();
    auto s = t.NewStatement();
    TCliente c;
    c.SetCodigo(50);
    ASSERT_EQ(c.Cargar(*q), 1);
    c.GetCuentaBancaria().SetIban("ES0000000000000000000000");
    // The IBAN belongs to the account's table and the BIC to the bank's, and the customer's update
    // writes to each only when that object is marked as modified. Setting the BIC does not mark
    // the bank, so the first update leaves it alone and the second, after SetModificado, stores
    // it.
    c.GetCuentaBancaria().SetModificado(true);
    c.GetBanco().SetBic("NUEVOBICXXX");
    ASSERT_EQ(c.Actualizar(*s), 1);
    EXPECT_EQ(Columna(t, "CUENTABANCARIA", "IBAN", "CUENTA_ = 12345678901"), "ES0000000000000000000000");
    EXPECT_EQ(Columna(t, "BANCO", "BIC", "ENTIDAD = 2100"), "CAJUESBBXXX");  // the bank was not marked modified
    c.GetBanco().SetModificado(true);
    ASSERT_EQ(c.Actualizar(*s), 1);
    EXPECT_EQ(Columna(t, "BANCO", "BIC", "ENTIDAD = 2100"), "NUEVOBICXXX");
}

TEST(ClienteEscrituraTest, EliminarDeletesTheRemarksOnlyWithTheRow) {
    struct Caso {
        const char* nombre;
        bool fila;           // the CLIENTE row exists
        bool referenciada;   // another table's row keeps it from being deleted
        int filas;
        int observaciones;   // remarks of code 41 left
        size_t avisos;
    } casos[] = {
        {"deleted", true, false, 1, 0, 0},
        {"no such customer", false, false, 0, 1, 0},
        {"row that cannot be deleted", true, true, 0, 1, 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TestDatabase t;
        if (caso.fila) t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (41, 'Borrable');");
        t.Exec("INSERT INTO OBSERVACIONES VALUES (41, '2024-01-01', 'nota');"
               "INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO) VALUES (41, 1);");
        if (caso.referenciada) {
            // The foreign key makes the database refuse to delete customer 41 while REF_CLIENTE
            // refers to it, which gives the case where the row exists but the delete fails.
            t.Exec("CREATE TABLE REF_CLIENTE (CLIENTE_ INTEGER REFERENCES CLIENTE (CLIENTE_));");
            t.Exec("INSERT INTO REF_CLIENTE VALUES (41);");
        }
        ReporterScope avisos;
        TCliente c;
        c.SetCodigo(41);
        auto s = t.NewStatement();
        // A refused delete gives 0, the same as a customer that does not exist; only the reported
        // error tells them apart. In both cases the remarks stay, so they are lost only together
        // with their customer.
        EXPECT_EQ(c.Eliminar(*s), caso.filas);
        EXPECT_EQ(t.Count("OBSERVACIONES"), caso.observaciones);
        EXPECT_EQ(t.Count("DIRECCIONENVIO"), 1);  // never deleted with the customer
        // The count has to be right before the first entry is read below, so this is an ASSERT.
        ASSERT_EQ(avisos.reporter.texts.size(), caso.avisos);
        if (caso.avisos) {
            EXPECT_EQ(avisos.reporter.titles[0], "Error");
            // rfind with start position 0 can match only at the beginning, so a result of 0 means
            // that the text starts with this heading. The database's own message after it is not
            // compared.
            EXPECT_EQ(avisos.reporter.texts[0].rfind("Eliminar - Cliente\n\n", 0), 0u);
        }
        // The statement stays usable in the caller's transaction, also for
        // another delete under the same savepoint name.
        EXPECT_EQ(c.ActualizarSaldo(*s), caso.fila && caso.filas == 0 ? 1 : 0);
        EXPECT_EQ(c.Eliminar(*s), 0);
        EXPECT_EQ(t.Count("OBSERVACIONES"), caso.observaciones);
    }
}

TEST(ClienteTest, PrimerCodigoLibre) {
    // The search returns the lowest unused code between the two bounds, both included. Codes 1 and
    // 3 give 2; with 5 and 6 taken in the range 5 to 7 the answer is 7, the upper bound itself.
    // Customers outside the range do not count: 1, 2 and 9 leave 3 as the first free code between
    // 3 and 8.
    struct Caso {
        const char* nombre;
        std::vector<int> codigos;
        int inicial, final;
        int esperado;  // 0: no free code
    } casos[] = {
        {"no customers", {}, 1, 999999, 1},
        {"run from 1", {1, 2, 3}, 1, 999999, 4},
        {"gap", {1, 3}, 1, 999999, 2},
        {"first free", {2, 3}, 1, 999999, 1},
        {"codes outside the range", {1, 2, 9}, 3, 8, 3},
        {"upper bound free", {5, 6}, 5, 7, 7},
        {"upper bound in use", {5, 6, 7}, 5, 7, 0},
        {"single code in use", {5}, 5, 5, 0},
        {"inverted bounds", {}, 8, 3, 0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TestDatabase t;
        std::string script;
        for (int k : caso.codigos)
            script += "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (" + std::to_string(k) + ", 'x');";
        if (!script.empty()) t.Exec(script);
        TCliente c;
        auto q = t.NewQuery();
        // A full range throws instead of returning 0, which could be mistaken for a code. Inverted
        // bounds form an empty range and end the same way, and the message names them as they were
        // passed, 8 and then 3.
        if (caso.esperado == 0) {
            try {
                c.PrimerCodigoLibre(*q, caso.inicial, caso.final);
                // Reaching this line means that no exception came. ADD_FAILURE records that
                // without throwing, so the handler below is not involved.
                ADD_FAILURE() << "a code was handed out";
            } catch (const rtl::Exception& e) {
                EXPECT_EQ(std::string(e.what()), "No hay ningún código de cliente libre entre " +
                                                     std::to_string(caso.inicial) + " y " +
                                                     std::to_string(caso.final));
            }
        } else {
            EXPECT_EQ(c.PrimerCodigoLibre(*q, caso.inicial, caso.final), caso.esperado);
        }
    }
}

TEST(ClienteTest, GenerarCuentasContables) {
    // longitud is the total length wanted, and the root 430 or 438 is padded with zeros or cut to
    // fill what the code leaves. For 123 and length 10, seven characters remain, giving 4300000
    // and 123. Length 5 leaves two, so both roots shrink to 43 and the two accounts become equal.
    // The code itself is never cut: 123456 stays whole with length 4.
    struct Caso {
        int codigo, longitud;
        const char* resultado;
    } casos[] = {
        {123, 10, "4300000123,4380000123"},
        {7, 10, "4300000007,4380000007"},
        {123, 5, "43123,43123"},
        {123, 4, "4123,4123"},
        {123, 3, "123,123"},
        {123, 0, "123,123"},
        {123456, 4, "123456,123456"},
        {1, 25, "430000000000000000001,438000000000000000001"},  // at most 20 characters of the root
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(testing::Message() << caso.codigo << " / " << caso.longitud);
        TCliente c;
        c.SetCodigo(caso.codigo);
        std::string r = c.GenerarCuentasContables(caso.longitud);
        EXPECT_EQ(r, caso.resultado);
        // The returned text is the two accounts joined by a comma, and the same values are left in
        // the customer's fields.
        EXPECT_EQ(c.GetCtaContable() + "," + c.GetCtaConAnticipos(), r);
    }
}

TEST(ClienteTest, BalanceUpdates) {
    TestDatabase t;
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, SALDO, DEBE, HABER) VALUES (12, 'Saldo', 1, 2, 3);");
    auto s = t.NewStatement();
    TCliente c;
    c.SetCodigo(12);
    c.SetDebe(50);
    // The totals come from the arguments, not from the object: 80 and 30 go to the row while the
    // held debit stays at 50. An object in memory does not follow this update unless it is loaded
    // again.
    EXPECT_EQ(c.ActualizarDebeHaber(*s, 80, 30), 1);
    EXPECT_EQ(c.GetDebe(), 50);  // the held totals do not change
    EXPECT_EQ(c.GetHaber(), 0);
    // ActualizarSaldo takes the opposite way and writes the balance held in the object, so it has
    // to be set first; here it is 80 - 30 = 50.
    c.SetSaldo(80 - 30);
    EXPECT_EQ(c.ActualizarSaldo(*s), 1);
    // The three columns are cut to integers and joined, so one comparison shows that each update
    // wrote its own columns and left the others alone.
    EXPECT_EQ(t.Scalar("SELECT CAST(DEBE AS INTEGER) || '/' || CAST(HABER AS INTEGER) || '/' || "
                       "CAST(SALDO AS INTEGER) FROM CLIENTE WHERE CLIENTE_ = 12"),
              "80/30/50");
    c.SetCodigo(13);
    EXPECT_EQ(c.ActualizarSaldo(*s), 0);
    EXPECT_EQ(c.ActualizarDebeHaber(*s, 1, 1), 0);
}

TEST(ClienteTest, DependentRowsAreNumberedByPosition) {
    TestDatabase t;
    // The stored numbers have gaps, 2, 5, 9 for addresses and 4, 8 for contacts, so numbering by
    // position is visible after saving. Address B has province and country 0 and address C has
    // none, which covers both forms of a missing code. The customer's coordinates 1.5 and 2.5 are
    // there for the sub-account.
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, LONGITUD, LATITUD) VALUES (14, 'Lista', 1.5, 2.5);"
           "INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION, ENVIO_PROVINCIA, PROVINCIA_, PAIS_, "
           "MUNICIPIO_, MUNICIPIO) VALUES (14, 2, 'A', 'Texto', 8, 724, 19, 'Barcelona');"
           "INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION, PROVINCIA_, PAIS_) VALUES (14, 5, 'B', 0, 0);"
           "INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION) VALUES (14, 9, 'C');"
           "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (14, 4, 'X');"
           "INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (14, 8, 'Y');");
    auto q = t.NewQuery();
    auto s = t.NewStatement();
    TCliente c;
    c.SetCodigo(14);
    ASSERT_EQ(c.Cargar(*q), 1);
    ASSERT_EQ(c.GetDireccionesEnvio().size(), 3u);
    c.GetDireccionesEnvio()[0]->Provincia.SetNombre("Barcelona");  // the object's name, not the text, is written
    auto sc = std::make_unique<TSubcuenta>();
    sc->SetNumero(3);
    c.GetSubcuentas().push_back(std::move(sc));
    // The stored rows have to go before the lists are written again. The new numbers start at 1,
    // so address B would be stored as 2 while the old row 2 of address A was still there.
    c.EliminarDireccionesEnvio(*s);
    c.EliminarContactos(*s);
    c.InsertarDireccionesEnvio(*s);
    c.InsertarContactos(*s);
    c.InsertarSubcuentas(*s);
    EXPECT_FALSE(s->Active());
    // LIST joins the rows in the order the inner query delivers them. The result shows numbers and
    // streets together, so it fails on a wrong number as well as on a changed order.
    EXPECT_EQ(t.Scalar("SELECT LIST(NUMERO || ENVIO_DIRECCION, ',') FROM (SELECT NUMERO, ENVIO_DIRECCION FROM "
                       "DIRECCIONENVIO WHERE CLIENTE_ = 14 ORDER BY NUMERO)"),
              "1A,2B,3C");
    EXPECT_EQ(t.Scalar("SELECT LIST(NUMEROCONT_ || CONTACTO_NOMBRE, ',') FROM (SELECT NUMEROCONT_, CONTACTO_NOMBRE "
                       "FROM CONTACTOCLI WHERE CLIENTE_ = 14 ORDER BY NUMEROCONT_)"),
              "1X,2Y");
    EXPECT_EQ(Columna(t, "DIRECCIONENVIO", "ENVIO_PROVINCIA", "NUMERO = 1"), "Barcelona");
    EXPECT_EQ(Columna(t, "DIRECCIONENVIO", "MUNICIPIO", "NUMERO = 1"), "Barcelona");
    // Address B was stored with code 0 and comes back as NULL, so saving a loaded customer turns
    // zero codes into NULL.
    EXPECT_EQ(Columna(t, "DIRECCIONENVIO", "PROVINCIA_", "NUMERO = 2"), "<NULL>");
    EXPECT_EQ(Columna(t, "DIRECCIONENVIO", "PAIS_", "NUMERO = 2"), "<NULL>");
    EXPECT_EQ(Columna(t, "DIRECCIONENVIO", "MUNICIPIO_", "NUMERO = 3"), "<NULL>");
    EXPECT_EQ(Columna(t, "DIRECCIONENVIO", "MUNICIPIO", "NUMERO = 3"), "<NULL>");
    EXPECT_EQ(Columna(t, "SUBCUENTA", "RUTA_", "NUMERO = 3"), "<NULL>");
    // The sub-account was given no position, so 1.5 and 2.5 are those of the customer. The inner
    // cast to two decimals fixes the text form as 1.50, since a plain conversion of a
    // floating-point value can print more digits.
    EXPECT_EQ(Columna(t, "SUBCUENTA", "CAST(SCLONGITUD AS NUMERIC(4,2))", "NUMERO = 3"), "1.50");
    EXPECT_EQ(Columna(t, "SUBCUENTA", "CAST(SCLATITUD AS NUMERIC(4,2))", "NUMERO = 3"), "2.50");

    // Empty lists write nothing and leave the statement closed.
    TCliente vacio;
    vacio.SetCodigo(14);
    vacio.InsertarDireccionesEnvio(*s);
    vacio.InsertarContactos(*s);
    vacio.InsertarObservaciones(*s);
    vacio.InsertarAutomoviles(*s);
    EXPECT_FALSE(s->Active());
    // The address count is still 3, so inserting an empty list does not delete what is stored.
    // Removing rows is the task of the Eliminar methods.
    EXPECT_EQ(t.Count("DIRECCIONENVIO"), 3);
}

TEST(ClienteTest, AsignarCopiesDeeplyAndKeepsWhatIsNotCopied) {
    TCliente b;
    b.Limpiar();
    b.SetCodigo(20);
    b.SetNombre("Origen");
    b.GetBanco().SetEntidad(2100);
    b.GetBanco().SetSucursal(7);
    b.GetCuentaBancaria().SetCuenta(123);
    b.GetBancoCobro().SetEntidad(3000);
    b.GetCuentaCobro().SetCuenta(456);
    b.GetTarjeta().SetNumero("T9");
    b.GetCentros().SetCodigoOG("OG2");
    b.GetTablaDtos().SetCodigo(9);
    b.GetDireccionesEnvio().push_back(Direccion("Calle", 8, "Barcelona"));
    // The back pointer leads to the source customer, so a copy that took it over unchanged would
    // still refer to b.
    b.GetDireccionesEnvio().back()->Cliente = &b;
    auto sc = std::make_unique<TSubcuenta>();
    sc->SetNumero(2);
    sc->GetCliente().SetCodigo(20);
    b.GetSubcuentas().push_back(std::move(sc));
    auto auto1 = std::make_unique<TAutomovil>();
    auto1->SetMatricula("B-1");
    b.GetAutomoviles().push_back(std::move(auto1));
    b.SetAutomovilesModificados(true);
    b.GetContactos().push_back(std::make_unique<TContactoCliente>());

    TCliente a;
    // The target starts with a remark of its own, which shows whether copying touches that list.
    a.GetObservacionesSeguimiento().push_back(Observacion(1, "propia"));
    a.Asignar(b);
    EXPECT_EQ(a.GetCodigo(), 20);
    EXPECT_EQ(a.GetNombre(), "Origen");
    EXPECT_EQ(a.GetBanco().GetEntidad(), 2100u);
    EXPECT_EQ(a.GetBanco().GetSucursal(), 7u);
    EXPECT_EQ(a.GetCuentaBancaria().GetCuenta(), 123);
    // Pointers inside the copy have to lead to the copy's own objects. If the account still
    // referred to the bank of b, it would show later changes made there and dangle once b was
    // destroyed. The address and the receivables portfolio follow the same rule.
    EXPECT_EQ(a.GetCuentaBancaria().GetBanco(), &a.GetBanco());
    EXPECT_EQ(a.GetBancoCobro().GetEntidad(), 3000u);
    EXPECT_EQ(a.GetCuentaCobro().GetCuenta(), 456);
    EXPECT_EQ(a.GetTarjeta().GetNumero(), "T9");
    EXPECT_EQ(a.GetCentros().GetCodigoOG(), "OG2");
    EXPECT_EQ(a.GetTablaDtos().GetCodigo(), 9);
    ASSERT_EQ(a.GetDireccionesEnvio().size(), 1u);
    EXPECT_NE(a.GetDireccionesEnvio()[0].get(), b.GetDireccionesEnvio()[0].get());
    EXPECT_EQ(a.GetDireccionesEnvio()[0]->Cliente, &a);
    EXPECT_EQ(a.GetDireccionesEnvio()[0]->Direccion, "Calle");
    ASSERT_EQ(a.GetSubcuentas().size(), 1u);
    EXPECT_EQ(a.GetSubcuentas()[0]->GetNumero(), 2);
    EXPECT_EQ(a.GetSubcuentas()[0]->GetCliente().GetCodigo(), 20);
    ASSERT_EQ(a.GetAutomoviles().size(), 1u);
    EXPECT_EQ(a.GetAutomoviles()[0]->GetMatricula(), "B-1");
    // The change flags are copied along with their lists: the vehicles' flag was set in the source
    // and the sub-accounts' was not. Saving the copy would therefore rewrite the vehicles of
    // customer 20 only.
    EXPECT_TRUE(a.GetAutomovilesModificados());
    EXPECT_FALSE(a.GetSubcuentasModificadas());
    // Contacts are left out although the source has one, and the target keeps its own remark.
    // Since an update rewrites the stored contacts and remarks from the object, a customer filled
    // by Asignar does not carry the source's complete data.
    EXPECT_TRUE(a.GetContactos().empty());
    ASSERT_EQ(a.GetObservacionesSeguimiento().size(), 1u);
    EXPECT_EQ(*a.GetObservacionesSeguimiento()[0]->GetObservaciones(), "propia");
    EXPECT_EQ(a.GetCartera().GetCliente(), &a);
}

TEST(ClienteTest, LimpiarEmptiesTheListsAndOwnedObjects) {
    TCliente c;
    c.GetDireccionesEnvio().push_back(Direccion("Calle", 8, "Barcelona"));
    c.GetContactos().push_back(std::make_unique<TContactoCliente>());
    c.GetSubcuentas().push_back(std::make_unique<TSubcuenta>());
    c.GetAutomoviles().push_back(std::make_unique<TAutomovil>());
    c.GetObservacionesSeguimiento().push_back(Observacion(1, "x"));
    // The flags are set so that clearing them can be seen. One left on after the lists were
    // emptied would make the next update delete the stored sub-accounts or vehicles of whatever
    // customer the object was used for.
    c.SetSubcuentasModificadas(true);
    c.SetAutomovilesModificados(true);
    c.GetFormaPago().SetCodigo(5);
    c.GetTarjeta().SetNumero("T");
    c.GetCentros().SetCodigoOC("OC");
    c.GetTablaDtos().SetCodigo(3);
    c.Limpiar();
    EXPECT_TRUE(c.GetDireccionesEnvio().empty());
    EXPECT_TRUE(c.GetContactos().empty());
    EXPECT_TRUE(c.GetSubcuentas().empty());
    EXPECT_TRUE(c.GetAutomoviles().empty());
    EXPECT_TRUE(c.GetObservacionesSeguimiento().empty());
    EXPECT_FALSE(c.GetSubcuentasModificadas());
    EXPECT_FALSE(c.GetAutomovilesModificados());
    // The owned objects go back to their empty values along with the lists, except the country,
    // which returns to the default 724 and not to 0.
    EXPECT_EQ(c.GetFormaPago().GetCodigo(), 0);
    EXPECT_EQ(c.GetTarjeta().GetNumero(), "");
    EXPECT_EQ(c.GetCentros().GetCodigoOC(), "");
    EXPECT_EQ(c.GetTablaDtos().GetCodigo(), 0);
    EXPECT_EQ(c.GetPais().GetCodigo(), 724);
}

TEST(ClienteTest, CopiarDePosibleCliente) {
    TPosibleCliente p;
    p.Datos().NIF = "X1";
    p.Datos().Nombre = "Posible";
    // The prospect holds its province and country twice, as text in Datos and as objects with
    // codes. The texts and the objects are filled separately, and for the country they disagree,
    // España against Francia, so the checks can tell which source each field of the customer was
    // copied from.
    p.Datos().Provincia = "Madrid";
    p.Datos().Pais = "España";
    p.Datos().TlfFijo = "910000000";
    p.Datos().Observaciones = "obs";
    p.SetNomComercial("Comercial");
    p.SetTipoDocumento("NIF");
    p.SetFechaAlta(rtl::EncodeDate(2001, 1, 1));
    p.GetVendedor().SetVendedor("V2");
    p.GetProvincia().SetCodigo(28);
    p.GetProvincia().SetNombre("Madrid");
    p.GetPais().SetCodigo(250);
    p.GetPais().SetNombre("Francia");

    TCliente c;
    // The e-mail and the discount are set on the customer beforehand to separate the two groups of
    // fields: those replaced by the prospect's values, even when these are empty, and those left
    // alone.
    c.SetEmail("conservado@example.com");
    c.SetDto(5);
    // The method returns the customer itself, so calls can be chained; comparing addresses rules
    // out a returned copy.
    EXPECT_EQ(&c.CopiarDePosibleCliente(p), &c);
    EXPECT_EQ(c.GetNIF(), "X1");
    EXPECT_EQ(c.GetNombre(), "Posible");
    EXPECT_EQ(c.GetProvinciaTexto(), "Madrid");
    EXPECT_EQ(c.GetTlfFijo(), "910000000");
    EXPECT_EQ(c.GetObservaciones(), "obs");
    EXPECT_EQ(c.GetNomComercial(), "Comercial");
    EXPECT_EQ(c.GetTipoDocumento(), "NIF");
    EXPECT_EQ(c.GetVendedor().GetVendedor(), "V2");
    EXPECT_EQ(c.GetProvincia().GetCodigo(), 28);
    EXPECT_EQ(c.GetPais().GetCodigo(), 250);
    EXPECT_EQ(c.GetPais().GetNombre(), "Francia");
    // The prospect's own date of 2001-01-01 is not taken over: the registration date is the day of
    // the conversion.
    EXPECT_EQ(c.GetFechaAlta(), rtl::Date());  // today at midnight
    EXPECT_EQ(c.GetEmail(), "");               // the prospect's empty e-mail is copied too
    EXPECT_EQ(c.GetDto(), 5);                  // commercial settings stay
}

}  // namespace
