// The supplier record: insert and update with their NULL rules, payment days
// and contacts, loading with the country fallback, the balance writes, and
// the supplier reference of an article.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/SubFamilia.h"
#include "business/customers/PosibleProveedor.h"
#include "business/masterdata/Banco.h"
#include "business/masterdata/CuentaBancaria.h"
#include "business/masterdata/Familia.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Magnitud.h"
#include "business/purchases/Proveedor.h"
#include "business/purchases/RefProveedor.h"
#include "business/receivables/CarteraPagos.h"
#include "business/staff/Vendedor.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace pruebaproveedor {

// The stored value of one column of P001, "<NULL>" for NULL.
std::string Columna(TestDatabase& t, const std::string& expresion, const std::string& codigo = "P001") {
    // The expression is pasted into the SELECT, so it may join several columns or compare one with
    // a date. The cast to text lets one string comparison serve numbers, dates and booleans.
    // Joining with || gives NULL if any part is NULL, and then the whole result reads "<NULL>".
    return t.Scalar("SELECT COALESCE(CAST(" + expresion + " AS VARCHAR(200)), '<NULL>') FROM PROVEEDOR WHERE PROVEEDOR_='" +
                    codigo + "'");
}

// Limpiar has to come first, since it would wipe the values set after it. What is left is a
// supplier with default values, a code, a name and an account, ready to insert.
void Nuevo(TProveedor& p, const std::string& codigo = "P001") {
    p.Limpiar();
    p.SetCodigo(codigo);
    p.SetNombre("Suministros Norte");
    p.SetCtaCon("4000001");
}

// The number is free for the caller to choose, which lets the tests pass gaps such as 2, 5, 9 and
// see them renumbered on saving.
std::unique_ptr<TContactoProveedor> Contacto(const std::string& nombre, int numero) {
    auto c = std::make_unique<TContactoProveedor>();
    c->Nombre = nombre;
    c->Numero = numero;
    return c;
}

}  // namespace pruebaproveedor

using namespace pruebaproveedor;

TEST(Proveedor, InsertStoresSortedPaymentDaysTodayAndContactsNumberedFromOne) {
    TestDatabase t;
    auto s = t.NewStatement();
    TProveedor p;
    Nuevo(p);
    // Given out of order on purpose. The insert sorts the days to 0/5/15 in the row and in the
    // object, whereas the update further down stores the same three as 15/0/5.
    p.SetDiasPago(15, 0, 5);
    // A date in the past, which the insert must replace with the current day.
    p.SetFechaAlta(rtl::EncodeDate(2001, 1, 1));
    p.AgregarContacto(Contacto("Ana", 2));
    p.AgregarContacto(Contacto("Luis", 5));
    p.AgregarContacto(Contacto("Eva", 9));
    ASSERT_EQ(p.Insertar(*s), 1);

    EXPECT_EQ(Columna(t, "DIAPAGO1 || '/' || DIAPAGO2 || '/' || DIAPAGO3"), "0/5/15");
    EXPECT_EQ(p.GetDiaPago(1), 0);
    EXPECT_EQ(p.GetDiaPago(3), 15);
    EXPECT_EQ(Columna(t, "FECHAALTA = CURRENT_DATE"), "TRUE");
    EXPECT_EQ(Columna(t, "INTST_TIPO"), "I");
    EXPECT_EQ(t.Scalar("SELECT LIST(NUMEROCONT_ || ':' || CONTACTO_NOMBRE, ' ') FROM (SELECT * FROM CONTACTOPROV "
                       "WHERE PROVEEDOR_='P001' ORDER BY NUMEROCONT_)"),
              "1:Ana 2:Luis 3:Eva");
    EXPECT_FALSE(p.GetNuevo());

    // An update writes the days as held and rewrites the contacts.
    p.SetDiasPago(15, 0, 5);
    // The list in memory replaces the stored one: Ana and Luis disappear, and Eva, held as number
    // 9, is stored as 1. Saving with an empty list removes the rows altogether.
    p.LimpiarContactos();
    p.AgregarContacto(Contacto("Eva", 9));
    ASSERT_EQ(p.Actualizar(*s), 1);
    EXPECT_EQ(Columna(t, "DIAPAGO1 || '/' || DIAPAGO2 || '/' || DIAPAGO3"), "15/0/5");
    EXPECT_EQ(t.Scalar("SELECT LIST(NUMEROCONT_ || ':' || CONTACTO_NOMBRE) FROM CONTACTOPROV"), "1:Eva");
    p.LimpiarContactos();
    p.Actualizar(*s);
    EXPECT_EQ(t.Count("CONTACTOPROV"), 0);

    // Deleting the supplier leaves its contact rows alone.
    p.AgregarContacto(Contacto("Eva", 1));
    p.Actualizar(*s);
    EXPECT_EQ(p.Eliminar(*s), 1);
    EXPECT_EQ(t.Count("PROVEEDOR"), 0);
    EXPECT_EQ(t.Count("CONTACTOPROV"), 1);
}

