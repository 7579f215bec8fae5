// Sales invoices: grouping delivery notes, totals, numbering, and the
// stored road: insertion with due dates, advances and the customer's
// balance, loading, deletion and the rectifying invoice.
#include <gtest/gtest.h>

#include <functional>

#include "business/catalogue/Almacen.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/FormaPago.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Serie.h"
#include "business/masterdata/TipoVenta.h"
#include "business/receivables/AnticipoVentaCobro.h"
#include "business/receivables/VencimientoCobro.h"
#include "business/receivables/VtoAnticipoCobro.h"
#include "business/sales/AlbaranVenta.h"
#include "business/sales/FacturaSalidaAlmacen.h"
#include "business/sales/FacturaSalidaRectificativa.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/TicketBai.h"
#include "platform/rtl/Exception.h"
#include "tests/business/sales/VentasPrueba.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// The starting figures that the later sums build on: series 1 gives 3 as its next invoice, and
// customer 6001 has debit 100, credit 40 and balance 60, the first less the second. The shirt
// carries VAT code 1 at 21 %, so a line of 10.00 comes to 12.10.
const char* kDatos =
    "INSERT INTO SERIE (SERIE_, SIGALBARANVENTA, INIALBARANVENTA, SIGUIENTEFACTURA, INIFACTURAVENTA) "
    "VALUES (1, 1, 1, 3, 1);"
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DEBE, HABER, SALDO) VALUES (6001, 'Ana Pérez', 100, 40, 60);"
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central');"
    "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (3, 'Tarjeta');"
    "INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('CAM', 'Camisa', 1, 1, 'N');";

// What each stored test needs around it. Members are built in declaration order, so the context is
// there before the database and goes after it; the constructor body runs once both exist.
struct Entorno {
    Entorno() {
        TAnticipoVentaCobro::Instalar();
        t.Exec(kDatos);
    }
    // The advance factory is static, so it outlives the test's objects; clearing it keeps one
    // test's setting from reaching the next.
    ~Entorno() { TAnticipoVenta::InstalarFabrica(nullptr); }
    ventasprueba::ContextoVentas contexto;
    TestDatabase t;
};

// Adds one shirt line without touching a database: code, name and VAT are set by hand instead of
// loaded. The document owns the line, and the returned reference lets a test adjust it further
// while the document keeps it.
TLineaAlmacen& LineaFactura(TSalidaAlmacen& d, double cantidad, double precio) {
    TLineaAlmacen& l = d.AgregarLinea(std::make_unique<TLineaAlmacen>());
    l.GetArticulo().SetCodigo("CAM");
    l.GetArticulo().SetNombre("Camisa");
    l.GetArticulo().Iva->SetCodigo(1);
    l.GetArticulo().Iva->SetIva(21);
    // The rate is set on the line as well as on the article's VAT, since nothing is loaded that
    // could carry it from one to the other.
    l.SetIva(21);
    l.SetCantidad(cantidad);
    l.SetPrecio(precio);
    l.SetConcepto("Camisa");
    return l;
}

// A delivery note of customer 6001, series 1, with one line.
void Rellenar(TAlbaranVenta& d, double precio) {
    // The codes must exist in kDatos. No number is set, so tests read it from the note after
    // Guardar has stored it.
    d.GetSerie().SetCodigo(1);
    d.GetCliente().SetCodigo(6001);
    d.GetCliente().SetNombre("Ana Pérez");
    d.GetAlmacen().SetCodigo("A01");
    d.GetFormaPago().SetCodigo(3);
    LineaFactura(d, 1, precio);
}

