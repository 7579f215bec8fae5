/*
 * Follows customer and supplier advances from the document that holds them to the invoice that
 * consumes them, checking both the objects and the stored rows. An advance is built by a
 * TAnticiposDocumento, saved with its document, and then drawn on through reference rows that name
 * the delivery note or invoice taking an amount. The pending amount is what those rows leave of
 * the total. Saving must come before loading, and loading before passing amounts on, because the
 * later steps work on advances read back from the database.
 */
#include <gtest/gtest.h>

#include "business/receivables/AnticiposDocumento.h"
#include "business/receivables/MvtoCarteraCobro.h"
#include "business/receivables/VencimientoCobro.h"
#include "business/receivables/VtoAnticipoCobro.h"
#include "business/receivables/VtoAnticipoPago.h"
#include "tests/business/receivables/Ayudas.h"

using ayudas::Valor;
using testsupport::TestDatabase;

namespace {

// Gives each test a customer, a portfolio concept and one order of 120.50, present both as a
// SALIDAALMACEN row and as the object pedido.
class AnticiposTest : public ::testing::Test {
protected:
    // The document tables are created first because the last insert goes into SALIDAALMACEN, which
    // the ERP fixtures may not hold.
    void SetUp() override {
        ayudas::TablasDocumentos(t);
        t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, CTACONTABLE, CTACONANTICIPOS) VALUES (41, 'Ana', '4300041', "
               "'4380041');"
               "INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA, CONTRAPARTIDA) "
               "VALUES (3, 'C', 'Anticipo tienda', 'H', '5700001');"
               "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA, CLIENTE_, TOTAL) "
               "VALUES (9, 1, 42, '2026-06-01', 41, 120.50)");
        // Type, series and number repeat the key of the row inserted above, so a lookup by
        // document key finds that row. The two must be changed together.
        pedido.Tipo = 9;
        pedido.Serie = 1;
        pedido.Numero = 42;
        pedido.Cliente = 41;
        pedido.Fecha = rtl::EncodeDate(2026, 6, 1);
        pedido.Total = 120.50;
    }

    // The order with a paid advance of its whole total, as the shop import
    // builds it (the advance's source document has no number yet).
    void GuardarPedidoConAnticipo(TAnticiposDocumento& anticipos) {
        auto a = anticipos.NuevoAnticipo();
        a->SetImporte(pedido.Total);
        a->SetFecha(pedido.Fecha);
        a->SetConceptoCartera(3);
        auto copia = pedido.Copia();
        // Only the copy loses its number; pedido keeps 42. Guardar receives pedido, and the stored
        // advance is then expected to carry 42 and not 0.
        copia->Numero = 0;
        a->AdoptarDocumento(std::move(copia));
        // Ownership passes to the collection here, so a is empty afterwards and the advance is
        // reached through GetPropios.
        anticipos.AnadirPropio(std::move(a));
        // An advance equal to the total is the upper limit that still passes; an exception here
        // would end the calling test before anything is saved.
        TAnticiposDocumento::ComprobarTotal(pedido.Total, pedido.Total);
        auto s = t.NewStatement();
        anticipos.Guardar(*s, pedido);
    }

    // GoogleTest builds a new fixture object for each test, so the rows one test writes are not
    // seen by the next.
    TestDatabase t;
    TDocumentoCartera pedido{TClaseDocumento::SalidaAlmacen};
};