TEST(Proveedor, WritesNullWhereTheTableAsksForIt) {
    // columnas replaces NULL with a marker, so that NULL and a stored 0 differ. Bank 0 with branch
    // 0 reads "-1/-1", both NULL, but with branch 5 it reads "0/5", since the bank is then kept.
    // "--1-1" is "-", -1 and -1: three NULLs in a row.
    struct Caso {
        const char* nombre;
        std::function<void(TProveedor&)> preparar;
        const char* columnas;
        const char* esperado;
    } casos[] = {
        {"bank 0 and branch 0", [](TProveedor& p) { p.GetBanco().SetEntidad(0), p.GetBanco().SetSucursal(0); },
         "COALESCE(ENTIDAD, -1) || '/' || COALESCE(SUCURSAL, -1)", "-1/-1"},
        {"bank 0 and branch 5", [](TProveedor& p) { p.GetBanco().SetEntidad(0), p.GetBanco().SetSucursal(5); },
         "COALESCE(ENTIDAD, -1) || '/' || COALESCE(SUCURSAL, -1)", "0/5"},
        {"account number 0", [](TProveedor& p) { p.GetCuentaBancaria().SetCuenta(0); }, "CUENTA_", "<NULL>"},
        {"account number", [](TProveedor& p) { p.GetCuentaBancaria().SetCuenta(1234567890123.0); }, "CUENTA_",
         "1234567890123"},
        {"paying bank 0", [](TProveedor& p) { p.GetBancoPago().SetSucursal(7); },
         "COALESCE(ENTIDAD_PAGO, -1) || '/' || SUCURSAL_PAGO", "-1/7"},
        {"buyer \"0\"", [](TProveedor& p) { p.GetComprador().SetVendedor("0"); }, "VENDEDOR_PRO", "<NULL>"},
        {"buyer empty", [](TProveedor& p) { p.GetComprador().SetVendedor(""); }, "VENDEDOR_PRO", "<NULL>"},
        {"buyer", [](TProveedor& p) { p.GetComprador().SetVendedor("V1"); }, "VENDEDOR_PRO", "V1"},
        {"active drops its state note",
         [](TProveedor& p) { p.SetActivo('S'), p.SetObsEstado("Bloqueado"); }, "'[' || OBS_ESTADO || ']'", "[]"},
        {"inactive keeps its state note",
         [](TProveedor& p) { p.SetActivo('N'), p.SetObsEstado("Bloqueado"); }, "OBS_ESTADO", "Bloqueado"},
        {"municipality 0 with a name",
         [](TProveedor& p) { p.GetMunicipio().SetCodigo(0), p.GetMunicipio().SetNombre("Vigo"); },
         "COALESCE(MUNICIPIO_, -1) || COALESCE(MUNICIPIO, '-')", "-1-"},
        {"payment method 0", [](TProveedor&) {}, "FORMAPAGO_", "<NULL>"},
        {"empty Intrastat values", [](TProveedor&) {},
         "COALESCE(INTST_CONDICIONES_, '-') || COALESCE(INTST_NATURALEZA_, -1) || COALESCE(INTST_REG_, -1)", "--1-1"},
        {"letters and validated flag", [](TProveedor& p) { p.SetPrvValidado(true), p.SetCEE(true); },
         "CEE || ACTIVO || PRVVALIDADO || CONTROL_RIESGO || CONTROL_RIESGO_EN || CRITERIOCAJA", "SSSNFN"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The NULL rules must hold on both paths. For the update a plain supplier is inserted
        // first and preparar runs afterwards, so the values under test reach the row through
        // Actualizar alone.
        for (bool insertar : {true, false}) {
            SCOPED_TRACE(insertar ? "insert" : "update");
            TestDatabase t;
            auto s = t.NewStatement();
            TProveedor p;
            Nuevo(p);
            if (!insertar) {
                ASSERT_EQ(p.Insertar(*s), 1);
            }
            c.preparar(p);
            ASSERT_EQ(insertar ? p.Insertar(*s) : p.Actualizar(*s), 1);
            EXPECT_EQ(Columna(t, c.columnas), c.esperado);
        }
    }
}

TEST(Proveedor, LoadsWithTheCountryFallbackAndTheAccountingId) {
    TestDatabase t;
    // The row has no country, a NULL risk control and contacts inserted in the order 2, 1, so that
    // loading has to supply defaults and sort the contacts.
    t.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, TIPOIVA, CEE, ACTIVO, PRVVALIDADO, TIPOOPER, DIAPAGO1, "
           "DIAPAGO2, DIAPAGO3, CONTROL_RIESGO, CONTROL_RIESGO_EN, OBS_ESTADO, ENTIDAD_PAGO, SUCURSAL_PAGO, "
           "CUENTA_PAGO) VALUES ('P002', 'Sin país', 3, 'N', 'N', 'S', '04', 10, 20, 30, NULL, 'C', NULL, 2100, 3, "
           "99);"
           "INSERT INTO A3INNUVA_PROVEEDOR (PROVEEDOR_, PROVEEDOR_CID) VALUES ('P002', 'A3-77');"
           "INSERT INTO CONTACTOPROV (PROVEEDOR_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES ('P002', 2, 'Berta');"
           "INSERT INTO CONTACTOPROV (PROVEEDOR_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES ('P002', 1, 'Alba');");
    auto q = t.NewQuery();
    TProveedor p;
    p.SetCodigo("P002");
    ASSERT_EQ(p.Cargar(*q), 1);
    EXPECT_EQ(p.GetPais().GetCodigo(), 724);
    EXPECT_EQ(p.GetPais().GetNombre(), "España");
    EXPECT_EQ(p.GetNombre(), "Sin país");
    EXPECT_EQ(p.GetTipoIva(), 3);
    EXPECT_EQ(p.GetTipoOper(), "04");
    EXPECT_EQ(p.GetCID(), "A3-77");
    EXPECT_EQ(p.GetDiaPago(2), 20);
    // The NULL control reads as 'N'. The second letter is expected as 'F' although the row holds
    // 'C', so it is not simply copied from the column.
    EXPECT_EQ(p.GetControlRiesgo(), 'N');
    EXPECT_EQ(p.GetControlRiesgoEn(), 'F');
    EXPECT_EQ(p.GetObsEstado(), "");
    EXPECT_EQ(p.GetBancoPago().GetEntidad(), 2100u);
    EXPECT_EQ(p.GetCuentaPago().GetCuenta(), 99);
    EXPECT_EQ(p.GetIntstTipo(), 'I');
    ASSERT_EQ(p.GetNumContactos(), 2);
    EXPECT_EQ(p.GetContacto(0).Nombre, "Alba");
    // The portfolio points back at the supplier object that holds it, so the check compares
    // addresses and not codes.
    EXPECT_EQ(p.GetCartera().GetProveedor(), &p);
    EXPECT_FALSE(p.GetNuevo());
    EXPECT_TRUE(p.GetCargado());

    auto s = t.NewStatement();
    // Saving makes the fallback permanent: the country that was only assumed on loading is now
    // written to the row. The contacts come back with the same numbers.
    ASSERT_EQ(p.Actualizar(*s), 1);
    EXPECT_EQ(Columna(t, "PAIS_ || ' ' || PAIS", "P002"), "724 España");
    EXPECT_EQ(t.Scalar("SELECT LIST(NUMEROCONT_ || ':' || CONTACTO_NOMBRE, ' ') FROM (SELECT * FROM CONTACTOPROV "
                       "ORDER BY NUMEROCONT_)"),
              "1:Alba 2:Berta");

    // An unknown code finds nothing and changes nothing.
    TProveedor otro;
    Nuevo(otro, "NOHAY");
    EXPECT_EQ(otro.Cargar(*q), 0);
    EXPECT_EQ(otro.GetNombre(), "Suministros Norte");
    EXPECT_TRUE(otro.GetNuevo());
}