// Stores a one-line delivery note (with an advance of its whole total when
// asked) and commits.
void Guardar(Entorno& e, TAlbaranVenta& d, double precio, bool anticipo = false) {
    // Totals come before the advance because its amount is copied from GetTotal: a price of 10
    // gives an advance of 12.10. Filling, totals, advance, insertion and commit have to stay in
    // this order.
    auto s = e.t.NewStatement();
    Rellenar(d, precio);
    d.CalcularTotales();
    if (anticipo) {
        auto a = std::make_unique<TAnticipoVentaCobro>();
        a->Vencimiento().SetFecha(rtl::Now());
        a->Vencimiento().SetImporte(d.GetTotal());
        a->Vencimiento().GetCliente().SetCodigo(6001);
        // The advance gets a plain pointer back to the note and is then handed over to that same
        // note, so the note must stay where it is in memory for as long as the advance is used.
        a->SetDocumento(&d);
        d.AgregarAnticipo(std::move(a));
        // The caller writes both advance amounts itself; here they equal the note's total, leaving
        // nothing of it to pay.
        d.SetAnticipo(d.GetTotal());
        d.SetAnticipoTotal(d.GetTotal());
    }
    d.Insertar(*s);
    e.t.Tr().Commit();
}

// A due date for today, numbered 1, owned by the caller until it is moved into an invoice. It
// names no customer, yet the stored row is expected under 6001, the invoice's customer.
std::unique_ptr<TVencimientoCobro> Vencimiento(double importe) {
    auto v = std::make_unique<TVencimientoCobro>();
    v->SetFecha(rtl::Now());
    v->SetImporte(importe);
    v->SetNumero(1);
    return v;
}

using ventasprueba::Fallo;

}  // namespace

// Each row changes one thing in the second note, so a wrong answer points at one condition. The
// two rows with series 7 differ only in whether a series is passed: passing one lifts the demand
// that the notes share theirs.
TEST(FacturaSalidaAlmacen, AgregarAlbaranCompatibility) {
    struct Caso {
        const char* nombre;
        int cliente, serie, ivaPortes;
        const char* tipoVenta;
        bool facturado, conSerie;
        // Both the expected return value and the number of notes added, which is why the count
        // below is 1 + esperado.
        int esperado;
    };
    // The first note: customer 1, series 1, carriage VAT 2, sale type "T1".
    const Caso casos[] = {
        {"same everything", 1, 1, 2, "T1", false, false, 1},
        {"other customer", 9, 1, 2, "T1", false, false, 0},
        {"other series without a series given", 1, 7, 2, "T1", false, false, 0},
        {"other series with a series given", 1, 7, 2, "T1", false, true, 1},
        {"other carriage VAT", 1, 1, 3, "T1", false, false, 0},
        {"other sale type", 1, 1, 2, "T2", false, false, 0},
        {"already invoiced", 1, 1, 2, "T1", true, false, 0},
    };
    for (const Caso& c : casos) {
        TFacturaSalidaAlmacen f;
        TSerie serie;
        // 4 is neither the first note's series nor any second note's, so finding it on the invoice
        // proves it came from the argument.
        serie.SetCodigo(4);
        TAlbaranVenta primero;
        primero.GetSerie().SetCodigo(1);
        primero.GetCliente().SetCodigo(1);
        primero.GetIvaPortes().SetCodigo(2);
        primero.GetTipoVenta().SetCodigo("T1");
        // The first note must go in, or the second would have nothing to be compared with.
        ASSERT_EQ(f.AgregarAlbaran(&primero, c.conSerie ? &serie : nullptr), 1) << c.nombre;
        EXPECT_EQ(f.GetSerie().GetCodigo(), c.conSerie ? 4 : 1) << c.nombre;
        TAlbaranVenta otro;
        otro.GetSerie().SetCodigo(c.serie);
        otro.GetCliente().SetCodigo(c.cliente);
        otro.GetIvaPortes().SetCodigo(c.ivaPortes);
        otro.GetTipoVenta().SetCodigo(c.tipoVenta);
        otro.SetFacturado(c.facturado);
        EXPECT_EQ(f.AgregarAlbaran(&otro, c.conSerie ? &serie : nullptr), c.esperado) << c.nombre;
        EXPECT_EQ(f.GetNumAlbaranes(), 1 + c.esperado) << c.nombre;
        // Acceptance marks the note as invoiced and finished. A refusal changes neither mark, so
        // the note that came in already invoiced stays so without becoming finished.
        EXPECT_EQ(otro.GetFacturado(), c.facturado || c.esperado == 1) << c.nombre;
        EXPECT_EQ(otro.GetFinalizado(), c.esperado == 1) << c.nombre;
    }
    // An invoiced note is refused even as the first; no note, nothing.
    TFacturaSalidaAlmacen f;
    TAlbaranVenta facturado;
    facturado.SetFacturado(true);
    EXPECT_EQ(f.AgregarAlbaran(&facturado), 0);
    EXPECT_EQ(f.AgregarAlbaran(nullptr), 0);
    EXPECT_EQ(f.GetNumAlbaranes(), 0);
}