// Takes one advance of 120.50 through its whole life in a single database. Each stage builds on
// rows left by the earlier ones, so the blocks cannot be reordered or run alone.
TEST_F(AnticiposTest, OrderAdvanceIsServedAndAppliedToTheInvoice) {
    TAnticiposDocumento anticipos(true);
    GuardarPedidoConAnticipo(anticipos);
    // COALESCE guards the salesperson because one NULL operand makes a whole SQL concatenation
    // NULL. The concept text comes from type 9, series 1 and number 42, padded to four and seven
    // digits.
    EXPECT_EQ(Valor(t, "TIPO || '|' || CONCEPTO || '|' || IMPORTE || '|' || ESTADO || REMESADO || CONTABILIZADO || "
                       "DEVUELTO || '|' || COALESCE(VENDEDOR_, '-')",
                    "VENCIMIENTO"),
              "A|Anticipo Pedido 0001/0000042|120.5000000000000|NNNN|-");
    EXPECT_EQ(Valor(t, "CLIENTE_ || '|' || SERIE_ || '|' || NUMEROSALIDA_ || '|' || TIPO_ || '|' || NUMERO",
                    "VTOANTICOBRO"),
              "41|1|42|9|0");
    // Two movements are expected: number 1 debits 120.5, and number 2 credits the same amount as
    // the payment, with concept 3 and the contra account 5700001 of that concept's row. The inner
    // ORDER BY fixes the order in which LIST joins them.
    EXPECT_EQ(Valor(t,
                    "LIST(NUMERO || ':' || DEBE || '/' || HABER || '/' || SUBTIPO || '/' || COALESCE(CONCEPTO_, 0) || '/' "
                    "|| COALESCE(CONTRAPARTIDA, '-') || '/' || USADO, ' ')",
                    "(SELECT * FROM MOVIMIENTOCARTERA ORDER BY NUMERO)"),
              "1:120.5000000000000/0.000000000000000/A/0/-/0.000000000000000 "
              "2:0.000000000000000/120.5000000000000/A/3/5700001/0.000000000000000");
    const std::string id = t.Scalar("SELECT VENCIMIENTO_ FROM VENCIMIENTO");
    auto q = t.NewQuery();
    // The debit of 120.5 less the credit of 120.5 leaves nothing owed on the advance itself. Its
    // balance is separate from how much of it documents have used.
    EXPECT_DOUBLE_EQ(anticipos.GetPropios()[0]->Saldo(*q), 0);

    // Saving again replaces the rows and keeps the id.
    {
        auto s = t.NewStatement();
        anticipos.Guardar(*s, pedido);
    }
    // Counts of 1, 1 and 2 show that the second save did not append to the first.
    EXPECT_EQ(t.Count("VENCIMIENTO"), 1);
    EXPECT_EQ(t.Count("VTOANTICOBRO"), 1);
    EXPECT_EQ(t.Count("MOVIMIENTOCARTERA"), 2);
    EXPECT_EQ(t.Scalar("SELECT VENCIMIENTO_ FROM VENCIMIENTO"), id);

    // Reloaded, the order holds its advance with concept and movements.
    TAnticiposDocumento cargado(true);
    // The assertion must stop the test on failure, since the next line indexes the first advance.
    ASSERT_EQ(cargado.Cargar(*q, pedido, true), 1);
    // This refers to an advance owned by cargado and is used until near the end of the test, so
    // cargado must stay alive and unchanged in its list.
    TVtoAnticipo& propio = *cargado.GetPropios()[0];
    EXPECT_EQ(propio.GetConceptoCartera(), 3);
    EXPECT_EQ(propio.GetMovimientos().size(), 2u);
    ASSERT_NE(propio.GetDocumento(), nullptr);
    EXPECT_EQ(propio.GetDocumento()->Numero, 42);

    // Serving 60 into a delivery note: the note uses 60 of the advance.
    TDocumentoCartera albaran(TClaseDocumento::SalidaAlmacen);
    albaran.Tipo = 10;
    albaran.Serie = 1;
    albaran.Numero = 7;
    albaran.Cliente = 41;
    albaran.Total = 60;
    TAnticiposDocumento delAlbaran(true);
    // The note takes the smaller of its own total and what is pending, here 60 out of 120.5, and
    // the amount taken is returned. The reference row is checked only after delAlbaran is saved.
    EXPECT_DOUBLE_EQ(cargado.PasarAAlbaran(*q, pedido, delAlbaran, albaran, 0), 60);
    {
        auto s = t.NewStatement();
        delAlbaran.Guardar(*s, albaran);
    }
    // The row reads as the advance's id, the order's series, number and type, then the note's
    // type, series and number, no invoice, and 60 going out.
    EXPECT_EQ(Valor(t, "VENCIMIENTO_ || '|' || SERIE_ || '|' || NUMERODOC_ || '|' || TIPODOC_ || '|' || TIPO_REF || '|' "
                       "|| SERIE_REF || '|' || NUMDOC_REF || '|' || COALESCE(FACTURA_REF, 0) || '|' || IMPORTE_REF || "
                       "'|' || ES",
                    "REFERENCIASVTO"),
              id + "|1|42|9|10|1|7|0|60.00000000000000|S");
    // A second note can take only what is still pending.
    TDocumentoCartera otro(TClaseDocumento::SalidaAlmacen);
    otro.Tipo = 10;
    otro.Serie = 1;
    otro.Numero = 8;
    otro.Total = 70;
    TAnticiposDocumento delOtro(true);
    // 120.5 less the 60 already taken leaves 60.5, below the note's total of 70. delOtro is not
    // saved, so the stored use of the advance stays at 60.
    EXPECT_DOUBLE_EQ(cargado.PasarAAlbaran(*q, pedido, delOtro, otro, 0), 60.5);

    // Invoicing the delivery note applies its 60 to the invoice's last due
    // date, which becomes paid, and marks the payment movement used.
    TDocumentoCartera factura(TClaseDocumento::FacturaVenta);
    factura.Serie = 1;
    factura.Numero = 42;
    TVencimientoCobro ultimo;
    ultimo.SetImporte(60);
    ultimo.SetFecha(rtl::EncodeDate(2026, 6, 10));
    ultimo.GetCliente().SetCodigo(41);
    // The due date is handed the address of factura, which is declared earlier and therefore
    // outlives it.
    ultimo.SetDocumento(&factura);
    auto s = t.NewStatement();
    // The due date needs its own row and first movement before an advance is applied; the movement
    // applied later gets number 2.
    ultimo.Insertar(*s);
    TAnticiposDocumento albaranCargado(true);
    ASSERT_EQ(albaranCargado.Cargar(*q, albaran, true), 1);
    // For the delivery note the advance is listed as used rather than as its own, because it
    // belongs to the order. GetImporteRef then gives the 60 taken, not the full 120.50.
    ASSERT_EQ(albaranCargado.GetUsados().size(), 1u);
    EXPECT_DOUBLE_EQ(albaranCargado.GetUsados()[0]->GetImporteRef(), 60);
    EXPECT_DOUBLE_EQ(TAnticiposDocumento::AplicarAFactura(*q, *s, factura, {{&albaran, &albaranCargado}}, ultimo), 60);

    // The invoice's row still names order 1/42 of type 9 as the origin, while the delivery note
    // columns are empty.
    EXPECT_EQ(Valor(t, "SERIE_ || '|' || NUMERODOC_ || '|' || TIPODOC_ || '|' || COALESCE(TIPO_REF, 0) || '|' || "
                       "COALESCE(NUMDOC_REF, 0) || '|' || IMPORTE_REF",
                    "REFERENCIASVTO WHERE FACTURA_REF=42 AND SERIE_REF=1"),
              "1|42|9|0|0|60.00000000000000");
    EXPECT_EQ(Valor(t, "USADO", "MOVIMIENTOCARTERA WHERE VENCIMIENTO_=" + id + " AND NUMERO=2"), "60.00000000000000");
    const std::string vto = std::to_string(ultimo.GetId());
    // The due date's second movement credits 60 and points back to movement 2 of the advance
    // through VTO_REF and NUM_REF. That link identifies which payment was used.
    EXPECT_EQ(Valor(t, "HABER || '|' || SUBTIPO || '|' || VTO_REF || '|' || NUM_REF || '|' || CONCEPTO_",
                    "MOVIMIENTOCARTERA WHERE VENCIMIENTO_=" + vto + " AND NUMERO=2"),
              "60.00000000000000|F|" + id + "|2|3");
    EXPECT_EQ(Valor(t, "COBRADO", "VENCIMIENTOCOBRO WHERE VENCIMIENTO_=" + vto), "S");
    // The flag chooses between use by invoices (true) and by delivery notes (false). Both give
    // 120.5 - 60 = 60.5, so the note's row stays beside the invoice's and the two are not added
    // together.
    EXPECT_DOUBLE_EQ(propio.ObtenerImportePendiente(*q, true), 60.5);
    EXPECT_DOUBLE_EQ(propio.ObtenerImportePendiente(*q, false), 60.5);

    // Deleting the invoice gives the amount back to the advance.
    TAnticiposDocumento::RevertirFactura(*q, *s, factura, {ultimo.GetId()});
    // Undoing the invoice returns USADO from 60 to 0 and removes both the due date and the rows
    // that name an invoice.
    EXPECT_EQ(Valor(t, "USADO", "MOVIMIENTOCARTERA WHERE VENCIMIENTO_=" + id + " AND NUMERO=2"), "0.000000000000000");
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM VENCIMIENTO WHERE VENCIMIENTO_=" + vto), "0");
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM REFERENCIASVTO WHERE FACTURA_REF IS NOT NULL"), "0");
}

