// Serving orders with dynamic properties into delivery notes, orders made
// from quotes, and the linked lines of a line.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Serie.h"
#include "business/purchases/EntradaAlmacen.h"
#include "business/sales/AlbaranVenta.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/PedidoCliente.h"
#include "business/sales/Presupuesto.h"
#include "platform/rtl/Exception.h"
#include "tests/business/sales/VentasPrueba.h"
#include "tests/support/ErpDatabase.h"

using testsupport::TestDatabase;

namespace {

// A business context with the connector settings a test gives.
class ContextoAjustes : public ventasprueba::ContextoVentas {
public:
    // The map is taken by value and moved into place, so a test can hand over a braced list, or
    // `{}` to leave every setting at the default its reader supplies.
    explicit ContextoAjustes(std::map<std::string, std::string> ajustes) : ajustes_(std::move(ajustes)) {}
    // The first argument is ignored: a key matches whatever the caller passes there. A key that
    // the test did not give returns `defecto`, so the business code behaves as if the setting had
    // never been stored.
    std::string LeerAjuste(const std::string&, const std::string& clave, const std::string& defecto) const override {
        auto it = ajustes_.find(clave);
        return it == ajustes_.end() ? defecto : it->second;
    }

private:
    std::map<std::string, std::string> ajustes_;
};

// The series counters start at 1, so the first order and the first delivery note stored in a test
// get number 1; several tests load documents by that number.
const char* kBase =
    "INSERT INTO SERIE (SERIE_, SIGALBARANVENTA, INIALBARANVENTA, SIGPEDIDOVENTA, SIGPRESUPUESTOVENTA) "
    "VALUES (1, 1, 1, 1, 1);"
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (6001, 'Ana Pérez');"
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR, AFECTA_STOCK) VALUES ('CAM', 'Camisa', 1, 'S');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR, AFECTA_STOCK) VALUES ('LIB', 'Libro', 1, 'S');";

// Lot numbers are dynamic values: lot 1 older than lot 2.
const char* kLotes =
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE, VALORESDINAMICOS) VALUES ('LOTE', 'Lote', 1);"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'LOTE');"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('LOTE', 'L1', 'L1', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('LOTE', 'L2', 'L2', 2);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (1, 'CAM', 1);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (2, 'CAM', 1);"
    "INSERT INTO DESG_PROP_VAL VALUES ('LOTE', 'L1', 1, 'CAM');"
    "INSERT INTO DESG_PROP_VAL VALUES ('LOTE', 'L2', 2, 'CAM');";

// Sets codes and loads nothing, so the codes have to match the rows of kBase. It takes the common
// base class, which lets quotes, orders and notes share it.
void Cabecera(TSalidaAlmacen& d) {
    d.GetSerie().SetCodigo(1);
    d.GetCliente().SetCodigo(6001);
    d.GetAlmacen().SetCodigo("A01");
}

// The document takes ownership of the line, and the returned reference is valid as long as the
// document keeps it. The concept is the bare article code, which lets a test tell a line copied
// whole ("6@CAM") from one built for a lot ("4@Camisa Lote: L1").
TLineaAlmacen& Linea(TSalidaAlmacen& d, const std::string& articulo, double cantidad) {
    TLineaAlmacen& l = d.AgregarLinea(std::make_unique<TLineaAlmacen>());
    l.GetArticulo().SetCodigo(articulo);
    l.GetArticulo().SetNombre(articulo == "CAM" ? "Camisa" : "Libro");
    l.SetCantidad(cantidad);
    l.SetPrecio(10);
    l.SetConcepto(articulo);
    return l;
}

// A line of the lot-numbered shirt with lot `lote` selected.
TLineaAlmacen& LineaConLote(TSalidaAlmacen& d, db::Query& q, double cantidad, int lote) {
    TLineaAlmacen& l = Linea(d, "CAM", cantidad);
    // The order matters: the article's properties come first, then its variants, and a lot can be
    // selected once the variants are there.
    l.GetArticulo().CargarPropiedades(q);
    l.GetArticulo().GetDesgloses().Cargar(q, true);
    l.GetArticulo().GetDesgloses().Seleccionar(lote);
    return l;
}

// A database with the lot-numbered shirt and a statement and query on it.
struct Lotes {
    // The members are built before this body runs, so the statement and the query already exist
    // when the rows go in. `mas` is appended last and can therefore refer to rows of kBase and
    // kLotes.
    explicit Lotes(const std::string& mas = "") { t.Exec(std::string(kBase) + kLotes + mas); }
    // Declared before the statement and the query because they are made from it; destruction runs
    // in reverse, so both go before the database does.
    TestDatabase t;
    std::unique_ptr<db::Statement> s = t.NewStatement();
    std::unique_ptr<db::Query> q = t.NewQuery();
};

}  // namespace

