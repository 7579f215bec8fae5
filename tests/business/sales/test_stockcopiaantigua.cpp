// Two copies of one stored document of 5 units, read before either saves:
// the second sets its line to 2 and saves (the warehouse follows), then the
// first, stale copy gives back, deletes or takes the document's stock. What
// moves is what the stored rows hold, never what the stale copy holds: the
// warehouse ends as the stored document says. Sales and purchase delivery
// notes, both direct invoices and the point of sale's tickets, each on its
// own embedded ERP database.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/customers/Cliente.h"
#include "business/pos/Ticket.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/FacturaDirectaEntrada.h"
#include "business/purchases/FacturaEntradaAlmacen.h"
#include "business/purchases/Proveedor.h"
#include "business/receivables/AnticipoVentaCobro.h"
#include "business/receivables/Caja.h"
#include "business/receivables/Turno.h"
#include "business/receivables/VencimientoCobro.h"
#include "business/receivables/VencimientoPago.h"
#include "business/sales/AlbaranVenta.h"
#include "business/sales/FacturaDirectaSalida.h"
#include "business/sales/FacturaSalidaAlmacen.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/LineaVenta.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Reporter.h"
#include "tests/business/sales/VentasPrueba.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace copiaantigua {

// Series 1 for every kind, a customer, a supplier, warehouse A01 holding 100
// books; till 1 sells from it.
const char* kDatos =
    "INSERT INTO SERIE (SERIE_, SIGALBARANVENTA, INIALBARANVENTA, SIGUIENTEFACTURA, INIFACTURAVENTA, "
    "SIGALBARANCOMPRA, INIALBARANCOMPRA, SIGFACTURACOMPRA, INIFACTURACOMPRA) VALUES (1, 1, 1, 1, 1, 1, 1, 1, 1);"
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, DTO, DEBE, HABER, SALDO) VALUES (6001, 'Ana Pérez', 0, 0, 0, 0);"
    "INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, TIPOIVA, CEE, TIPOOPER, TIPORETENCION, ACTIVO, DEBE, HABER, SALDO) "
    "VALUES ('P001', 'Suministros Norte', 1, 'N', '01', 0, 'S', 0, 0, 0);"
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central');"
    "INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, FACTOR, FACTORCOMPRA, AFECTA_STOCK) "
    "VALUES ('LIB', 'Libro', 1, 1, 1, 1, 'S');"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('LIB', 'A01', 100);";

// Questions take their default (a direct invoice's deletion asks nothing).
class Callado : public rtl::Reporter {
public:
    // Installs itself on construction and remembers the reporter it replaces, so one instance
    // silences messages for as long as it lives.
    Callado() : anterior_(rtl::SetReporter(this)) {}
    // If the remembered reporter has this same address, restoring it would leave a pointer to an
    // object that is being destroyed; none is set in that case.
    ~Callado() override { rtl::SetReporter(anterior_ == this ? nullptr : anterior_); }
    void Error(const std::string&, const std::string&, const std::string&) override {}
    void Warning(const std::string&, const std::string&) override {}
    void Info(const std::string&, const std::string&) override {}
    rtl::Answer Ask(const std::string&, const std::string&, rtl::Answer d, bool) override { return d; }

private:
    rtl::Reporter* anterior_;
};

// Members are built in the order declared: context and reporter first, then the database, then the
// query and statement made from it. Destruction runs in reverse, so nothing outlives what it
// depends on.
struct Entorno {
    Entorno() {
        // The factory is global, so the destructor takes it out again and each case starts from
        // the same state.
        TAnticipoVentaCobro::Instalar();
        t.Exec(kDatos);
    }
    ~Entorno() { TAnticipoVenta::InstalarFabrica(nullptr); }
    // The books in A01, committing the work so far.
    std::string Stock() {
        // Committing first makes every reading close a step: the figure is the committed one, and
        // the next copy's work does not run in the same transaction.
        if (t.Tr().InTransaction()) t.Tr().Commit();
        return t.Scalar("SELECT CAST(STOCK AS INTEGER) FROM ARTALMACEN WHERE ARTICULO_='LIB' AND ALMACEN_='A01'");
    }
    ventasprueba::ContextoVentas contexto;
    Callado callado;
    TestDatabase t;
    std::unique_ptr<db::Query> q = t.NewQuery();
    std::unique_ptr<db::Statement> s = t.NewStatement();
};