// The limit allows for rounding: 120.504 against 120.50 passes, while a full cent more is refused.
// A zero advance passes even when the total is negative.
TEST_F(AnticiposTest, AdvanceAboveTheTotalIsRefused) {
    EXPECT_NO_THROW(TAnticiposDocumento::ComprobarTotal(120.504, 120.50));
    EXPECT_NO_THROW(TAnticiposDocumento::ComprobarTotal(0, -5));
    try {
        TAnticiposDocumento::ComprobarTotal(120.51, 120.50);
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        EXPECT_STREQ(e.what(), "El anticipo no puede superar el total del documento");
    }
}

TEST_F(AnticiposTest, LoadWithReferencesAndAmountsTaken) {
    TAnticiposDocumento anticipos(true);
    GuardarPedidoConAnticipo(anticipos);
    const std::string id = t.Scalar("SELECT VENCIMIENTO_ FROM VENCIMIENTO");
    // The three rows cover 30 taken by delivery note 7, 20 taken by invoice 5, and an 'E' row of
    // 99 that must not enter sums asked for with 'S'.
    t.Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
           "FACTURA_REF, IMPORTE_REF, ES) VALUES (" + id + ", 1, 42, 9, 10, 1, 7, NULL, 30, 'S');"
           "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
           "FACTURA_REF, IMPORTE_REF, ES) VALUES (" + id + ", 1, 42, 9, NULL, 1, NULL, 5, 20, 'S');"
           "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_REF, NUMDOC_REF, IMPORTE_REF, ES) VALUES (" + id +
           ", 1, 7, 99, 'E')");
    TVtoAnticipoCobro a;
    a.SetId(std::stoi(id));
    auto q = t.NewQuery();
    // The result counts rows read, one for each of the three references, and not advances.
    EXPECT_EQ(a.Cargar(*q), 3);
    EXPECT_EQ(a.GetConcepto(), "Anticipo Pedido 0001/0000042");
    // The customer has two accounts, and an advance must show the one for advances, 4380041,
    // instead of 4300041.
    EXPECT_EQ(a.GetCliente().GetCtaContable(), "4380041");
    ASSERT_NE(a.GetDocumento(), nullptr);
    // Only the id was set on this object, so the date and the account were read from the order and
    // customer rows.
    EXPECT_EQ(a.GetDocumento()->Fecha, rtl::EncodeDate(2026, 6, 1));
    EXPECT_EQ(a.GetDocumento()->CuentaAnticipos, "4380041");

    // A zero in type, note number or invoice leaves that filter out. The whole of series 1
    // therefore adds 30 + 20 = 50, and series 2 finds nothing.
    struct Caso {
        const char* nombre;
        int tipo, serie, numDoc, factura;
        double esperado;
    } casos[] = {
        {"by delivery note", 10, 1, 7, 0, 30},
        {"by invoice", 0, 1, 0, 5, 20},
        {"whole series", 0, 1, 0, 0, 50},
        {"other series", 0, 2, 0, 0, 0},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        EXPECT_DOUBLE_EQ(a.ObtenerImporteUsado(*q, caso.tipo, caso.serie, caso.numDoc, caso.factura, "S"), caso.esperado);
    }
    a.SetImporte(120.5);
    // With false only the note's 30 is subtracted, giving 90.5; with true only the invoice's 20,
    // giving 100.5.
    EXPECT_DOUBLE_EQ(a.ObtenerImportePendiente(*q, false), 90.5);
    EXPECT_DOUBLE_EQ(a.ObtenerImportePendiente(*q, true), 100.5);

    TVtoAnticipoCobro nadie;
    nadie.SetId(999);
    EXPECT_EQ(nadie.Cargar(*q), 0);
}