// An order of 6 shirts is served from two lots. With stocks 4 and 3, "0" empties lot 1 and takes 2
// from lot 2, leaving 0/1; "1" empties lot 2 and takes 3 from lot 1, leaving 1/0. Stocks 2 and 1
// add up to 3, short of 6, so the whole import fails and both lots stay as they were. With no
// stock at all, the second setting decides between a failure and an empty note. "2" allocates
// nothing: the line passes whole and the lots are not touched.
TEST(ServirPedido, DynamicPropertiesAllocateTheVariantsStock) {
    struct Caso {
        const char* reparto;       // "Propiedades dinamicas"
        const char* exigir;        // "Pedidos propiedades dinamicas"
        // Units in lots 1 and 2 before serving, set against the 6 that the order asks for.
        double stock1, stock2;
        const char* lineas;        // note lines: quantity@concept
        const char* error;         // expected failure, or ""
        const char* quedan;        // variant stocks afterwards
    } casos[] = {
        {"0", "1", 4, 3, "4@Camisa Lote: L1|2@Camisa Lote: L2|", "", "0/1"},
        {"1", "1", 4, 3, "3@Camisa Lote: L1|3@Camisa Lote: L2|", "", "1/0"},
        {"0", "1", 0, 0, "", "Se han detectado incidencias", "0/0"},
        {"0", "0", 0, 0, "", "", "0/0"},
        {"0", "1", 2, 1, "", "No es posible importar el pedido", "2/1"},
        {"2", "1", 0, 0, "6@CAM|", "", "0/0"},
    };
    for (const Caso& c : casos) {
        // The stock is part of the trace because three of the cases share the settings 0/1 and
        // differ just in their stocks.
        SCOPED_TRACE(std::string(c.reparto) + "/" + c.exigir + "/" + std::to_string(c.stock1));
        // The context is not passed to any call below, so it has to be alive, with this case's
        // settings, before the documents are built and until they are served.
        ContextoAjustes ctx({{"Propiedades dinamicas", c.reparto}, {"Pedidos propiedades dinamicas", c.exigir}});
        TestDatabase t;
        // Lot 1 carries the earlier date, in agreement with its lower ORDEN in kLotes, so both
        // ways of judging age name the same lot as the older.
        t.Exec(std::string(kBase) + kLotes + "INSERT INTO DESG_ALMACEN VALUES ('A01', 1, 'CAM', " +
               std::to_string(c.stock1) + ", 0, 0, '2024-01-10 10:00:00');" +
               "INSERT INTO DESG_ALMACEN VALUES ('A01', 2, 'CAM', " + std::to_string(c.stock2) +
               ", 0, 0, '2024-06-10 10:00:00');");
        auto s = t.NewStatement();
        auto q = t.NewQuery();
        TPedidoCliente p;
        Cabecera(p);
        // Lot 1 is selected on the order, yet the expected lines draw on both lots: serving shares
        // the quantity out by the setting and does not stay with the lot ordered.
        LineaConLote(p, *q, 6, 1);
        p.Insertar(*s);

        TAlbaranVenta a;
        std::string lineas, error;
        try {
            // No incident list is passed, so a shortage comes out as an exception, whose text is
            // kept for the comparison below. An exception of another type would escape and fail
            // the test.
            a.ServirPedido(&p, *q, *s);
        } catch (const rtl::Exception& e) {
            error = e.what();
        }
        for (int i = 0; i < a.GetNumLineas(); ++i) {
            // Splitting one order line into several must still leave the note's lines numbered
            // from 0 without gaps.
            EXPECT_EQ(a.GetLinea(i).GetNumLin(), i);
            lineas += std::to_string(static_cast<int>(a.GetLinea(i).GetCantidad())) + "@" + a.GetLinea(i).GetConcepto() + "|";
        }
        if (*c.error) {
            // `rfind` with position 0 matches at the start of the text and nowhere else, so this
            // is a "begins with" test: the details that follow the fixed opening may vary.
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(lineas, c.lineas);
        }
        // Read after failures too, which proves that a refused order took nothing from a lot. The
        // inner ORDER BY puts lot 1 first, so "0/1" means lot 1 empty and 1 left in lot 2.
        EXPECT_EQ(t.Scalar("SELECT LIST(CAST(STOCK AS INTEGER), '/') FROM (SELECT STOCK FROM DESG_ALMACEN ORDER BY "
                           "DESGLOSE_)"),
                  c.quedan);
    }
}

// Lotes inserts no DESG_ALMACEN row, so neither lot has stock. Both lines lack the same article,
// and the expected list holds one text, not one per line.
TEST(ServirPedido, TheCallersListReceivesTheIncidentOnce) {
    ContextoAjustes ctx({});
    Lotes b;
    auto& s = b.s;
    auto& q = b.q;
    TPedidoCliente p;
    Cabecera(p);
    for (int i = 0; i < 2; ++i) {
        LineaConLote(p, *q, 1, 2);
    }
    p.Insertar(*s);
    TAlbaranVenta a;
    std::vector<std::string> incidencias;
    // With a list to fill, the shortage is reported there and does not throw. The call returns 1
    // even though no line could be served, so its result does not tell whether the note received
    // lines.
    EXPECT_EQ(a.ServirPedido(&p, *q, *s, &incidencias), 1);
    EXPECT_EQ(a.GetNumLineas(), 0);
    // The text starts with the order's series padded to four digits and its number padded to
    // seven: series 1, order 1.
    EXPECT_EQ(incidencias, std::vector<std::string>{"0001/0000001: Sin stock artículo CAM - Camisa"});
}

