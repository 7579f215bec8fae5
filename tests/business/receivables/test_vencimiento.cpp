/*
 * Follows due dates through their whole life: choosing an id, inserting, settling, loading,
 * updating, copying and deleting. One insert writes the common row, the row of its kind and a
 * first movement with the full amount; later movements on the other side bring the balance down.
 * Customer, supplier and point-of-sale due dates share this path but differ in the side they book
 * on, their own table and the document they need. The tests compare results in memory with the
 * stored rows, since flags and documents set on the object decide what may be deleted.
 */
#include <gtest/gtest.h>

#include "business/receivables/MvtoCarteraCobro.h"
#include "business/receivables/VencimientoCobro.h"
#include "business/receivables/VencimientoPago.h"
#include "business/receivables/VencimientoTPV.h"
#include "tests/business/receivables/Ayudas.h"

using ayudas::Valor;
using testsupport::TestDatabase;

namespace {

// A sales-invoice due date of customer 41 for invoice `serie`/`factura`.
std::unique_ptr<TVencimientoCobro> DeFactura(TDocumentoCartera& factura, double importe) {
    // Only the address of the document goes in, so the caller must keep it alive; the test
    // declares it before the due date for that reason.
    auto v = std::make_unique<TVencimientoCobro>();
    v->SetFecha(rtl::EncodeDate(2026, 3, 31));
    v->SetConcepto("Vto. factura 0001/0000042");
    v->SetImporte(importe);
    v->SetTipoPago("REC");
    v->SetNumero(1);
    v->GetCliente().SetCodigo(41);
    v->SetDocumento(&factura);
    return v;
}

// Adds a credit movement (customer concept not loaded: credit side).
void Cobro(TestDatabase& t, TVencimiento& v, double importe) {
    auto q = t.NewQuery();
    auto s = t.NewStatement();
    // Adding the movement to the due date also links the two, so no SetVencimiento is needed
    // before asking for the number and inserting.
    TMovimientoCartera& m = v.AnadirMovimiento(v.CrearMovimiento());
    // The number is looked up from stored rows, so each movement must be inserted before the next
    // one asks: two calls after the first movement give 2 and then 3.
    m.SetNumero(m.SiguienteNumero(*q));
    m.SetFecha(rtl::EncodeDate(2026, 4, 2));
    m.SetTexto("Cobro");
    m.SetImporte(importe);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(m.Insertar(*s), 1);
}

TEST(VencimientoTest, NextIdIsTheFirstGap) {
    struct Caso {
        const char* ids;
        // Ids count from 1, and a stored 0 does not take part: "0,2" gives 1, and "0,1,3" gives 2.
        int esperado;
    } casos[] = {{"", 1}, {"1,2,4", 3}, {"2,3", 1}, {"1,2,3", 4}, {"0,1,3", 2}, {"0,2", 1}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.ids);
        TestDatabase t;
        std::string sql, ids = caso.ids;
        // Steps over the commas by taking every second character, so it works for single-digit ids
        // only: "1,2,4" is read at positions 0, 2 and 4.
        for (size_t i = 0; i < ids.size(); i += 2)
            sql += "INSERT INTO VENCIMIENTO (VENCIMIENTO_) VALUES (" + ids.substr(i, 1) + ");";
        if (!sql.empty()) t.Exec(sql);
        TVencimientoCobro v;
        auto q = t.NewQuery();
        EXPECT_EQ(v.SiguienteCodigo(*q).AsInteger(), caso.esperado);
    }
}