// Applies 50 to due dates of 50 and 80, and to one that no longer holds its movements. Only the
// first is settled; the last gets no second movement and stays unpaid.
TEST_F(AnticiposTest, ApplyingAnAdvanceToADueDate) {
    struct Caso {
        const char* nombre;
        double importeVto;
        bool conMovimientos;
        const char* cobrado;
        int movimientos;
    } casos[] = {
        {"settles", 50, true, "S", 2},
        {"leaves unpaid", 80, true, "N", 2},
        {"no movements held", 50, false, "N", 1},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A separate database per case keeps the movement counts independent.
        TestDatabase db;
        TVencimientoCobro v;
        v.SetImporte(caso.importeVto);
        auto s = db.NewStatement();
        auto q = db.NewQuery();
        v.Insertar(*s);
        // This empties the object only. The row written by Insertar remains, which is why the
        // expected count is 1 and not 0.
        if (!caso.conMovimientos) v.LiberarMovimientos();
        TVtoAnticipoCobro anticipo;
        anticipo.SetId(90);
        TMvtoCarteraCobro pago;
        // The payment carries the advance and number 2 as its origin. No row is stored for id 90,
        // so the object alone supplies the reference.
        pago.SetVencimiento(&anticipo);
        pago.SetNumero(2);
        pago.SetTexto("Anticipo");
        v.AplicarAnticipo(*q, pago, 50);
        EXPECT_EQ(db.Count("MOVIMIENTOCARTERA"), caso.movimientos);
        EXPECT_EQ(Valor(db, "COBRADO", "VENCIMIENTOCOBRO"), caso.cobrado);
    }
}