// A return of 2 units names no lot to put them back into by stock, so serving relies on the
// installed picker: without one it throws, with one it goes on asking until it is done or a call
// places nothing.
TEST(ServirPedido, ANegativeDynamicLineNeedsSomeoneToPickItsVariants) {
    ContextoAjustes ctx({});
    Lotes b;
    auto& s = b.s;
    auto& q = b.q;
    TPedidoCliente p;
    Cabecera(p);
    LineaConLote(p, *q, -2, 1);
    p.Insertar(*s);
    {
        // The note of the failed attempt lives in its own block, so nothing of it reaches the
        // second attempt, which starts with a fresh note.
        TAlbaranVenta a;
        EXPECT_THROW(a.ServirPedido(&p, *q, *s), rtl::Exception);
    }
    // A picker that places a share that never adds up exactly still ends.
    int llamadas = 0;
    // The calls place -0.7 at index 1, -0.7 at index 0 and then 0 at index 1. The first two reach
    // -1.4 of the -2 asked for, so the sum never matches; the third places nothing more, and the
    // count of 3 checked below shows that the asking ends there.
    TAlbaranVenta::InstalarSelectorDesglose([&](db::Query&, TArticulo& articulo, const TAlmacen&, const std::string&, double) {
        ++llamadas;
        TDesglose* v = articulo.GetDesgloses().GetDesglose(llamadas % 2);
        v->Seleccionado = true;
        v->CantidadAsignada = llamadas < 3 ? -0.7 : 0;
    });
    // This order has already been through the failed attempt, so its lot is selected again and not
    // assumed to have survived it.
    p.GetLinea(0).GetArticulo().GetDesgloses().Seleccionar(1);
    TAlbaranVenta a;
    a.ServirPedido(&p, *q, *s, nullptr);
    // The picker is shared by all notes and holds a reference to the local counter. It has to be
    // removed before this function ends, or a later test could call it with the counter gone.
    TAlbaranVenta::InstalarSelectorDesglose(nullptr);
    EXPECT_EQ(llamadas, 3);
    EXPECT_EQ(a.GetNumLineas(), 1);
}

