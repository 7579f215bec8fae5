/*
 * Exercises loading of a customer's and a supplier's portfolio, the list of open entries built
 * from stored invoice due dates, advances and ticket due dates. The fixture fills a fresh database
 * through the same business objects that write real rows and keeps the resulting ids, and the
 * tests then load portfolios through the shared query and compare entries with those ids. Loading
 * due dates rebuilds the whole list, advances and tickets included, while loading advances alone
 * appends to whatever is there. The supplier test adds its own rows on top of the shared ones, and
 * both sides are kept apart by the flag given to the advances object.
 */
#include <gtest/gtest.h>

#include "business/purchases/Proveedor.h"
#include "business/customers/Cliente.h"
#include "business/receivables/AnticiposDocumento.h"
#include "business/receivables/CarteraCobros.h"
#include "business/receivables/CarteraPagos.h"
#include "business/receivables/VencimientoCobro.h"
#include "business/receivables/VencimientoPago.h"
#include "business/receivables/VencimientoTPV.h"
#include "business/receivables/VtoAnticipoPago.h"
#include "tests/business/receivables/Ayudas.h"

using testsupport::TestDatabase;

namespace {

// Each test gets its own fixture object and so its own database; rows changed with raw SQL in one
// test do not reach the next.
class CarteraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The document tables have to exist before the inserts that follow, and the statement has
        // to be created before the first Cobro call, which writes through it.
        ayudas::TablasDocumentos(t);
        t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (41, 'Ana');"
               "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (42, 'Luis');"
               "INSERT INTO SERIE (SERIE_, RECTIFICATIVA) VALUES (1, 'N');"
               "INSERT INTO SERIE (SERIE_, RECTIFICATIVA) VALUES (2, 'S');"
               "INSERT INTO FACTURA (SERIE_, FACTURA_, FECHA_APERTURA) VALUES (1, 10, '2026-02-01');"
               "INSERT INTO FACTURA (SERIE_, FACTURA_, SERIEFRA_RECTIFICADA_, NUMFRA_RECTIFICADA_) VALUES (2, 5, 1, 10);"
               "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, FECHA) VALUES (9, 1, 3, '2026-01-15')");
        s = t.NewStatement();
        q = t.NewQuery();
        vtoFactura = Cobro(41, 1, 10, 100, 'N');   // unpaid; later corrected by 2/5
        vtoRectif = Cobro(41, 2, 5, -20, 'N');     // unpaid, a rectifying invoice
        vtoPagado = Cobro(41, 1, 11, 30, 'S');     // paid
        Cobro(42, 1, 12, 70, 'N');                 // another customer's
        // An advance of 25 on order 1/3, and a ticket due date.
        TAnticiposDocumento anticipos(true);
        // The advance is moved into the list, so its pointer is empty afterwards; the id is
        // therefore read back through GetPropios, and only after Guardar has stored the advance.
        auto a = anticipos.NuevoAnticipo();
        a->SetImporte(25);
        anticipos.AnadirPropio(std::move(a));
        TDocumentoCartera pedido(TClaseDocumento::SalidaAlmacen);
        pedido.Tipo = 9;
        pedido.Serie = 1;
        pedido.Numero = 3;
        pedido.Cliente = 41;
        anticipos.Guardar(*s, pedido);
        vtoAnticipo = anticipos.GetPropios()[0]->GetId();
        TDocumentoCartera ticket(TClaseDocumento::Ticket);
        ticket.Caja = 1;
        ticket.Serie = 1;
        ticket.Numero = 9;
        ticket.Cliente = 41;
        TVencimientoTPV tpv;
        tpv.SetImporte(8);
        tpv.SetDocumento(&ticket);
        tpv.Insertar(*s);
        vtoTicket = tpv.GetId();
    }

    // Stores one invoice due date and returns its id, which is read after Insertar because the
    // insert settles it. A negative amount, such as the -20 of the rectifying invoice, takes the
    // same path.
    int Cobro(int cliente, int serie, int factura, double importe, char cobrado) {
        TDocumentoCartera f(TClaseDocumento::FacturaVenta);
        f.Serie = serie;
        f.Numero = factura;
        TVencimientoCobro v;
        v.GetCliente().SetCodigo(cliente);
        v.SetImporte(importe);
        v.SetCobrado(cobrado);
        v.SetDocumento(&f);
        v.Insertar(*s);
        return v.GetId();
    }

    // "id:number" of every entry, in list order.
    static std::string Entradas(TCartera& c) {
        std::string r;
        for (int i = 0; i < c.GetNumMovimientos(); ++i) {
            TMovimientoCartera& m = c.GetMovimiento(i);
            // The kind letter comes before the id, so an invoice due date with id 1 and movement 1
            // reads "C1:1". Entries are separated by one space, with none at the start.
            r += (r.empty() ? "" : " ") + std::string(1, m.GetVencimiento()->GetTipo()) +
                 std::to_string(m.GetVencimiento()->GetId()) + ":" + std::to_string(m.GetNumero());
        }
        return r;
    }

    // Declared before the statement and the query made from it, so it is destroyed after them.
    TestDatabase t;
    std::unique_ptr<db::Statement> s;
    std::unique_ptr<db::Query> q;
    int vtoFactura = 0, vtoRectif = 0, vtoPagado = 0, vtoAnticipo = 0, vtoTicket = 0;
};