// Works in memory only: the notes compute their own totals first and the invoice then adds them
// up. An invoice with no notes must come to zero.
TEST(FacturaSalidaAlmacen, TotalsKeepWhatTheyComputed) {
    ventasprueba::ContextoVentas contexto;
    TFacturaSalidaAlmacen vacia;
    vacia.CalcularTotales();
    EXPECT_EQ(vacia.GetTotal(), 0);
    EXPECT_EQ(vacia.GetBase(), 0);

    TFacturaSalidaAlmacen f;
    TAlbaranVenta n;
    n.GetCliente().SetCodigo(1);
    // 2 x 30 and 1 x 40 make 100.00; the 10 % discount set below takes it to 90.00.
    LineaFactura(n, 2, 30);
    LineaFactura(n, 1, 40);
    n.SetPorDto(10);
    n.CalcularTotales();
    TAlbaranVenta m;
    m.GetCliente().SetCodigo(1);
    // The reference is kept so that the invoice's withholding can be compared at the end with what
    // this line computed.
    TLineaAlmacen& conRetencion = LineaFactura(m, 1, 50);
    conRetencion.SetPorRetencion(15);
    m.CalcularTotales();
    ASSERT_EQ(f.AgregarAlbaran(&n), 1);
    ASSERT_EQ(f.AgregarAlbaran(&m), 1);
    f.CalcularTotales();
    // 100.00 less its 10 % gives 90.00 of base; the second note's base is
    // its 50.00 line whatever it withholds.
    EXPECT_NEAR(f.GetBase(), 90 + 50, 1e-9);
    // The discount is already off the subtotal: 100 - 10 + 50 = 140, the same as the base.
    EXPECT_NEAR(f.GetSubtotal(), 100 - n.GetImporteDto() + 50, 1e-9);
    // VAT is taken after the discount: 21 % of 90.00 is 18.90 and 21 % of 50.00 is 10.50.
    EXPECT_NEAR(f.GetCuantiaIva(), 18.9 + 10.5, 1e-9);
    EXPECT_NEAR(f.GetTotal(), f.GetBase() + f.GetCuantiaIva() + f.GetCuantiaRecargo(), 1e-9);
    // The withholding computed on the lines is kept, not zeroed.
    EXPECT_NEAR(f.GetImpRetencion(), conRetencion.GetImpRetencion(), 1e-9);
    // Without this, the comparison above would also pass with both sides at zero.
    EXPECT_GT(f.GetImpRetencion(), 0);
}

TEST(FacturaSalidaAlmacenBD, NextFreeNumberSkipsStoredOnes) {
    Entorno e;
    auto q = e.t.NewQuery();
    TFacturaSalidaAlmacen f;
    f.GetSerie().SetCodigo(1);
    // The series' counter comes from its stored row, so the series is loaded before a number is
    // asked for.
    f.GetSerie().Cargar(*q);
    EXPECT_EQ(f.SiguienteNumero(*q).AsInteger(), 3);  // nothing stored from 3 on
    // From 3 on, series 1 has 3, 4 and 6 taken. The search must stop at the gap, 5, and the 5
    // stored under series 2 must not count as taken.
    e.t.Exec("INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (1, 3);"
             "INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (1, 4);"
             "INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (1, 6);"
             "INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (2, 5);");
    EXPECT_EQ(f.SiguienteNumeroLibre(*q).AsInteger(), 5);
    // The number found is also set on the invoice, not just returned.
    EXPECT_EQ(f.GetNumero(), 5);
}