TEST(PresupuestoPedido, AQuoteBecomesAnOrderWithLinkedLines) {
    ContextoAjustes ctx({});
    TestDatabase t;
    // Quote 1 is stored without advancing the series counter, which still says 1. The next quote
    // has to skip the taken number: it becomes 2 and leaves the counter at 3.
    t.Exec(std::string(kBase) + "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_) VALUES (8, 1, 1, 6001);");
    auto s = t.NewStatement();
    auto q = t.NewQuery();
    {
        // The quote is stored and dropped inside the block, so what follows works with what the
        // database gives back and not with values left in memory.
        TPresupuesto pre;
        Cabecera(pre);
        Linea(pre, "CAM", 3);
        Linea(pre, "LIB", 2);
        pre.CalcularTotales();
        pre.Insertar(*s);
        EXPECT_EQ(pre.GetNumero(), 2);
    }
    EXPECT_EQ(t.Scalar("SELECT SIGPRESUPUESTOVENTA FROM SERIE"), "3");
    EXPECT_EQ(t.Scalar("SELECT PEDIDO || '/' || COALESCE(FECHAENTREGA, 'nula') FROM SALIDAALMACEN WHERE TIPO_=8 AND "
                       "NUMEROSALIDA_=2"),
              "0/nula");

    TPresupuesto pre;
    pre.GetSerie().SetCodigo(1);
    pre.SetNumero(2);
    ASSERT_EQ(pre.Cargar(*q), 1);
    // The date includes the time of day, while the order is expected to keep the whole day: the
    // check on the order below cuts the fraction off before comparing.
    pre.SetFechaEntrega(rtl::Now() + 7);
    TPedidoCliente p;
    EXPECT_EQ(p.GenerarDesdePresupuesto(&pre, *q), 1);
    ASSERT_EQ(p.GetNumLineas(), 2);
    EXPECT_EQ(p.GetCliente().GetCodigo(), 6001);
    EXPECT_DOUBLE_EQ(p.GetFechaPrevEntrega(), static_cast<double>(static_cast<int64_t>(rtl::Now() + 7)));
    p.CalcularTotales();
    p.Insertar(*s);
    // Each link is stored twice, once from the quote line and once from the order line, so two
    // lines give four rows.
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM REFERENCIASSALIDA"), "4");
    // Saving the order also writes back to the quote: each line records the quantity ordered from
    // it, 3 and 2, and is flagged as ordered.
    EXPECT_EQ(t.Scalar("SELECT LIST(CAST(CANT_PEDIDA AS INTEGER) || '/' || PEDIDO) FROM LINEASALIDA WHERE TIPO_=8"),
              "3/1,2/1");

    // Read afresh, because `pre` was loaded before the order was stored. Once the stored quote is
    // marked as ordered, generating again returns 0 and adds no lines, which keeps one quote from
    // producing two orders.
    TPresupuesto otra;
    otra.GetSerie().SetCodigo(1);
    otra.SetNumero(2);
    otra.Cargar(*q);
    EXPECT_EQ(otra.GetPedido(), 1);
    TPedidoCliente segundo;
    EXPECT_EQ(segundo.GenerarDesdePresupuesto(&otra, *q), 0);
    EXPECT_EQ(segundo.GetNumLineas(), 0);

    // The quote's first line knows the order line made from it.
    TLineaAlmacen& lq = otra.GetLinea(0);
    ASSERT_EQ(lq.CargarReferencias(*q), 1);
    // The linked line belongs to the quote line's list of references. This reference stays good
    // until the list is emptied by LimpiarReferencias further down, and it is not used after that.
    TLineaAlmacen& enlazada = *lq.GetReferencias().at(0);
    ASSERT_NE(dynamic_cast<TPedidoCliente*>(enlazada.DocumentoSalida), nullptr);
    EXPECT_EQ(enlazada.NumeroDocumento(), p.GetNumero());
    EXPECT_EQ(enlazada.GetNumLin(), 0);
    EXPECT_DOUBLE_EQ(enlazada.GetCantidad(), 3);

    // A copy owns its own linked line and document.
    auto copia = std::make_unique<TLineaAlmacen>();
    // Asignar has to copy deeply: the copy's linked document is a different object with the same
    // number. Were it shared, destroying the copy below would leave the original line pointing at
    // a deleted document.
    copia->Asignar(lq);
    ASSERT_EQ(copia->GetReferencias().size(), 1u);
    EXPECT_NE(copia->GetReferencias()[0]->DocumentoSalida, enlazada.DocumentoSalida);
    EXPECT_EQ(copia->GetReferencias()[0]->NumeroDocumento(), p.GetNumero());
    copia.reset();
    EXPECT_EQ(enlazada.NumeroDocumento(), p.GetNumero());

    // Rewriting the line's own rows keeps one row per link.
    lq.GuardarReferencias(*s);
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM REFERENCIASSALIDA"), "4");
    // Emptying the list returns how many links were dropped and works in memory. Saving the line
    // afterwards with no links leaves the four stored rows, so an empty list is not taken as an
    // order to delete them.
    EXPECT_EQ(lq.LimpiarReferencias(), 1);
    lq.GuardarReferencias(*s);
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM REFERENCIASSALIDA"), "4");
}

TEST(LineasEnlazadas, KindAndSideGiveTheDocument) {
    ContextoAjustes ctx({});
    TestDatabase t;
    t.Exec(std::string(kBase) +
           "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD) VALUES (9, 1, 4, 0, 'CAM', 5);"
           "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD) VALUES (10, 1, 7, 1, 'CAM', 2);"
           "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD) VALUES (12, 1, 8, 2, 'CAM', 1);"
           "INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD) VALUES (9, 1, 3, 0, 'CAM', 5);"
           "INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
           "NUM_LIN_REF, ES, ES_REF) VALUES (10, 1, 7, 1, 9, 1, 4, 0, 'S', 'S');"
           "INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
           "NUM_LIN_REF, ES, ES_REF) VALUES (12, 1, 8, 2, 9, 1, 4, 0, 'S', 'S');"
           "INSERT INTO REFERENCIASENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
           "NUM_LIN_REF, ES, ES_REF) VALUES (9, 1, 3, 0, 9, 1, 4, 0, 'E', 'S');");
    auto q = t.NewQuery();
    TPedidoCliente p;
    // The line's key comes from its document: the order's class gives the kind, the order itself
    // the series and number, and the line adds its position.
    p.GetSerie().SetCodigo(1);
    p.SetNumero(4);
    TLineaAlmacen& l = p.AgregarLinea(std::make_unique<TLineaAlmacen>());
    l.SetNumLin(0);
    // With the second argument true the line brings its links along, so no separate call to
    // CargarReferencias is needed before looking at them.
    ASSERT_EQ(l.Cargar(*q, true), 1);
    ASSERT_EQ(l.GetReferencias().size(), 3u);
    std::string visto;
    for (const auto& r : l.GetReferencias()) {
        // The second cast keeps an order from being counted as a delivery note.
        if (dynamic_cast<TAlbaranVenta*>(r->DocumentoSalida) && !dynamic_cast<TPedidoCliente*>(r->DocumentoSalida))
            visto += "albaran" + std::to_string(r->NumeroDocumento()) + ";";
        else if (r->DocumentoEntrada)
            visto += "compra" + std::to_string(r->TipoDocumento()) + "/" + std::to_string(r->NumeroDocumento()) + ";";
        else if (!r->DocumentoSalida)
            visto += "ninguno" + r->GetArticulo().GetCodigo() + ";";
    }
    // The purchase link comes first although its row was inserted last. Kind 12 produces a linked
    // line with no document on either side and with an empty article code, even though its stored
    // line says CAM.
    EXPECT_EQ(visto, "compra9/3;albaran7;ninguno;");

    TPedidoCliente otro;
    otro.GetSerie().SetCodigo(1);
    otro.SetNumero(99);
    TLineaAlmacen& sin = otro.AgregarLinea(std::make_unique<TLineaAlmacen>());
    // An order that was never stored has no links: the result is 0 and the list stays empty, with
    // no exception.
    EXPECT_EQ(sin.CargarReferencias(*q), 0);
    EXPECT_TRUE(sin.GetReferencias().empty());
}