void LineaLibros(Entorno& e, TLineaAlmacen& l, double cantidad) {
    l.GetArticulo().SetCodigo("LIB");
    // The article is loaded in full, not just named by code, so the line has its factor and its
    // stock flag. If loading fails, ASSERT leaves the function with the quantity unset.
    ASSERT_EQ(l.GetArticulo().Cargar(*e.q), 1);
    l.SetConcepto("Libro");
    l.SetCantidad(cantidad);
    l.SetPrecio(10);
    l.SetIva(21);
}

void CabeceraVenta(TAlbaranVenta& a) {
    a.GetSerie().SetCodigo(1);
    a.GetCliente().SetCodigo(6001);
    a.GetCliente().SetNombre("Ana Pérez");
    a.GetAlmacen().SetCodigo("A01");
    a.SetFecha(rtl::EncodeDateTime(2026, 3, 2, 10, 30, 0, 0));
}

void CabeceraCompra(TAlbaranCompra& a) {
    a.GetSerie().SetCodigo(1);
    a.GetProveedor().SetCodigo("P001");
    a.GetProveedor().SetNombre("Suministros Norte");
    a.GetAlmacen().SetCodigo("A01");
    a.SetFecha(rtl::EncodeDateTime(2026, 3, 2, 10, 30, 0, 0));
}

// Each call builds a separate object from the stored rows, so two calls give two copies that know
// nothing of each other's changes.
std::unique_ptr<TAlbaranVenta> NotaVenta(Entorno& e, int numero) {
    auto a = std::make_unique<TAlbaranVenta>();
    a->GetSerie().SetCodigo(1);
    a->SetNumero(numero);
    EXPECT_EQ(a->Cargar(*e.q), 1);
    return a;
}

std::unique_ptr<TAlbaranCompra> NotaCompra(Entorno& e, int numero) {
    auto a = std::make_unique<TAlbaranCompra>();
    a->GetSerie().SetCodigo(1);
    a->SetNumero(numero);
    EXPECT_EQ(a->Cargar(*e.q), 1);
    return a;
}

// A stored sales note of 5 books with its stock out; its number.
int VentaGuardada(Entorno& e) {
    TAlbaranVenta a;
    CabeceraVenta(a);
    LineaLibros(e, a.AgregarLinea(std::make_unique<TLineaAlmacen>()), 5);
    a.CalcularTotales();
    a.Insertar(*e.s);
    // The stock is taken in a second step, once the note has its rows and number: 100 - 5 = 95.
    a.AplicarStock(*e.s);
    return a.GetNumero();
}

// A stored purchase note of 5 books with its stock in; its number.
int CompraGuardada(Entorno& e) {
    TAlbaranCompra a;
    CabeceraCompra(a);
    LineaLibros(e, a.AgregarLinea(std::make_unique<TLineaAlmacen>()), 5);
    a.Guardar(*e.s);
    a.AplicarStock(*e.s);
    return a.GetNumero();
}

std::unique_ptr<TFacturaDirectaSalida> DirectaVenta(Entorno& e, int numero) {
    auto d = std::make_unique<TFacturaDirectaSalida>();
    d->GetSerie().SetCodigo(1);
    d->SetNumero(numero);
    EXPECT_EQ(d->Cargar(*e.q), 1);
    return d;
}

// The direct purchase invoice is found by two keys, its note's and its invoice's, whereas the
// sales one above needs a single number.
std::unique_ptr<TFacturaDirectaEntrada> DirectaCompra(Entorno& e, int nota, int factura) {
    auto d = std::make_unique<TFacturaDirectaEntrada>();
    d->GetAlbaran().GetSerie().SetCodigo(1);
    d->GetAlbaran().SetNumero(nota);
    d->GetFactura().GetSerie().SetCodigo(1);
    d->GetFactura().SetNumero(factura);
    EXPECT_EQ(d->Cargar(*e.q), 1);
    return d;
}