TEST(Proveedor, APartialRowIsReadAsSuchAndTheBalanceIsWrittenAsGiven) {
    TestDatabase t;
    auto s = t.NewStatement();
    TProveedor p;
    Nuevo(p);
    ASSERT_EQ(p.Insertar(*s), 1);

    auto q = t.NewQuery();
    // Only three columns are selected, to imitate a list query. LeerFila returns false for such a
    // row, yet it takes the name and marks the supplier as loaded.
    q->SQL().Add("SELECT PROVEEDOR_, NOMBRE, NIF FROM PROVEEDOR");
    q->Open();
    TProveedor leido;
    EXPECT_FALSE(leido.LeerFila(*q));
    EXPECT_EQ(leido.GetNombre(), "Suministros Norte");
    EXPECT_TRUE(leido.GetCargado());
    q->Close();

    // The two amounts go straight to the row, and the object's own Debe stays at 0.
    // ActualizarSaldo works the other way and writes the balance held in the object, which is why
    // SetSaldo comes before it.
    EXPECT_EQ(p.ActualizarDebeHaber(*s, 100, 250.5), 1);
    EXPECT_EQ(p.GetDebe(), 0);
    p.SetSaldo(150.5);
    EXPECT_EQ(p.ActualizarSaldo(*s), 1);
    EXPECT_EQ(Columna(t, "DEBE || '/' || HABER || '/' || SALDO"), "100.0000000000000/250.5000000000000/150.5000000000000");
    // An update that matches no row returns 0 and raises nothing, so a caller has to look at the
    // result.
    TProveedor nadie;
    nadie.SetCodigo("NOHAY");
    EXPECT_EQ(nadie.ActualizarSaldo(*s), 0);
}