// With the second setting at "0" a shortage is no failure, so serving ends with a note without
// lines. That note must not be stored. The repair order refers to note 1 of series 1, the very
// number the counter would give next, so any work done for that number would show in its two
// flags.
TEST(ServirPedido, NothingToServeTouchesNoOtherDocumentAndCommitsNothing) {
    ContextoAjustes ctx(std::map<std::string, std::string>{{"Pedidos propiedades dinamicas", "0"}});
    TestDatabase t;
    t.Exec(std::string(kBase) + kLotes +
           "INSERT INTO ORDEN_REPARACION (ORDEN_REPARACION_, FINALIZADA, FACTURADA, TIPO_ALB_, SERIE_ALB_, "
           "NUMERO_ALB_) VALUES (1, 'S', 'S', 10, 1, 1);");
    auto s = t.NewStatement();
    auto q = t.NewQuery();
    TPedidoCliente p;
    Cabecera(p);
    LineaConLote(p, *q, 2, 1);
    p.Insertar(*s);
    p.GenerarAlbaran(*q, *s);
    // Inserting the order opened the transaction and nothing has committed it since. It must still
    // be open, which leaves the caller free to roll everything back.
    EXPECT_TRUE(t.Tr().InTransaction());
    EXPECT_EQ(t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), "0");
    EXPECT_EQ(t.Scalar("SELECT FINALIZADA || FACTURADA FROM ORDEN_REPARACION"), "SS");
}

TEST(ServirPedido, OneLineAtATime) {
    ContextoAjustes ctx({});
    Lotes b;
    TPedidoCliente p;
    Cabecera(p);
    Linea(p, "LIB", 5);
    p.CalcularTotales();
    p.Insertar(*b.s);

    TAlbaranVenta a;
    // The note starts blank: it has no series, customer or number. Serving a first line fills in
    // the header from the order and stores the note at once, hence number 1 and one stored row
    // without a call to Insertar.
    EXPECT_EQ(a.ServirLineaPedido(&p.GetLinea(0), *b.q, 2), 1);
    EXPECT_EQ(a.GetNumero(), 1);
    ASSERT_EQ(a.GetNumLineas(), 1);
    EXPECT_DOUBLE_EQ(a.GetLinea(0).GetCantidad(), 2);
    EXPECT_EQ(b.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), "1");
    EXPECT_EQ(b.t.Scalar("SELECT CAST(CANT_SERVIDA AS INTEGER) FROM LINEASALIDA WHERE TIPO_=9"), "2");
    // One link, written from both ends.
    EXPECT_EQ(b.t.Scalar("SELECT COUNT(*) FROM REFERENCIASSALIDA"), "2");

    // A line of another customer's order is not taken.
    b.t.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (6002, 'Otro');");
    TPedidoCliente otro;
    Cabecera(otro);
    otro.GetCliente().SetCodigo(6002);
    Linea(otro, "LIB", 1);
    otro.Insertar(*b.s);
    // The note already belongs to customer 6001. The refusal is a return of 0, not an exception,
    // and the note keeps its single line.
    EXPECT_EQ(a.ServirLineaPedido(&otro.GetLinea(0), *b.q, 1), 0);
    EXPECT_EQ(a.GetNumLineas(), 1);

    // A quote's line into an order, and not into an order of another customer.
    TPresupuesto pre;
    Cabecera(pre);
    Linea(pre, "CAM", 4);
    pre.Insertar(*b.s);
    TPedidoCliente desde;
    // The same call on an order takes a quote's line. What it records on the source is then the
    // ordered quantity, 3 of the 4 quoted, where a note records the served one.
    EXPECT_EQ(desde.ServirLineaPedido(&pre.GetLinea(0), *b.q, 3), 1);
    EXPECT_EQ(b.t.Scalar("SELECT CAST(CANT_PEDIDA AS INTEGER) FROM LINEASALIDA WHERE TIPO_=8"), "3");
    EXPECT_EQ(otro.ServirLineaPedido(&pre.GetLinea(0), *b.q, 1), 0);
}