// Asignar carries over the advance's identity, amount and parties, but a copy starts with no
// amount used, no referenced note and no document, so one document's use does not leak into
// another.
TEST(AnticipoTest, CopyLeavesTheUseAndTheDocument) {
    TVtoAnticipoCobro a;
    a.SetId(4);
    a.SetImporte(10);
    a.SetConcepto("Anticipo");
    a.SetConceptoCartera(3);
    a.SetCodigoVendedor("V1");
    a.GetCliente().SetCodigo(41);
    a.SetImporteRef(7);
    a.SetNumDocRef(8);
    TDocumentoCartera pedido(TClaseDocumento::SalidaAlmacen);
    a.SetDocumento(&pedido);
    TVtoAnticipoCobro copia;
    copia.Asignar(a);
    EXPECT_EQ(copia.GetId(), 4);
    EXPECT_DOUBLE_EQ(copia.GetImporte(), 10);
    EXPECT_EQ(copia.GetConcepto(), "Anticipo");
    EXPECT_EQ(copia.GetConceptoCartera(), 3);
    EXPECT_EQ(copia.GetVendedor().GetVendedor(), "V1");
    EXPECT_EQ(copia.GetCliente().GetCodigo(), 41);
    EXPECT_DOUBLE_EQ(copia.GetImporteRef(), 0);
    EXPECT_EQ(copia.GetNumDocRef(), 0);
    EXPECT_EQ(copia.GetDocumento(), nullptr);
}

// Saving a supplier advance works without a PROVEEDOR row, as the concept check runs in both
// cases, but loading it then finds no row.
TEST(AnticipoTest, SupplierAdvanceNeedsItsSupplierRow) {
    struct Caso {
        const char* nombre;
        bool proveedor;
        int filas;
    } casos[] = {{"with supplier", true, 1}, {"supplier row missing", false, 0}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TestDatabase t;
        ayudas::TablasDocumentos(t);
        if (caso.proveedor)
            t.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, CTACONANTICIPOS) VALUES ('P01', 'Mayorista', '4070001')");
        // The receipt's date exists only in this row. The object albaran is given none, so the
        // date checked below must have been read from here.
        t.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, FECHA) VALUES (10, 2, 6, '2026-03-03')");
        // The argument selects the side: false creates and loads supplier advances, true customer
        // ones.
        TAnticiposDocumento anticipos(false);
        auto a = anticipos.NuevoAnticipo();
        a->SetImporte(40);
        anticipos.AnadirPropio(std::move(a));
        TDocumentoCartera albaran(TClaseDocumento::EntradaAlmacen);
        albaran.Tipo = 10;
        albaran.Serie = 2;
        albaran.Numero = 6;
        albaran.Proveedor = "P01";
        auto s = t.NewStatement();
        anticipos.Guardar(*s, albaran);
        // No concept was set, so saving composed it from type 10, series 2 and number 6.
        EXPECT_EQ(t.Scalar("SELECT CONCEPTO FROM VENCIMIENTO"), "Anticipo Albarán 0002/0000006");

        TVtoAnticipoPago leido;
        leido.SetId(anticipos.GetPropios()[0]->GetId());
        auto q = t.NewQuery();
        ASSERT_EQ(leido.Cargar(*q), caso.filas);
        // Without a supplier row nothing was loaded, so there is no supplier or document to
        // compare.
        if (caso.filas == 0) continue;
        EXPECT_EQ(leido.GetProveedor().GetCodigo(), "P01");
        EXPECT_EQ(leido.GetProveedor().GetNombre(), "Mayorista");
        ASSERT_NE(leido.GetDocumento(), nullptr);
        EXPECT_EQ(leido.GetDocumento()->Proveedor, "P01");
        EXPECT_EQ(leido.GetDocumento()->Fecha, rtl::EncodeDate(2026, 3, 3));
        TAnticiposDocumento cargados(false);
        EXPECT_EQ(cargados.Cargar(*q, albaran, true), 1);
        EXPECT_EQ(cargados.GetPropios()[0]->GetMovimientos().size(), 2u);
    }
}

}  // namespace