TEST(Proveedor, CopiesAndTakesAProspect) {
    TProveedor origen;
    Nuevo(origen);
    origen.AgregarContacto(Contacto("Ana", 1));
    origen.SetDiasPago(5, 10, 15);
    origen.GetComprador().SetVendedor("V1");
    origen.GetCuentaBancaria().SetCuenta(42);
    origen.GetBanco().SetEntidad(2100);
    TProveedor copia;
    // Asignar copies the record's own data, such as payment days, buyer and account number, but
    // leaves out the contacts: the source has one and the copy none.
    copia.Asignar(origen);
    EXPECT_EQ(copia.GetCodigo(), "P001");
    EXPECT_EQ(copia.GetDiaPago(3), 15);
    EXPECT_EQ(copia.GetComprador().GetVendedor(), "V1");
    EXPECT_EQ(copia.GetCuentaBancaria().GetCuenta(), 42);
    EXPECT_EQ(copia.GetBanco().GetEntidad(), 0u);  // the account's bank is not copied
    EXPECT_EQ(copia.GetNumContactos(), 0);

    TPosibleProveedor posible;
    posible.Limpiar();
    posible.SetCodigo("PP9");
    posible.Datos().Nombre = "Nuevo";
    posible.Datos().Email = "nuevo@example.com";
    TProveedor p;
    p.Limpiar();
    // The prospect's code becomes the supplier's code, and the sign-up date is set to today, as no
    // such date is given here.
    p.AsignarPosibleProveedor(posible);
    EXPECT_EQ(p.GetCodigo(), "PP9");
    EXPECT_EQ(p.GetNombre(), "Nuevo");
    EXPECT_EQ(p.GetEmail(), "nuevo@example.com");
    EXPECT_EQ(p.GetFechaAlta(), rtl::Date());
}