namespace {

// Lots of 100 in the warehouse: the shirt counted in units and a wine
// counted in boxes of 6, each with its lot 1.
const char* kLotesConStock =
    "INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, SEXAGESIMAL, PORCAJAS) VALUES ('CJ', 'Cajas', 'N', 'S');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, FACTOR, AFECTA_STOCK, MAGNITUD_) VALUES ('VIN', 'Vino', 6, 'S', 'CJ');"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('VIN', 'LOTE');"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR) VALUES (1, 'VIN', 6);"
    "INSERT INTO DESG_PROP_VAL VALUES ('LOTE', 'L1', 1, 'VIN');"
    "INSERT INTO DESG_ALMACEN VALUES ('A01', 1, 'VIN', 100, 0, 0, '2024-01-10 10:00:00');"
    "INSERT INTO DESG_ALMACEN VALUES ('A01', 1, 'CAM', 100, 0, 0, '2024-01-10 10:00:00');"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('VIN', 'A01', 100);"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('CAM', 'A01', 100);";

// A stored order of one line of lot 1 of the article, read back as the shop
// imports read the order they have just stored.
std::unique_ptr<TPedidoCliente> PedidoDeLote(Lotes& b, const std::string& articulo, double cantidad) {
    // The number is all that leaves the block. The order returned is a second object read from the
    // database, so it carries nothing that storing did not keep.
    int32_t numero = 0;
    {
        TPedidoCliente p;
        Cabecera(p);
        TLineaAlmacen& l = Linea(p, articulo, cantidad);
        // As the import reads it: a lot's variant counts by the article's factor.
        l.GetArticulo().SetFactor(articulo == "VIN" ? 6 : 1);
        l.GetArticulo().CargarPropiedades(*b.q);
        l.GetArticulo().GetDesgloses().Cargar(*b.q, true);
        l.GetArticulo().GetDesgloses().Seleccionar(1);
        p.Insertar(*b.s);
        numero = p.GetNumero();
    }
    auto p = std::make_unique<TPedidoCliente>();
    p->GetSerie().SetCodigo(1);
    p->SetNumero(numero);
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(p->Cargar(*b.q), 1);
    return p;
}

// Both CAM and VIN have a variant numbered 1, so the article is needed to pick the row. The figure
// is in units, also for the wine sold in boxes.
std::string StockLote(Lotes& b, const std::string& articulo) {
    return b.t.Scalar("SELECT STOCK FROM DESG_ALMACEN WHERE DESGLOSE_=1 AND ARTICULO_='" + articulo + "'");
}

}  // namespace