TEST(FacturaSalidaAlmacenBD, InvoicesTwoNotesWithOneDueDate) {
    Entorno e;
    TAlbaranVenta a, b;
    Guardar(e, a, 10);
    Guardar(e, b, 20);
    auto q = e.t.NewQuery();
    auto s = e.t.NewStatement();
    TFacturaSalidaAlmacen f;
    ASSERT_EQ(f.AgregarAlbaran(&a), 1);
    ASSERT_EQ(f.AgregarAlbaran(&b), 1);
    // The invoice has its series code from the first note; loading it brings the counter, which
    // gives invoice number 3.
    f.GetSerie().Cargar(*q);
    f.SiguienteNumero(*q);
    f.SetReferencia("REF-1");
    // 10 + 20 make a base of 30.00, and 6.30 of VAT brings it to 36.30. The due date below takes
    // this total, so it can only be made afterwards.
    f.CalcularTotales();
    const double total = f.GetTotal();
    ASSERT_NEAR(total, 36.3, 1e-9);
    f.AgregarVencimiento(Vencimiento(total));
    // Someone else books 5.00 on the customer after it was loaded.
    e.t.Exec("UPDATE CLIENTE SET DEBE = DEBE + 5, SALDO = SALDO + 5 WHERE CLIENTE_ = 6001");
    // The 5.00 booked just before must survive: the insertion has to add to the stored debit and
    // balance, 105 + 36.30 and 65 + 36.30, and not write back figures held in memory.
    EXPECT_EQ(f.Insertar(*s), 1);
    EXPECT_FALSE(f.GetNuevo());

    // The whole row is compared as one text. In SQL a null in any of the joined columns makes the
    // result null, so this also shows that each of them was filled. The carriage VAT is compared
    // with what note a stored.
    EXPECT_EQ(e.t.Scalar("SELECT CLIENTE_ || '|' || NOMCLI || '|' || NUMLINEAS || '|' || TIPO_FACTURA || '|' || "
                         "REFERENCIA || '|' || COBRADO || '|' || SINCRONIZADO || '|' || CODIVAPORTES || '|' || "
                         "IIF(FECHA_APERTURA = CURRENT_DATE, 'si', 'no') FROM FACTURA WHERE SERIE_=1 AND "
                         "FACTURA_=3"),
              "6001|Ana Pérez|2|2|REF-1|N|N|" + e.t.Scalar("SELECT CODIVAPORTES FROM SALIDAALMACEN WHERE "
                                                           "NUMEROSALIDA_=" + std::to_string(a.GetNumero())) +
                  "|si");
    EXPECT_NEAR(std::stod(e.t.Scalar("SELECT IMPORTETOTAL FROM FACTURA")), total, 1e-9);
    EXPECT_NEAR(std::stod(e.t.Scalar("SELECT BASE FROM FACTURA")), 30, 1e-9);
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE SERIEFAC_=1 AND NUMEROFAC_=3 AND FACTURADO='S' "
                         "AND FECHAFAC IS NOT NULL"),
              "2");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM VENCIMIENTOCOBRO WHERE SERIE_=1 AND FACTURA_=3 AND CLIENTE_=6001"),
              "1");
    // No legal text was set, so no row is written; the deletion test below sets one and expects
    // it.
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM FACE_AMP_CABE_FAC"), "0");
    // 100 + 5 + the invoice; the credit stays; the balance moves with it.
    EXPECT_NEAR(std::stod(e.t.Scalar("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=6001")), 105 + total, 1e-9);
    EXPECT_NEAR(std::stod(e.t.Scalar("SELECT HABER FROM CLIENTE WHERE CLIENTE_=6001")), 40, 1e-9);
    EXPECT_NEAR(std::stod(e.t.Scalar("SELECT SALDO FROM CLIENTE WHERE CLIENTE_=6001")), 65 + total, 1e-9);
    EXPECT_NEAR(f.GetCliente().GetSaldo(), 65 + total, 1e-9);

    // A fresh object, so what follows is read from the database and owes nothing to f.
    TFacturaSalidaAlmacen g;
    g.GetSerie().SetCodigo(1);
    g.SetNumero(3);
    ASSERT_EQ(g.Cargar(*q), 1);
    EXPECT_EQ(g.GetNumAlbaranes(), 2);
    EXPECT_EQ(g.GetNumVencimientos(), 1);
    EXPECT_NEAR(g.GetTotal(), total, 1e-9);
    EXPECT_EQ(g.GetReferencia(), "REF-1");
    EXPECT_EQ(g.GetCliente().GetCodigo(), 6001);
    EXPECT_EQ(g.Titulo(), "Factura de Venta : 0001/0000003");
    EXPECT_TRUE(g.Existe(*q));

    // An update rewrites the row, marks it not synchronised, relinks the
    // notes and leaves the due dates and the paid state alone.
    e.t.Exec("UPDATE FACTURA SET COBRADO='S'");
    g.SetReferencia("REF-2");
    // Set to true on purpose: the update must store N regardless. COBRADO was changed to S behind
    // g's back, so "REF-2NS" also shows that the update does not write back the N that g had read.
    g.SetSincronizado(true);
    EXPECT_EQ(g.Actualizar(*s), 1);
    EXPECT_EQ(e.t.Scalar("SELECT REFERENCIA || SINCRONIZADO || COBRADO FROM FACTURA"), "REF-2NS");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE NUMEROFAC_=3 AND FACTURADO='S'"), "2");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM VENCIMIENTOCOBRO"), "1");
}