std::unique_ptr<TTicket> Ticket(Entorno& e, int numero) {
    auto t = std::make_unique<TTicket>();
    t->SetNumero(numero);
    t->GetTurno().GetCaja().GetSerie().SetCodigo(1);
    EXPECT_EQ(t->Cargar(*e.q), 1);
    // Marks the copy as already stored, the opposite of the flag set on a ticket that is saved for
    // the first time.
    t->SetNuevo(false);
    return t;
}

// Each case: the stock after the document is stored, after the second copy
// saved, and after the first, stale copy acted, as one text.
struct Caso {
    const char* nombre;
    std::function<std::string(Entorno&)> correr;
    const char* esperado;
};

std::string NotaVentaRevertida(Entorno& e) {
    const int n = VentaGuardada(e);
    std::string r = e.Stock();
    // Both copies must be read before either one saves; this is what makes the first one stale,
    // still holding 5 when the rows say 2.
    auto primera = NotaVenta(e, n), segunda = NotaVenta(e, n);
    segunda->GetLinea(0).SetCantidad(2);
    segunda->CalcularTotales();
    segunda->Actualizar(*e.s);
    r += " " + e.Stock();
    // The rows hold 2, so 98 + 2 = 100. Giving back the 5 that this copy holds would end at 103.
    primera->RevertirStock(*e.s);
    return r + " " + e.Stock();
}

std::string NotaVentaAplicada(Entorno& e) {
    const int n = VentaGuardada(e);
    std::string r = e.Stock();
    auto primera = NotaVenta(e, n), segunda = NotaVenta(e, n);
    // Giving the stock back first leaves the note stored as not taken, so the update to 2 moves
    // nothing and the warehouse stays at 100. The stale copy then takes the 2 of the rows: 98, not
    // 95.
    segunda->RevertirStock(*e.s);
    segunda->GetLinea(0).SetCantidad(2);
    segunda->CalcularTotales();
    segunda->Actualizar(*e.s);
    r += " " + e.Stock();
    primera->AplicarStock(*e.s);
    return r + " " + e.Stock();
}

std::string NotaCompraBorrada(Entorno& e) {
    const int n = CompraGuardada(e);
    std::string r = e.Stock();
    auto primera = NotaCompra(e, n), segunda = NotaCompra(e, n);
    segunda->GetLinea(0).SetCantidad(2);
    // The quantity was changed on the line, so the note itself is flagged by hand before it is
    // saved.
    segunda->SetModificado(true);
    segunda->Guardar(*e.s);
    r += " " + e.Stock();
    // The stock has to go back before the deletion, since the quantity to move is read from rows
    // that Eliminar removes: 102 - 2 = 100, where the held 5 would give 97.
    primera->RevertirStock(*e.s);
    primera->Eliminar(*e.s);
    return r + " " + e.Stock();
}

std::string DirectaVentaBorrada(Entorno& e) {
    TFacturaDirectaSalida d;
    CabeceraVenta(d.GetAlbaran());
    LineaLibros(e, d.GetAlbaran().AgregarLinea(std::make_unique<TLineaAlmacen>()), 5);
    auto v = std::make_unique<TVencimientoCobro>();
    v->SetFecha(rtl::EncodeDate(2026, 4, 2));
    // The instalment covers the whole invoice: 5 x 10 = 50 plus 21% tax is 60.5.
    v->SetImporte(60.5);
    v->SetNumero(1);
    d.GetFactura().AgregarVencimiento(std::move(v));
    // Saving a direct invoice stores note and invoice and moves the stock too, so no AplicarStock
    // follows; deleting one likewise gives the stock back by itself.
    d.Guardar(*e.s);
    std::string r = e.Stock();
    auto primera = DirectaVenta(e, d.GetNumero()), segunda = DirectaVenta(e, d.GetNumero());
    segunda->GetAlbaran().GetLinea(0).SetCantidad(2);
    segunda->Guardar(*e.s);
    r += " " + e.Stock();
    primera->Eliminar(*e.s);
    return r + " " + e.Stock();
}