// Serving takes each allocated lot's share out of its stock and the note's
// stock movement takes the line whole: the lot moves once, in units, whether
// or not serving allocated it ("Propiedades dinamicas" 0 allocates, -1 and 2
// do not); saving the note again moves nothing more, and deleting it gives
// the lot back whole.
TEST(ServirPedido, AServedLotLeavesItsStockOnce) {
    struct Caso {
        const char* articulo;
        double cantidad;  // ordered, in the article's unit
        // The lot's units once the note is stored: 100 - 5 x 1 = 95 for the shirt and 100 - 2 x 6
        // = 88 for two boxes of wine.
        const char* queda;
    } casos[] = {{"CAM", 5, "95"}, {"VIN", 2, "88"}};
    for (const char* reparto : {"0", "-1", "2"}) {
        for (const Caso& c : casos) {
            SCOPED_TRACE(std::string(c.articulo) + " " + reparto);
            ContextoAjustes ctx(std::map<std::string, std::string>{{"Propiedades dinamicas", reparto}});
            Lotes b(kLotesConStock);
            auto p = PedidoDeLote(b, c.articulo, c.cantidad);
            p->GenerarAlbaran(*b.q, *b.s);
            ASSERT_EQ(b.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10 AND STOCK='S'"), "1");
            // The note line keeps the quantity in the article's own unit, so the wine reads 2
            // boxes and not 12 units.
            EXPECT_EQ(b.t.Scalar("SELECT CANTIDAD FROM LINEASALIDA WHERE TIPO_=10"), c.cantidad == 5 ? "5" : "2");
            EXPECT_EQ(StockLote(b, c.articulo), c.queda);

            TAlbaranVenta a;
            a.GetSerie().SetCodigo(1);
            a.SetNumero(1);
            ASSERT_EQ(a.Cargar(*b.q), 1);
            // The note is already marked as having its stock out, so neither the update nor the
            // second AplicarStock may move the lot again.
            a.Actualizar(*b.s);
            a.AplicarStock(*b.s);
            b.t.Tr().Commit();
            EXPECT_EQ(StockLote(b, c.articulo), c.queda);

            TAlbaranVenta borrar;
            borrar.GetSerie().SetCodigo(1);
            borrar.SetNumero(1);
            ASSERT_EQ(borrar.Cargar(*b.q), 1);
            // Deleting gives the stock back by itself; no RevertirStock call is needed before it.
            EXPECT_EQ(borrar.Eliminar(*b.s), 1);
            b.t.Tr().Commit();
            EXPECT_EQ(StockLote(b, c.articulo), "100");
        }
    }
}

// Two orders served into one note: the first order's line is visited again
// when the second is split, and keeps its quantity and its lot's stock.
TEST(ServirPedido, TwoOrdersIntoOneNoteLeaveTheFirstLineAsServed) {
    struct Caso {
        const char* articulo;
        double cantidad;
        const char* lineas;
        // Both orders are served but the note is not stored, so its stock movement has not run.
        // The wine therefore shows the shares alone, 100 - 2 - 2 = 96, and not the 76 that four
        // boxes of 6 would leave.
        const char* queda;  // what the serving has taken of the lot: one share per order
    } casos[] = {{"CAM", 5, "5/5", "90"}, {"VIN", 2, "2/2", "96"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.articulo);
        ContextoAjustes ctx({});
        Lotes b(kLotesConStock);
        auto p1 = PedidoDeLote(b, c.articulo, c.cantidad);
        auto p2 = PedidoDeLote(b, c.articulo, c.cantidad);
        TAlbaranVenta a;
        ASSERT_EQ(a.ServirPedido(p1.get(), *b.q, *b.s), 1);
        ASSERT_EQ(a.ServirPedido(p2.get(), *b.q, *b.s), 1);
        std::string lineas;
        for (int i = 0; i < a.GetNumLineas(); ++i) {
            char texto[32];
            // %g drops trailing zeros, so whole quantities print as "5/5", while a quantity
            // altered to a fraction would show up.
            std::snprintf(texto, sizeof texto, "%s%g", i ? "/" : "", a.GetLinea(i).GetCantidad());
            lineas += texto;
        }
        EXPECT_EQ(lineas, c.lineas);
        EXPECT_EQ(StockLote(b, c.articulo), c.queda);
    }
}

// "Propiedades dinamicas" at -1 (or any value that allocates nothing): a
// line of boxes is served as ordered, in boxes.
TEST(ServirPedido, WithoutAllocationBoxesAreServedAsOrdered) {
    for (const char* reparto : {"-1", "2"}) {
        for (const char* exigir : {"0", "1"}) {
            SCOPED_TRACE(std::string(reparto) + "/" + exigir);
            ContextoAjustes ctx({{"Propiedades dinamicas", reparto}, {"Pedidos propiedades dinamicas", exigir}});
            Lotes b(kLotesConStock);
            auto p = PedidoDeLote(b, "VIN", 2);
            TAlbaranVenta a;
            // An empty text means that serving raised nothing: when no allocation is made, the
            // setting that demands stock for the properties must not cause a failure either.
            EXPECT_EQ(ventasprueba::Fallo([&] { a.ServirPedido(p.get(), *b.q, *b.s); }), "");
            ASSERT_EQ(a.GetNumLineas(), 1);
            EXPECT_DOUBLE_EQ(a.GetLinea(0).GetCantidad(), 2);
            EXPECT_EQ(b.t.Scalar("SELECT CANT_SERVIDA FROM LINEASALIDA WHERE TIPO_=9"), "2");
        }
    }
}

// A returned box of a lot counted in boxes of 6: the picker places the
// remainder in boxes, the note line takes -1 box, the order line reads -1
// served and the lot gets 6 units back; deleting the note undoes both.
TEST(ServirPedido, AReturnedBoxOfALotGivesBackTheWholeBox) {
    for (const char* articulo : {"VIN", "CAM"}) {
        SCOPED_TRACE(articulo);
        ContextoAjustes ctx({});
        Lotes b(kLotesConStock);
        auto p = PedidoDeLote(b, articulo, -1);
        TAlbaranVenta::InstalarSelectorDesglose(
            [](db::Query&, TArticulo& a, const TAlmacen&, const std::string&, double resto) {
                // BuscarPorNumero turns lot number 1 into its index, which is what GetDesglose
                // takes. The picker then places the whole remainder, so one call is enough.
                TDesglose* v = a.GetDesgloses().GetDesglose(a.GetDesgloses().BuscarPorNumero(1));
                v->Seleccionado = true;
                v->CantidadAsignada = resto;
            });
        p->GenerarAlbaran(*b.q, *b.s);
        // Removed before the checks, because a failing ASSERT leaves the test early and would
        // otherwise keep this picker installed for the tests that follow.
        TAlbaranVenta::InstalarSelectorDesglose(nullptr);
        const std::string unidades = std::string(articulo) == "VIN" ? "106" : "101";
        EXPECT_EQ(b.t.Scalar("SELECT CAST(CANTIDAD AS INTEGER) || '/' || CAST(CANT_SERVIDA AS INTEGER) FROM "
                             "LINEASALIDA WHERE TIPO_=10"),
                  "-1/-1");
        EXPECT_EQ(b.t.Scalar("SELECT CANT_SERVIDA FROM LINEASALIDA WHERE TIPO_=9"), "-1");
        EXPECT_EQ(StockLote(b, articulo), unidades);

        TAlbaranVenta borrar;
        borrar.GetSerie().SetCodigo(1);
        borrar.SetNumero(1);
        ASSERT_EQ(borrar.Cargar(*b.q), 1);
        EXPECT_EQ(borrar.Eliminar(*b.s), 1);
        b.t.Tr().Commit();
        EXPECT_EQ(StockLote(b, articulo), "100");
        EXPECT_EQ(b.t.Scalar("SELECT CANT_SERVIDA FROM LINEASALIDA WHERE TIPO_=9"), "0");
    }
}

// A served note line changed in quantity (5 to 3, or 2 boxes to 3): what the
// line holds, what its stock took, what its reload reads and what its order
// line counts as served are one quantity; a copy saved unchanged keeps it,
// and deleting the note gives back exactly what is out and leaves the order
// line pending.
TEST(ServirPedido, AServedLineChangedInQuantityIsOneQuantityEverywhere) {
    struct Caso {
        const char* articulo;
        double pedida;
        int unidades;          // units per line unit
        // The state after the slash is 2 when part of the order is served (3 of 5), 1 when it is
        // covered in full (3 of 2 boxes) and 0 when nothing is.
        const char* servida;   // the order line's served quantity and state after the change
    } casos[] = {{"LIB", 5, 1, "3/2"}, {"CAM", 5, 1, "3/2"}, {"VIN", 2, 6, "3/1"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.articulo);
        ContextoAjustes ctx({});
        Lotes b(std::string(kLotesConStock) +
                "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('LIB', 'A01', 100);");
        // The article's total, followed by its lot's stock where it has one: "97" for the book,
        // "97/97" for the shirt. Comparing both figures catches a change that moves one and
        // forgets the other.
        auto stock = [&] {
            std::string texto = b.t.Scalar("SELECT CAST(STOCK AS INTEGER) FROM ARTALMACEN WHERE ARTICULO_='" +
                                           std::string(c.articulo) + "'");
            if (std::string(c.articulo) != "LIB") texto += "/" + StockLote(b, c.articulo);
            return texto;
        };
        const std::string todo = std::string(c.articulo) == "LIB" ? "100" : "100/100";
        // Served quantity, state of the line and state of the whole order, in that order.
        auto servida = [&] {
            return b.t.Scalar("SELECT CAST(L.CANT_SERVIDA AS INTEGER) || '/' || L.SERVIDO || '/' || S.SERVIDO FROM "
                              "LINEASALIDA L JOIN SALIDAALMACEN S ON S.TIPO_=L.TIPO_ AND S.SERIE_=L.SERIE_ AND "
                              "S.NUMEROSALIDA_=L.NUMERO_ WHERE L.TIPO_=9");
        };
        // This lambda returns nothing, which is what allows ASSERT inside it.
        auto cargada = [&](TAlbaranVenta& a) {
            a.GetSerie().SetCodigo(1);
            a.SetNumero(1);
            ASSERT_EQ(a.Cargar(*b.q), 1);
            ASSERT_EQ(a.GetNumLineas(), 1);
        };
        auto p = PedidoDeLote(b, c.articulo, c.pedida);
        p->GenerarAlbaran(*b.q, *b.s);
        // Units out after the change: three boxes of 6 are 18, so the wine should read 82/82.
        const int fuera = static_cast<int>(3 * c.unidades);
        const std::string tres =
            std::to_string(100 - fuera) + (std::string(c.articulo) == "LIB" ? "" : "/" + std::to_string(100 - fuera));
        {
            TAlbaranVenta a;
            cargada(a);
            a.GetLinea(0).SetCantidad(3);
            a.CalcularTotales();
            // The update alone has to move the difference in stock and correct the order line;
            // AplicarStock is not called.
            a.Actualizar(*b.s);
            b.t.Tr().Commit();
        }
        EXPECT_EQ(stock(), tres);
        // The order has a single line, so its own state equals the line's. Index 2 of "3/2" is
        // that state.
        EXPECT_EQ(servida(), std::string(c.servida) + "/" + (c.servida[2] == '1' ? "1" : "2"));
        {
            // Reloaded, it reads 3, and saved unchanged it keeps 3.
            TAlbaranVenta a;
            cargada(a);
            EXPECT_DOUBLE_EQ(a.GetLinea(0).GetCantidad(), 3);
            a.CalcularTotales();
            // The price of 10 is per unit: 3 books make 30, while 3 boxes of 6 make 180.
            EXPECT_DOUBLE_EQ(a.GetLinea(0).GetBase(), 30 * c.unidades);
            a.Actualizar(*b.s);
            b.t.Tr().Commit();
        }
        EXPECT_EQ(b.t.Scalar("SELECT CAST(CANTIDAD AS INTEGER) FROM LINEASALIDA WHERE TIPO_=10"), "3");
        EXPECT_EQ(stock(), tres);
        {
            TAlbaranVenta a;
            cargada(a);
            EXPECT_EQ(a.Eliminar(*b.s), 1);
            b.t.Tr().Commit();
        }
        EXPECT_EQ(stock(), todo);
        EXPECT_EQ(servida(), "0/0/0");
    }
}