TEST(FacturaSalidaAlmacenBD, AdvanceOfANoteGoesToTheLastDueDate) {
    Entorno e;
    TAlbaranVenta a, b;
    Guardar(e, a, 10, true);  // 12.10 paid in advance
    Guardar(e, b, 20);        // 24.20 still to pay
    auto s = e.t.NewStatement();
    TFacturaSalidaAlmacen f;
    ASSERT_EQ(f.AgregarAlbaran(&a), 1);
    ASSERT_EQ(f.AgregarAlbaran(&b), 1);
    f.SetNumero(3);
    f.CalcularTotales();
    // The test passes the note's advance total on to the invoice. The due date still covers the
    // full 36.30, and the 12.10 is applied to it on insertion.
    f.SetAnticipoTotal(a.GetAnticipoTotal());
    f.AgregarVencimiento(Vencimiento(f.GetTotal()));
    f.Insertar(*s);
    // The due date's own number is needed below to tell its movements from those of the advance.
    const std::string vto = e.t.Scalar("SELECT VENCIMIENTO_ FROM VENCIMIENTOCOBRO WHERE SERIE_=1 AND FACTURA_=3");
    // The cast fixes two decimals, so that the sum can be compared as text.
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) || '|' || CAST(SUM(IMPORTE_REF) AS NUMERIC(10, 2)) FROM REFERENCIASVTO WHERE SERIE_REF=1 AND "
                         "FACTURA_REF=3 AND ES='S'"),
              "1|12.10");
    // The due date got the advance as a later movement and the advance
    // counts it as used.
    EXPECT_NEAR(std::stod(e.t.Scalar("SELECT SUM(HABER) FROM MOVIMIENTOCARTERA WHERE NUMERO > 1 AND VENCIMIENTO_=" +
                                     vto)),
                12.1, 1e-9);
    // The other side of the same 12.10: on movements that belong to a different due date number,
    // the advance's, it counts as used.
    EXPECT_NEAR(std::stod(e.t.Scalar("SELECT SUM(USADO) FROM MOVIMIENTOCARTERA WHERE NUMERO > 1 AND "
                                     "VENCIMIENTO_ <> " + vto)),
                12.1, 1e-9);
    // The customer is debited the whole invoice, 100 + 36.30, and credited the advance once, 40 +
    // 12.10.
    EXPECT_NEAR(std::stod(e.t.Scalar("SELECT HABER FROM CLIENTE WHERE CLIENTE_=6001")), 40 + 12.1, 1e-9);
    EXPECT_NEAR(std::stod(e.t.Scalar("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=6001")), 100 + 36.3, 1e-9);

    // Read back, the invoice lists the advance it applied with its note.
    auto q = e.t.NewQuery();
    TFacturaSalidaAlmacen leida;
    leida.GetSerie().SetCodigo(1);
    leida.SetNumero(3);
    ASSERT_EQ(leida.Cargar(*q), 1);
    ASSERT_EQ(leida.GetNumAnticipos(), 1);
    EXPECT_NEAR(leida.GetAnticipo(0).GetImporteRef(), 12.1, 1e-9);
    ASSERT_NE(leida.GetAnticipo(0).GetDocumento(), nullptr);
    EXPECT_EQ(leida.GetAnticipo(0).GetDocumento()->Numero, a.GetNumero());
    EXPECT_NEAR(leida.GetAnticipoTotal(), 12.1, 1e-9);

    // Deleting gives the amount back and frees the note.
    EXPECT_EQ(f.Eliminar(*s), 1);
    EXPECT_NEAR(std::stod(e.t.Scalar("SELECT SUM(USADO) FROM MOVIMIENTOCARTERA WHERE NUMERO > 1")), 0, 1e-9);
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM REFERENCIASVTO WHERE FACTURA_REF=3"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM VENCIMIENTOCOBRO"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE FACTURADO='S' OR NUMEROFAC_ IS NOT NULL"), "0");
}