TEST(VencimientoTest, InvoiceDueDateWritesItsRowsAndIsSettledByReceipts) {
    TestDatabase t;
    TDocumentoCartera factura(TClaseDocumento::FacturaVenta);
    factura.Serie = 1;
    factura.Numero = 42;
    auto v = DeFactura(factura, 100);
    auto s = t.NewStatement();
    auto q = t.NewQuery();
    ASSERT_EQ(v->Insertar(*s), 1);
    EXPECT_EQ(v->GetId(), 1);
    EXPECT_EQ(Valor(t, "TIPO || '|' || FECHA || '|' || IMPORTE || '|' || ESTADO || REMESADO || CONTABILIZADO || DEVUELTO",
                    "VENCIMIENTO"),
              "C|2026-03-31|100.0000000000000|NNNN");
    // No salesperson was set, and that is stored as null rather than as an empty text.
    EXPECT_EQ(Valor(t, "VENDEDOR_", "VENCIMIENTO"), "<NULL>");
    EXPECT_EQ(Valor(t, "CLIENTE_ || '|' || SERIE_ || '|' || FACTURA_ || '|' || NUMERO || '|' || COBRADO",
                    "VENCIMIENTOCOBRO WHERE VENCIMIENTO_=1"),
              "41|1|42|1|N");
    // Exactly one movement: number 1 with the whole amount as debit.
    ASSERT_EQ(v->GetMovimientos().size(), 1u);
    EXPECT_EQ(v->GetMovimientos()[0]->GetNumero(), 1);
    EXPECT_EQ(Valor(t, "TIPO_ || '|' || NUMERO || '|' || DEBE || '|' || COALESCE(HABER, 0) || '|' || "
                       "COALESCE(SUBTIPO, '-') || '|' || CONCEPTO",
                    "MOVIMIENTOCARTERA WHERE VENCIMIENTO_=1"),
              "C|1|100.0000000000000|0.000000000000000|-|Vto. factura 0001/0000042");
    EXPECT_FALSE(v->EstaLiquidado(*q));
    // The customer balance is debit minus credit, here 100 - 0.
    EXPECT_DOUBLE_EQ(v->Saldo(*q), 100);

    // The receipts add up to 33.333 + 66.666 = 99.999, which is 100.00 at two decimals. The due
    // date is therefore settled and its balance is exactly 0, not 0.001.
    Cobro(t, *v, 33.333);
    Cobro(t, *v, 66.666);
    EXPECT_EQ(Valor(t, "LIST(NUMERO)", "MOVIMIENTOCARTERA WHERE VENCIMIENTO_=1"), "1,2,3");
    EXPECT_TRUE(v->EstaLiquidado(*q));
    EXPECT_DOUBLE_EQ(v->Saldo(*q), 0);
    // Reloading replaces the movements already held, giving 3 and not 6. The amounts keep their
    // third decimal; rounding happens only in the comparison.
    EXPECT_EQ(v->CargarMovimientos(*q), 3);
    EXPECT_DOUBLE_EQ(v->GetMovimientos()[2]->GetHaber(), 66.666);
    EXPECT_EQ(v->GetMovimientos()[2]->GetVencimiento(), v.get());

    // The instalment numbers of the invoice go on from the stored ones.
    EXPECT_EQ(v->SiguienteNumero(*q), 2);
    // Later movements go, the first stays.
    EXPECT_EQ(v->EliminarMovimientosPosteriores(*s), 2);
    EXPECT_EQ(t.Count("MOVIMIENTOCARTERA"), 1);
}

TEST(VencimientoTest, SettledComparesAtTwoDecimals) {
    TestDatabase t;
    TVencimientoCobro v;
    v.SetId(9);
    auto q = t.NewQuery();
    // Without movements both sides are equal at nothing, yet this must not count as settled.
    EXPECT_FALSE(v.EstaLiquidado(*q));  // no movements
    t.Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, DEBE, HABER) VALUES (9, 1, 100.004, 0);"
           "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, DEBE, HABER) VALUES (9, 2, 0, 99.996)");
    // Each side is rounded before comparing: 100.004 and 99.996 both become 100.00. Rounding the
    // difference instead would turn 0.008 into 0.01 and leave the due date open.
    EXPECT_TRUE(v.EstaLiquidado(*q));
}

TEST(VencimientoTest, TakenIdAndSupplierSide) {
    TestDatabase t;
    t.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_) VALUES (1)");
    TVencimientoPago p;
    p.SetId(1);
    p.SetImporte(80);
    p.GetProveedor().SetCodigo("P01");
    p.SetCodigoVendedor("");
    auto s = t.NewStatement();
    auto q = t.NewQuery();
    ASSERT_EQ(p.Insertar(*s), 1);
    // The requested id 1 is taken, so the insert moves to the next free one and changes the
    // object. Callers must read the id after inserting.
    EXPECT_EQ(p.GetId(), 2);
    EXPECT_EQ(Valor(t, "PROVEEDOR_ || '|' || COALESCE(FACTURA_, 0) || '|' || PAGADO", "VENCIMIENTOPAGO"), "P01|0|N");
    // A supplier due date starts on the credit side, the reverse of a customer one.
    EXPECT_EQ(Valor(t, "TIPO_ || '|' || COALESCE(DEBE, 0) || '|' || HABER", "MOVIMIENTOCARTERA"),
              "P|0.000000000000000|80.00000000000000");
    // The balance is credit minus debit for suppliers, so an unpaid 80 is positive here too.
    EXPECT_DOUBLE_EQ(p.Saldo(*q), 80);
}