TEST_F(CarteraTest, CustomerPortfolioInOrderAndWithoutDuplicates) {
    TCliente cliente;
    cliente.SetCodigo(41);
    TCarteraCobros& cartera = cliente.GetCartera();
    ASSERT_EQ(cartera.GetCliente(), &cliente);
    // The advance is listed with its movement 2, the others with their movement 1. The paid due
    // date and the one of customer 42 must not appear.
    const std::string pendientes = "C" + std::to_string(vtoFactura) + ":1 C" + std::to_string(vtoRectif) + ":1 A" +
                                   std::to_string(vtoAnticipo) + ":2 T" + std::to_string(vtoTicket) + ":1";
    // The result counts invoice due dates only: 2 here, although the list holds 4 entries with the
    // advance and the ticket.
    EXPECT_EQ(cartera.CargarVencimientos(*q, true), 2);
    EXPECT_EQ(Entradas(cartera), pendientes);
    // Loading invoice due dates again starts a new list.
    cartera.CargarVencimientos(*q, true);
    EXPECT_EQ(Entradas(cartera), pendientes);

    // With false the paid due date joins in, so the count is 3 and the list holds 3 + 1 advance +
    // 1 ticket = 5.
    EXPECT_EQ(cartera.CargarVencimientos(*q, false), 3);
    EXPECT_EQ(cartera.GetNumMovimientos(), 5);
    // Advances alone only append.
    cartera.CargarAnticipos(*q, false);
    // The advance is now listed twice, 5 + 1 = 6, because this call does not clear the list or
    // look for entries already present.
    EXPECT_EQ(cartera.GetNumMovimientos(), 6);

    // What each entry carries.
    cartera.CargarVencimientos(*q, true);
    // A cast to a reference throws when the entry is of another class, so a wrong kind fails the
    // test here instead of giving a null pointer.
    auto& factura = dynamic_cast<TVencimientoCobro&>(*cartera.GetMovimiento(0).GetVencimiento());
    ASSERT_NE(factura.GetDocumento(), nullptr);
    EXPECT_EQ(factura.GetDocumento()->GetClase(), TClaseDocumento::FacturaVenta);
    EXPECT_EQ(factura.GetDocumento()->Fecha, rtl::EncodeDate(2026, 2, 1));
    // The link is stored once, on invoice 2/5, which names 1/10 as the one it corrects. Loading
    // has to resolve it in both directions: from 1/10 to its correction, and below from 2/5 back
    // to the original.
    ASSERT_NE(factura.GetDocumento()->Rectificativa, nullptr);
    EXPECT_EQ(factura.GetDocumento()->Rectificativa->Serie, 2);
    EXPECT_EQ(factura.GetDocumento()->Rectificativa->Numero, 5);
    EXPECT_DOUBLE_EQ(cartera.GetMovimiento(0).GetDebe(), 100);
    auto& rectif = *cartera.GetMovimiento(1).GetVencimiento();
    ASSERT_NE(rectif.GetDocumento(), nullptr);
    EXPECT_EQ(rectif.GetDocumento()->GetClase(), TClaseDocumento::FacturaRectificativa);
    ASSERT_NE(rectif.GetDocumento()->Rectificada, nullptr);
    EXPECT_EQ(rectif.GetDocumento()->Rectificada->Numero, 10);
    auto& anticipo = *cartera.GetMovimiento(2).GetVencimiento();
    ASSERT_NE(anticipo.GetDocumento(), nullptr);
    EXPECT_EQ(anticipo.GetDocumento()->Tipo, 9);
    // The date comes from the SALIDAALMACEN row of order 9/1/3; the document used to save the
    // advance had none set.
    EXPECT_EQ(anticipo.GetDocumento()->Fecha, rtl::EncodeDate(2026, 1, 15));
    EXPECT_DOUBLE_EQ(anticipo.GetImporte(), 25);
    auto& ticket = *cartera.GetMovimiento(3).GetVencimiento();
    ASSERT_NE(ticket.GetDocumento(), nullptr);
    EXPECT_EQ(ticket.GetDocumento()->GetClase(), TClaseDocumento::Ticket);
    EXPECT_EQ(ticket.GetDocumento()->Caja, 1);

    // A due date built by the portfolio never writes back what it did not read.
    t.Exec("UPDATE VENCIMIENTO SET ESTADO='P', CONCEPTO='Texto' WHERE VENCIMIENTO_=" + std::to_string(vtoFactura));
    cartera.GetMovimiento(0).GetVencimiento()->Actualizar(*s);
    EXPECT_EQ(t.Scalar("SELECT ESTADO || CONCEPTO FROM VENCIMIENTO WHERE VENCIMIENTO_=" + std::to_string(vtoFactura)),
              "PTexto");

    // Clearing the customer empties the portfolio it owns, and the reference taken at the start
    // stays usable.
    cliente.Limpiar();
    EXPECT_EQ(cartera.GetNumMovimientos(), 0);
}