// An advance needs a due date to go to. With none, the insertion must fail and leave neither an
// invoice nor a note linked to one.
TEST(FacturaSalidaAlmacenBD, AdvancesWithoutDueDatesWriteNothing) {
    Entorno e;
    TAlbaranVenta a;
    Guardar(e, a, 10, true);
    auto s = e.t.NewStatement();
    TFacturaSalidaAlmacen f;
    f.AgregarAlbaran(&a);
    f.SetNumero(3);
    f.CalcularTotales();
    f.SetAnticipoTotal(a.GetAnticipoTotal());
    // Fallo gives the text of the error raised, empty when there is none; the wording is not
    // checked here.
    EXPECT_NE(Fallo([&] { f.Insertar(*s); }), "");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM FACTURA"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE NUMEROFAC_ IS NOT NULL"), "0");
}

TEST(FacturaSalidaAlmacenBD, DeletionRefusedWhileADueDateIsCollected) {
    Entorno e;
    TAlbaranVenta a;
    Guardar(e, a, 10);
    auto s = e.t.NewStatement();
    TFacturaSalidaAlmacen f;
    f.AgregarAlbaran(&a);
    f.SetNumero(3);
    f.CalcularTotales();
    f.AgregarVencimiento(Vencimiento(f.GetTotal()));
    f.SetLiteralLegal("Operación exenta");
    f.Insertar(*s);
    EXPECT_EQ(e.t.Scalar("SELECT LITERAL_LEGAL FROM FACE_AMP_CABE_FAC WHERE SERIE_=1 AND FACTURA_=3"),
              "Operación exenta");
    // Changed only in the table: f still holds its due date as uncollected, so the refusal has to
    // come from the stored state. It is reported by a 0, not by an exception.
    e.t.Exec("UPDATE VENCIMIENTOCOBRO SET COBRADO='S'");
    EXPECT_EQ(f.Eliminar(*s), 0);
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM FACTURA"), "1");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE NUMEROFAC_=3"), "1");
    e.t.Exec("UPDATE VENCIMIENTOCOBRO SET COBRADO='N'");
    // A note of another kind pointing at the invoice is freed as well.
    e.t.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_, SERIEFAC_, NUMEROFAC_, FACTURADO) "
             "VALUES (9, 1, 50, 6001, 1, 3, 'S')");
    // The note of kind 9 was never added to f, so it can only be freed through the invoice number
    // stored in its row.
    EXPECT_EQ(f.Eliminar(*s), 1);
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM FACTURA"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM FACE_AMP_CABE_FAC"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM VENCIMIENTO"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE FACTURADO='S' OR NUMEROFAC_ IS NOT NULL"), "0");
}