TEST(VencimientoTest, DeleteRefusalsLeaveEverything) {
    struct Caso {
        const char* nombre;
        char tipo;          // 'C' or 'P'
        char pagado;
        bool factura, remesado, contabilizado;
        const char* titulo;
        const char* texto;
    } casos[] = {
        {"paid receivable", 'C', 'S', true, true, true, "Eliminar vencimiento de cobro",
         "No se puede eliminar un vencimiento cobrado (0000001)"},
        {"paid payable", 'P', 'S', false, false, false, "Eliminar vencimiento de pago",
         "No se puede eliminar un vencimiento pagado (0000001)"},
        {"invoiced", 'C', 'N', true, true, false, "Eliminar vencimiento de cobro",
         "No se puede eliminar el vencimiento 0000001.\r\nEstá asociado a la factura 0001/0000042"},
        {"remitted", 'C', 'N', false, true, true, "Eliminar vencimiento",
         "No se puede eliminar un vencimiento remesado (0000001)"},
        {"posted", 'P', 'N', false, false, true, "Eliminar vencimiento",
         "No se puede eliminar un vencimiento contabilizado (0000001)"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nombre);
        TestDatabase t;
        TDocumentoCartera factura(TClaseDocumento::FacturaVenta);
        factura.Serie = 1;
        factura.Numero = 42;
        std::unique_ptr<TVencimiento> v;
        // The paid flag has a different setter in each class, so the object is built with its own
        // type and then moved into the base pointer.
        if (caso.tipo == 'C') {
            auto c = std::make_unique<TVencimientoCobro>();
            c->SetCobrado(caso.pagado);
            v = std::move(c);
        } else {
            auto p = std::make_unique<TVencimientoPago>();
            p->SetPagado(caso.pagado);
            v = std::move(p);
        }
        v->SetImporte(10);
        auto s = t.NewStatement();
        ASSERT_EQ(v->Insertar(*s), 1);
        // The document and the flags are set after the insert, so the stored row knows nothing of
        // them and the refusal rests on the object.
        if (caso.factura) v->SetDocumento(&factura);
        v->SetRemesado(caso.remesado);
        v->SetContabilizado(caso.contabilizado);
        ayudas::AvisosCapturados avisos;
        EXPECT_EQ(v->Eliminar(*s), 0);
        // One message only, even when several reasons apply.
        ASSERT_EQ(avisos.textos.size(), 1u);
        EXPECT_EQ(avisos.titulos[0], caso.titulo);
        EXPECT_EQ(avisos.textos[0], caso.texto);
        EXPECT_EQ(t.Count("VENCIMIENTO"), 1);
        EXPECT_EQ(t.Count("MOVIMIENTOCARTERA"), 1);
    }
}

TEST(VencimientoTest, DeleteTakesItsKindRowMovementsAndReferences) {
    TestDatabase t;
    auto s = t.NewStatement();
    // Takes id 1, so the due date to be deleted gets id 2; the rows of id 1 must remain untouched
    // in all the tables checked.
    TVencimientoCobro otro;
    otro.SetImporte(5);
    ASSERT_EQ(otro.Insertar(*s), 1);
    TVencimientoCobro v;
    v.SetImporte(10);
    ASSERT_EQ(v.Insertar(*s), 1);
    Cobro(t, v, 4);
    t.Exec("INSERT INTO REFERENCIASVTO (VENCIMIENTO_, IMPORTE_REF, ES) VALUES (2, 4, 'S');"
           "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, IMPORTE_REF, ES) VALUES (1, 1, 'S')");
    ayudas::AvisosCapturados avisos;
    // The result is 1 for the due date itself, although two movements, a reference and the row of
    // its kind go with it.
    EXPECT_EQ(v.Eliminar(*s), 1);
    EXPECT_TRUE(avisos.textos.empty());
    for (const char* tabla : {"VENCIMIENTO", "VENCIMIENTOCOBRO", "MOVIMIENTOCARTERA", "REFERENCIASVTO"}) {
        SCOPED_TRACE(tabla);
        // LIST would show repeated ids, so "1" means that exactly one row of the other due date is
        // left in each table.
        EXPECT_EQ(Valor(t, "LIST(VENCIMIENTO_)", tabla), "1");
    }
}