std::string DirectaCompraBorrada(Entorno& e) {
    TFacturaDirectaEntrada d;
    CabeceraCompra(d.GetAlbaran());
    LineaLibros(e, d.GetAlbaran().AgregarLinea(std::make_unique<TLineaAlmacen>()), 5);
    auto v = std::make_unique<TVencimientoPago>();
    v->SetImporte(60.5);
    v->SetNumero(1);
    v->SetFecha(rtl::EncodeDate(2026, 7, 1));
    v->SetConcepto("Factura compra");
    d.GetFactura().AgregarVencimiento(std::move(v));
    d.Guardar(*e.s);
    std::string r = e.Stock();
    // Note and invoice are numbered separately, so both numbers are kept for loading the two
    // copies.
    const int nota = d.GetAlbaran().GetNumero(), factura = d.GetFactura().GetNumero();
    auto primera = DirectaCompra(e, nota, factura), segunda = DirectaCompra(e, nota, factura);
    segunda->GetAlbaran().GetLinea(0).SetCantidad(2);
    // The flag belongs to the note inside the invoice, which is where the changed line is.
    segunda->GetAlbaran().SetModificado(true);
    segunda->Guardar(*e.s);
    r += " " + e.Stock();
    primera->Eliminar(*e.s);
    return r + " " + e.Stock();
}

std::string TicketBorrado(Entorno& e) {
    // Here `t` is the ticket; the database is `e.t`.
    TTicket t;
    t.SetNumero(7);
    t.SetNuevo(true);
    t.GetTurno().GetCaja().SetCodigo(1);
    t.GetTurno().GetCaja().GetSerie().SetCodigo(1);
    t.GetTurno().GetCaja().GetAlmacen().SetCodigo("A01");
    t.GetCliente().SetCodigo(6001);
    t.SetFechaApertura(rtl::StrToDateTime("2026-03-02 12:00:00"));
    t.SetFechaCierre(rtl::StrToDateTime("2026-03-02 12:30:00"));
    auto l = std::make_unique<TLineaVenta>();
    l->GetArticulo().SetCodigo("LIB");
    l->GetArticulo().Cargar(*e.q);
    l->SetConcepto("Libro");
    l->SetCantidad(5);
    l->SetPrecio(10);
    t.AgregarLinea(std::move(l));
    // Takes the database and not the statement that the notes use, and moves the stock as part of
    // saving: 95 afterwards.
    t.GuardarEnTransaccion(e.t.Db());
    std::string r = e.Stock();
    auto primera = Ticket(e, 7), segunda = Ticket(e, 7);
    segunda->GetLinea(0)->SetCantidad(2);
    segunda->GuardarEnTransaccion(e.t.Db());
    r += " " + e.Stock();
    // As with the purchase note, the stock goes back while the ticket's rows still exist: 98 + 2 =
    // 100.
    primera->RevertirStock(*e.s);
    primera->Eliminar(*e.s);
    return r + " " + e.Stock();
}

}  // namespace copiaantigua

using namespace copiaantigua;

TEST(StockCopiaAntigua, AStaleCopyMovesWhatTheStoredRowsHoldNotWhatItHolds) {
    // Sales start below 100 and purchases above it. In five cases the stale copy undoes the
    // document and the warehouse returns to 100; in the last it takes the stock, so 98 remains.
    const Caso casos[] = {
        {"a sales direct invoice deleted", DirectaVentaBorrada, "95 98 100"},
        {"a purchase direct invoice deleted", DirectaCompraBorrada, "105 102 100"},
        {"a ticket's stock given back and the ticket deleted", TicketBorrado, "95 98 100"},
        {"a sales note's stock given back", NotaVentaRevertida, "95 98 100"},
        {"a purchase note's stock given back and the note deleted", NotaCompraBorrada, "105 102 100"},
        {"a sales note's stock taken after the other copy gave it back and changed it", NotaVentaAplicada,
         "95 100 98"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh environment per case, so each starts from 100 books and number 1.
        Entorno e;
        EXPECT_EQ(c.correr(e), c.esperado);
    }
}