// The same object is inserted twice: first refused with nothing written, then accepted once
// invoice 3 is stored. The failed attempt must therefore leave it usable.
TEST(FacturaSalidaRectificativaBD, RectifiedInvoiceMustExist) {
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    TFacturaSalidaRectificativa r;
    r.GetSerie().SetCodigo(1);
    r.SetNumero(9);
    r.GetCliente().SetCodigo(6001);
    auto rectificada = std::make_unique<TFacturaSalidaAlmacen>();
    rectificada->GetSerie().SetCodigo(1);
    rectificada->SetNumero(3);
    r.SetFacturaRectificada(std::move(rectificada));
    EXPECT_EQ(Fallo([&] { r.Insertar(*s); }), "¡La factura a rectificar no existe!");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM FACTURA"), "0");

    e.t.Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, COBRADO) VALUES (1, 3, 'S')");
    EXPECT_EQ(r.Insertar(*s), 1);
    EXPECT_EQ(e.t.Scalar("SELECT SERIEFRA_RECTIFICADA_ || '/' || NUMFRA_RECTIFICADA_ || ' ' || COBRADO FROM FACTURA "
                         "WHERE FACTURA_=9"),
              "1/3 S");
    TFacturaSalidaRectificativa leida;
    leida.GetSerie().SetCodigo(1);
    leida.SetNumero(9);
    ASSERT_EQ(leida.Cargar(*q), 1);
    EXPECT_TRUE(leida.GetRectificativa());
    ASSERT_NE(leida.GetFacturaRectificada(), nullptr);
    EXPECT_EQ(leida.GetFacturaRectificada()->GetNumero(), 3);
    TFacturaSalidaAlmacen original;
    original.GetSerie().SetCodigo(1);
    original.SetNumero(3);
    original.Cargar(*q);
    // Invoice 3 was stored without any mention of a rectification; it reads as rectified once
    // invoice 9 points at it.
    EXPECT_TRUE(original.GetRectificada());
}

namespace {

// A TicketBAI record that remembers the code it loaded, or fails to load.
class TicketBaiPrueba : public TTicketBai {
public:
    explicit TicketBaiPrueba(bool falla) : falla_(falla) {}
    // Keeps the code in a public field, where the test can see which record the invoice asked for.
    void SetCodigo(int32_t codigo) override { codigo_ = codigo; }
    // Leaves the database alone, so success or failure depends only on the flag given at
    // construction.
    int Cargar(db::Query&) override {
        if (falla_) throw rtl::Exception("sin registro");
        return 1;
    }
    int32_t codigo_ = 0;

private:
    bool falla_;
};

}  // namespace

TEST(FacturaSalidaAlmacenBD, ReadsItsTicketBaiRecordAndSurvivesItsFailure) {
    Entorno e;
    e.t.Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, CLIENTE_, TICKETBAI_ID, IMPORTETOTAL) VALUES (1, 3, 6001, 7, 12.5)");
    auto q = e.t.NewQuery();
    for (bool falla : {false, true}) {
        // The flag is captured by value because the factory is kept beyond this statement and
        // called later, while the invoice loads.
        TTicketBai::InstalarFabrica([falla] { return std::make_unique<TicketBaiPrueba>(falla); });
        TFacturaSalidaAlmacen f;
        f.GetSerie().SetCodigo(1);
        f.SetNumero(3);
        ASSERT_EQ(f.Cargar(*q), 1);
        EXPECT_EQ(f.GetIdTicketBai(), 7);
        EXPECT_NEAR(f.GetTotal(), 12.5, 1e-9);
        if (falla) {
            // A record that fails to load is dropped, while the invoice itself still loads with
            // its id and total.
            EXPECT_EQ(f.GetTicketBai(), nullptr);
        } else {
            ASSERT_NE(f.GetTicketBai(), nullptr);
            // The cast is valid because the factory installed above makes only this class.
            EXPECT_EQ(static_cast<TicketBaiPrueba*>(f.GetTicketBai())->codigo_, 7);
        }
    }
    // The factory is shared by the whole program, so it is taken out again for the tests that
    // follow.
    TTicketBai::InstalarFabrica(nullptr);
}