TEST(VencimientoTest, LoadThroughTheViewAndUpdateKeepsWhatWasNotRead) {
    TestDatabase t;
    ayudas::TablasDocumentos(t);
    t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, CTACONTABLE) VALUES (41, 'Ana', '4300041');"
           "INSERT INTO FACTURA (SERIE_, FACTURA_, CAJA_, FECHACIERRE) VALUES (1, 42, 3, '2026-03-01 10:00:00');"
           "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, ESTADO, REMESADO, TIPOPAGO, "
           "CONTABILIZADO, REFERENCIA, DEVUELTO, VENDEDOR_) VALUES (5, 'C', '2026-03-31', 'Vto', 100, 'P', 'N', 'REC', "
           "'N', 'R-1', 'N', 'V1');"
           "INSERT INTO VENCIMIENTOCOBRO (CLIENTE_, SERIE_, FACTURA_, NUMERO, VENCIMIENTO_, COBRADO) "
           "VALUES (41, 1, 42, 2, 5, 'N')");
    TVencimientoCobro v;
    v.SetId(5);
    auto q = t.NewQuery();
    ASSERT_EQ(v.Cargar(*q), 1);
    EXPECT_EQ(v.GetEstado(), 'P');
    EXPECT_EQ(v.GetNumero(), 2);
    EXPECT_EQ(v.GetReferencia(), "R-1");
    EXPECT_EQ(v.GetCliente().GetNombre(), "Ana");
    EXPECT_EQ(v.GetCliente().GetCtaContable(), "4300041");
    ASSERT_NE(v.GetDocumento(), nullptr);
    // A document created by loading belongs to the due date, unlike one passed in through
    // SetDocumento by the caller.
    EXPECT_TRUE(v.PoseeDocumento());
    EXPECT_EQ(v.GetDocumento()->Numero, 42);
    EXPECT_EQ(v.GetDocumento()->Caja, 3);
    // The closing time of 10:00 is dropped; the document keeps the date alone.
    EXPECT_EQ(v.GetDocumento()->Fecha, rtl::EncodeDate(2026, 3, 1));
    // The view gives no salesperson: the update leaves the stored one.
    EXPECT_EQ(v.GetColumnasNoLeidas().count("VENDEDOR_"), 1u);
    v.SetImporte(90);
    auto s = t.NewStatement();
    EXPECT_EQ(v.Actualizar(*s), 1);
    EXPECT_EQ(Valor(t, "VENDEDOR_ || '|' || IMPORTE || '|' || ESTADO", "VENCIMIENTO"), "V1|90.00000000000000|P");

    TVencimientoCobro nadie;
    nadie.SetId(77);
    nadie.SetImporte(3);
    // When no row is found the object keeps its fields, so the return value is the only sign that
    // nothing was loaded.
    EXPECT_EQ(nadie.Cargar(*q), 0);
    EXPECT_DOUBLE_EQ(nadie.GetImporte(), 3);
}

TEST(VencimientoTest, PointOfSaleDueDateOfATicket) {
    TestDatabase t;
    ayudas::TablasDocumentos(t);
    t.Exec("INSERT INTO TICKET (CAJA_, SERIE_, TICKET_, FECHACIERRE) VALUES (2, 7, 300, '2026-05-04 20:00:00')");
    TDocumentoCartera ticket(TClaseDocumento::Ticket);
    ticket.Caja = 2;
    ticket.Serie = 7;
    ticket.Numero = 300;
    ticket.Cliente = 41;
    TVencimientoTPV v;
    v.SetImporte(12.5);
    v.SetEstado('X');
    v.SetDocumento(&ticket);
    auto s = t.NewStatement();
    auto q = t.NewQuery();
    ASSERT_EQ(v.Insertar(*s), 1);
    // The due date is tied to a ticket, so its till and ticket number are stored and no invoice
    // number is.
    EXPECT_EQ(Valor(t, "CLIENTE_ || '|' || SERIE_ || '|' || CAJA_ || '|' || TICKET_ || '|' || COALESCE(FACTURA_, 0)",
                    "VENCIMIENTOTPV"),
              "41|7|2|300|0");
    EXPECT_EQ(Valor(t, "SUBTIPO", "MOVIMIENTOCARTERA"), "T");

    TVencimientoTPV leido;
    leido.SetId(v.GetId());
    ASSERT_EQ(leido.Cargar(*q), 1);
    ASSERT_NE(leido.GetDocumento(), nullptr);
    EXPECT_EQ(leido.GetDocumento()->GetClase(), TClaseDocumento::Ticket);
    EXPECT_EQ(leido.GetDocumento()->Fecha, rtl::EncodeDate(2026, 5, 4));
    // The stored state is 'X', but the object still shows its default 'N'. Writing that back would
    // lose the 'X', so the column has to stay out of the update.
    EXPECT_EQ(leido.GetEstado(), 'N');  // the reader does not take it...
    leido.SetImporte(13);
    leido.Actualizar(*s);
    EXPECT_EQ(Valor(t, "ESTADO || '|' || IMPORTE", "VENCIMIENTO"), "X|13.00000000000000");  // ...nor writes it

    TVencimientoTPV copia;
    // The copy gets a document of its own with the same data, so neither object depends on the
    // lifetime of the other.
    copia.Asignar(leido);
    ASSERT_NE(copia.GetDocumento(), nullptr);
    EXPECT_NE(copia.GetDocumento(), leido.GetDocumento());
    EXPECT_EQ(copia.GetDocumento()->Numero, 300);
    EXPECT_DOUBLE_EQ(copia.GetImporte(), 13);

    // Without an invoice or a ticket nothing is written.
    TVencimientoTPV suelto;
    EXPECT_THROW(suelto.Insertar(*s), rtl::Exception);
    // The one row is the ticket due date inserted above; the failed insert must not leave a common
    // row behind.
    EXPECT_EQ(t.Count("VENCIMIENTO"), 1);
}

}  // namespace