TEST_F(CarteraTest, AdvancesFullyUsedAndPortfolioOfEveryone) {
    // No customer is set, so the list is not limited to one and takes in the due date of customer
    // 42 as well.
    TCarteraCobros todos;
    todos.CargarVencimientos(*q, false);
    EXPECT_EQ(todos.GetNumMovimientos(), 6);  // 4 invoice due dates, the advance, the ticket

    // Used up to the cent is fully used, whatever the last bits of the sum.
    struct Caso {
        // An SQL expression evaluated against the row's own HABER, not a fixed amount. With the
        // advance of 25, the last case stores 24.99 and leaves one cent available.
        const char* usado;
        int disponibles;
    } casos[] = {{"HABER", 0}, {"HABER - 0.000000001", 0}, {"HABER - 0.01", 1}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.usado);
        // Movement 2 is the one that carries the advance in the portfolio, so its USADO decides
        // whether anything is left.
        t.Exec(std::string("UPDATE MOVIMIENTOCARTERA SET USADO=") + caso.usado +
               " WHERE NUMERO=2 AND VENCIMIENTO_=" + std::to_string(vtoAnticipo));
        TCarteraCobros cartera;
        EXPECT_EQ(cartera.CargarAnticipos(*q, false), 1);
        // Loading advances appends, so without this the entry of the first load would still be
        // there and the final count would be one too high.
        cartera.LiberarMovimientos();
        EXPECT_EQ(cartera.CargarAnticipos(*q, true), caso.disponibles);
        EXPECT_EQ(cartera.GetNumMovimientos(), caso.disponibles);
    }
}

TEST_F(CarteraTest, SupplierPortfolio) {
    t.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, CTACONANTICIPOS) VALUES ('P01', 'Mayorista', '4070001');"
           "INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, FECHA) VALUES (9, 1, 4, '2026-03-03');"
           "INSERT INTO FACTURACOMPRA (SERIEFAC_, FACTURA_, FECHA) VALUES (1, 77, '2026-03-09')");
    TDocumentoCartera factura(TClaseDocumento::FacturaCompra);
    factura.Serie = 1;
    factura.Numero = 77;
    TVencimientoPago v;
    v.GetProveedor().SetCodigo("P01");
    v.SetImporte(300);
    v.SetDocumento(&factura);
    v.Insertar(*s);
    // False selects the supplier side; the fixture used true for customers.
    TAnticiposDocumento anticipos(false);
    auto a = anticipos.NuevoAnticipo();
    a->SetImporte(40);
    anticipos.AnadirPropio(std::move(a));
    TDocumentoCartera pedido(TClaseDocumento::EntradaAlmacen);
    pedido.Tipo = 9;
    pedido.Serie = 1;
    pedido.Numero = 4;
    pedido.Proveedor = "P01";
    anticipos.Guardar(*s, pedido);
    EXPECT_EQ(t.Scalar("SELECT PROVEEDOR_ || '|' || NUMEROENTRADA_ FROM VTOANTIPAGO"), "P01|4");
    // A supplier advance is stored as two movements of the same amount on opposite sides, first 40
    // on credit and then 40 on debit.
    EXPECT_EQ(t.Scalar("SELECT LIST(COALESCE(DEBE, 0) || '/' || COALESCE(HABER, 0)) FROM MOVIMIENTOCARTERA WHERE "
                       "VENCIMIENTO_=" + std::to_string(anticipos.GetPropios()[0]->GetId())),
              "0.000000000000000/40.00000000000000,40.00000000000000/0.000000000000000");

    TProveedor proveedor;
    proveedor.SetCodigo("P01");
    TCarteraPagos cartera;
    cartera.SetProveedor(&proveedor);
    // As for customers, the result counts the invoice due date but not the advance, which is still
    // the second entry of the list.
    EXPECT_EQ(cartera.CargarVencimientos(*q, false), 1);
    ASSERT_EQ(cartera.GetNumMovimientos(), 2);
    EXPECT_EQ(cartera.GetMovimiento(0).GetVencimiento()->GetTipo(), 'P');
    EXPECT_EQ(cartera.GetMovimiento(0).GetVencimiento()->GetDocumento()->Fecha, rtl::EncodeDate(2026, 3, 9));
    auto& anticipo = dynamic_cast<TVtoAnticipoPago&>(*cartera.GetMovimiento(1).GetVencimiento());
    // The name was never set on an object in this test, so it must have been read from the
    // PROVEEDOR row.
    EXPECT_EQ(anticipo.GetProveedor().GetNombre(), "Mayorista");
    // The entry shows the debit movement of the pair, not the credit one.
    EXPECT_DOUBLE_EQ(cartera.GetMovimiento(1).GetDebe(), 40);
}

}  // namespace