TEST(RefProveedor, WritesOneRowWithTheArticlesCodesAndFindsItByAllThreeTexts) {
    TestDatabase t;
    auto s = t.NewStatement();
    auto q = t.NewQuery();
    TArticulo a;
    TMagnitud unidad;
    TSubFamilia subfamilia;
    TFamilia familia;
    TIva iva;
    TProveedor habitual;
    // The article holds pointers to these locals. Codes set on them later are therefore seen by
    // the second insert without attaching anything again.
    a.Magnitud = &unidad;
    a.SubFamilia = &subfamilia;
    a.Iva = &iva;
    a.Proveedor = &habitual;

    TRefProveedor r;
    r.SetCodArticulo("CAM");
    r.SetCodProveedor("P001");
    // Insertar returns 0 without an article and again without a reference text, so both must be
    // set before a row is written.
    EXPECT_EQ(r.Insertar(*s), 0);  // no article
    r.SetArticulo(&a);
    EXPECT_EQ(r.Insertar(*s), 0);  // no reference text
    r.SetReferencia("REF-1");
    ASSERT_EQ(r.Insertar(*s), 1);
    // Reads as "-" for the unit, 0 for the VAT, "-" for subfamily and for family, then "[]". The
    // brackets show that the usual supplier is stored as empty text, because a NULL there would
    // make the whole result NULL.
    EXPECT_EQ(t.Scalar("SELECT COALESCE(MAGNITUD_, '-') || COALESCE(IVA_, 0) || COALESCE(SUBFAMILIA_, '-') || "
                       "COALESCE(FAMILIA_, '-') || '[' || PROVEEDORHABITUAL_ || ']' FROM REFSPROVEEDOR"),
              "-0--[]");

    unidad.SetCodigo("UD");
    iva.SetCodigo(2);
    subfamilia.SetCodigo("S1");
    familia.SetCodigo("F1");
    // The family is reached through the subfamily and not from the article, so F1 gets into the
    // row only after this link is made.
    subfamilia.Familia = &familia;
    habitual.SetCodigo("P009");
    r.SetReferencia("REF-2");
    // Changing the text and inserting again adds a second row; the object is not tied to the one
    // it wrote before.
    ASSERT_EQ(r.Insertar(*s), 1);
    EXPECT_EQ(t.Scalar("SELECT MAGNITUD_ || IVA_ || SUBFAMILIA_ || FAMILIA_ || PROVEEDORHABITUAL_ FROM REFSPROVEEDOR "
                       "WHERE REFARTICULO_='REF-2'"),
              "UD2S1F1P009");

    // Article, supplier and reference must all match. REF-3 differs from the stored rows only in
    // its reference, and that is enough for it not to be found.
    EXPECT_TRUE(r.Existe(*q));
    r.SetReferencia("REF-3");
    EXPECT_FALSE(r.Existe(*q));
}
