// Purchase quotes and orders on an embedded ERP database: numbering and the
// ordered state of a quote, the served state and reception date of an
// order, the advance limit, filling an order from a quote, the amount still
// to receive and deleting an order with everything that hangs from it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/customers/PosibleProveedor.h"
#include "business/purchases/PedidoCompra.h"
#include "business/purchases/PropuestaCompra.h"
#include "business/purchases/Proveedor.h"
#include "business/receivables/AnticiposDocumento.h"
#include "business/receivables/VtoAnticipo.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/SalidaAlmacen.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "tests/support/ErpDatabase.h"
#include "tests/support/LecturasEnteras.h"

using testsupport::TestDatabase;

namespace pruebapedidocompra {

// Supplier P001, prospect PX, warehouse "1", series 1 (next quote 5, next
// order 40), VAT 21 %, a supplier-side advance concept and a screw.
const char* kDatosPedido =
    "INSERT INTO SERIE (SERIE_, SIGPRESUPUESTOCOMPRA, SIGPEDIDOCOMPRA) VALUES (1, 5, 40);"
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('1', 'Central');"
    "INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);"
    "INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, TIPOIVA, CEE, TIPOOPER, TIPORETENCION, ACTIVO) "
    "VALUES ('P001', 'Suministros Norte', 1, 'N', '01', 0, 'S');"
    "INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, TIPOIVA, CEE, TIPOOPER, TIPORETENCION, ACTIVO) "
    "VALUES ('P002', 'Hierros Este', 1, 'N', '01', 0, 'S');"
    "INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE) VALUES ('PX', 'Talleres Sur');"
    "INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA, CONTRAPARTIDA) "
    "VALUES (5, 'P', 'Anticipo proveedor', 'D', '5720001');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, FACTOR, FACTORCOMPRA, AFECTA_STOCK) "
    "VALUES ('TORN', 'Tornillo', 1, 1, 1, 12, 'S');";

// Everything a test needs to reach the database. The constructor body runs after the member
// initialisers, so the seed rows go in once the query and statement already exist. Each test, and
// each case of the looping tests, builds its own, so the next quote is 5 and the next order 40
// every time.
struct EntornoPedido {
    EntornoPedido() { t.Exec(kDatosPedido); }
    // Must stay the first member. q and s are made from it by their initialisers, which run in
    // declaration order, and destruction runs in reverse, so both are released while the database
    // still exists.
    TestDatabase t;
    std::unique_ptr<db::Query> q = t.NewQuery();
    std::unique_ptr<db::Statement> s = t.NewStatement();
};

// Collects reported errors and notices in vectors for as long as it lives, so a test can compare
// their texts. It has to be created before the call whose messages are wanted.
class InformesPedido : public rtl::StderrReporter {
public:
    // The vectors are declared before anterior_, so they are already constructed when SetReporter
    // makes this object the active reporter.
    InformesPedido() : anterior_(rtl::SetReporter(this)) {}
    // Puts the earlier reporter back. If that pointer were this same object it would dangle after
    // destruction, so nullptr is installed instead.
    ~InformesPedido() override { rtl::SetReporter(anterior_ == this ? nullptr : anterior_); }
    void Error(const std::string&, const std::string& texto, const std::string&) override { errores.push_back(texto); }
    void Info(const std::string&, const std::string& texto) override { avisos.push_back(texto); }
    std::vector<std::string> errores, avisos;

private:
    rtl::Reporter* anterior_;
};

// Fills the least header the tests save with: the seeded series, supplier and warehouse. The
// supplier is not loaded from its row, so its name is set by hand; the quote test later finds that
// name in NOMPROVEEDOR.
void CabeceraPedido(TAlbaranCompra& d) {
    d.GetSerie().SetCodigo(1);
    d.GetProveedor().SetCodigo("P001");
    d.GetProveedor().SetNombre("Suministros Norte");
    d.GetAlmacen().SetCodigo("1");
}

// Adds one screw line and hands back a reference, so a caller can chain a flag such as
// SetPedido(1). The article is really loaded through q, since its VAT and factors live in its row.
// EXPECT is used because the ASSERT macros need a function that returns void.
TLineaAlmacen& LineaPedido(TEntradaAlmacen& d, db::Query& q, double cantidad, double precio) {
    TLineaAlmacen& l = d.AgregarLinea(std::make_unique<TLineaAlmacen>());
    l.GetArticulo().SetCodigo("TORN");
    EXPECT_EQ(l.GetArticulo().Cargar(q), 1);
    l.SetConcepto("Tornillo");
    l.SetCantidad(cantidad);
    l.SetPrecio(precio);
    return l;
}

}  // namespace pruebapedidocompra

using namespace pruebapedidocompra;

TEST(PropuestaCompraBD, ANewQuoteTakesTheFirstFreeNumberAndIsStoredAsOrderedWhenAllItsLinesAre) {
    EntornoPedido e;
    // Numbers 5 and 6 are taken although the series still offers 5. Numbering must step over both,
    // giving the quote 7 and leaving 8 as the next one.
    e.t.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_) VALUES (8, 1, 5);"
             "INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_) VALUES (8, 1, 6);");
    TPropuestaCompra p;
    CabeceraPedido(p);
    // State 3 differs from the 1 that stands for a wholly ordered quote, so the checks can tell
    // the held value, stored by the insert, from the derived one, written by the update.
    p.SetEstadoPropuesta(3);
    p.SetFechaVigencia(0.4);  // less than a day: no date
    p.SetFechaRecepcion(rtl::EncodeDate(2026, 6, 1));
    LineaPedido(p, *e.q, 10, 1).SetPedido(1);
    LineaPedido(p, *e.q, 5, 2).SetPedido(1);
    p.Guardar(*e.s);

    EXPECT_EQ(p.GetNumero(), 7);
    EXPECT_EQ(e.t.Scalar("SELECT SIGPRESUPUESTOCOMPRA FROM SERIE"), "8");
    EXPECT_EQ(p.Titulo(), "Presupuesto de Compra : 0001/0000007");
    // Inserted: ordered, with the quote's own state as it stood.
    EXPECT_EQ(e.t.Scalar("SELECT PEDIDO || '|' || ESTADOPROPUESTA || '|' || COALESCE(CAST(FECHAVIGENCIA AS VARCHAR(30)), "
                         "'-') || '|' || CAST(FECHARECEPCION AS DATE) || '|' || NOMPROVEEDOR FROM ENTRADAALMACEN "
                         "WHERE TIPO_=8 AND NUMEROENTRADA_=7"),
              "1|3|-|2026-06-01|Suministros Norte");

    // Updated with every line ordered: state 1, stored and held.
    p.Guardar(*e.s);
    EXPECT_EQ(p.GetEstadoPropuesta(), 1);
    EXPECT_EQ(e.t.Scalar("SELECT PEDIDO || '|' || ESTADOPROPUESTA FROM ENTRADAALMACEN WHERE TIPO_=8 AND NUMEROENTRADA_=7"),
              "1|1");

    // Some lines ordered: 2, and the state as held.
    p.GetLinea(1).SetPedido(0);
    p.SetEstadoPropuesta(4);
    p.Guardar(*e.s);
    EXPECT_EQ(e.t.Scalar("SELECT PEDIDO || '|' || ESTADOPROPUESTA FROM ENTRADAALMACEN WHERE TIPO_=8 AND NUMEROENTRADA_=7"),
              "2|4");

    // Addressed to a prospect: its name is the stored supplier name, and a
    // reload gives the quote back.
    p.GetProveedor().SetCodigo("");
    p.PosibleProveedor()->SetCodigo("PX");
    p.PosibleProveedor()->Datos().Nombre = "Talleres Sur";
    p.Guardar(*e.s);
    TPropuestaCompra leida;
    leida.GetSerie().SetCodigo(1);
    leida.SetNumero(7);
    ASSERT_EQ(leida.Cargar(*e.q), 1);
    EXPECT_EQ(leida.PosibleProveedor()->GetCodigo(), "PX");
    EXPECT_EQ(leida.PosibleProveedor()->Datos().Nombre, "Talleres Sur");
    EXPECT_EQ(leida.GetEstadoPropuesta(), 4);
    EXPECT_EQ(leida.GetPedido(), 2);
    // floor drops any time of day from the loaded value, so only the calendar day is compared.
    EXPECT_EQ(std::floor(leida.GetFechaRecepcion()), rtl::EncodeDate(2026, 6, 1));
    EXPECT_EQ(e.t.Scalar("SELECT NOMPROVEEDOR FROM ENTRADAALMACEN WHERE TIPO_=8 AND NUMEROENTRADA_=7"), "Talleres Sur");
}

TEST(PropuestaCompraBD, AQuoteForAWarehouseThatDoesNotExistTakesNoNumber) {
    EntornoPedido e;
    TPropuestaCompra p;
    CabeceraPedido(p);
    p.GetAlmacen().SetCodigo("9");
    LineaPedido(p, *e.q, 1, 1);
    // A try block is used instead of EXPECT_THROW because the message text itself is compared.
    // FAIL leaves the test at once if the save goes through.
    try {
        p.Guardar(*e.s);
        FAIL() << "saved";
    } catch (const rtl::Exception& ex) {
        EXPECT_STREQ(ex.what(), "¡El almacén indicado no existe!");
    }
    // Number 0 in the object, 5 still in the series and an empty table together show that the
    // refusal leaves no gap in the numbering and no half-written quote.
    EXPECT_EQ(p.GetNumero(), 0);
    EXPECT_EQ(e.t.Scalar("SELECT SIGPRESUPUESTOCOMPRA FROM SERIE"), "5");
    EXPECT_EQ(e.t.Count("ENTRADAALMACEN"), 0);
}

TEST(PedidoCompraBD, AnOrderStoresItsServedStateAndItsReceptionDate) {
    // Each case saves twice: the insert keeps the order state as held, and the update derives it
    // from the lines. Row and object are checked apart because they differ when one of two lines
    // is served: the row gets ESTADOPEDIDO 1 while the object still holds 0.
    struct Caso {
        const char* nombre;
        int servidas;  // of the two lines, how many are served
        const char* esperado;  // SERVIDO|ESTADOPEDIDO|reception date
        int estadoObjeto;      // the order state held afterwards
    } casos[] = {
        {"all served", 2, "1|1|2026-04-03", 1},
        {"partly served", 1, "2|1|2026-04-03", 0},
        {"nothing served", 0, "0|0|-", 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EntornoPedido e;
        TPedidoCompra p;
        CabeceraPedido(p);
        // servidas is turned into flags from the first line on: 2 marks both lines, 1 marks the
        // first alone and 0 marks neither.
        LineaPedido(p, *e.q, 10, 1).SetServido(c.servidas >= 1 ? 1 : 0);
        LineaPedido(p, *e.q, 5, 1).SetServido(c.servidas >= 2 ? 1 : 0);
        // The real reception date is set in all cases, but the row must hold it only when
        // something is served. With nothing served the column stays NULL and reads back as "-".
        p.SetFechaRealRecepcion(rtl::EncodeDate(2026, 4, 3));
        p.SetFechaPrevRecepcion(rtl::EncodeDate(2026, 4, 1));
        p.Guardar(*e.s);
        EXPECT_EQ(p.GetNumero(), 40);
        // An insert stores the state as held, whatever is served.
        EXPECT_EQ(e.t.Scalar("SELECT ESTADOPEDIDO || '|' || CAST(FECHAPREVRECEPCION AS DATE) FROM ENTRADAALMACEN"),
                  "0|2026-04-01");
        // The second save takes the update path. SERVIDO then becomes 1 for all lines served, 2
        // for some and 0 for none.
        p.Guardar(*e.s);
        EXPECT_EQ(e.t.Scalar("SELECT SERVIDO || '|' || ESTADOPEDIDO || '|' || COALESCE(CAST(CAST(FECHAREALRECEPCION AS "
                             "DATE) AS VARCHAR(10)), '-') FROM ENTRADAALMACEN"),
                  c.esperado);
        EXPECT_EQ(p.GetEstadoPedido(), c.estadoObjeto);
        // The first character of the expected text is the served state, so "2|1|2026-04-03" gives
        // 2 for the object as well.
        EXPECT_EQ(p.GetServido(), std::stoi(std::string(c.esperado).substr(0, 1)));
    }
}

TEST(PedidoCompraBD, AnAdvanceAboveTheOrderTotalIsRefusedBeforeAnythingIsWritten) {
    // The total is 100. An advance of 100.01 is a whole cent above it and is refused, while
    // 100.004 is above by less than half a cent and passes, so the comparison must not be an exact
    // one.
    struct Caso {
        double anticipo;
        bool aceptado;
    } casos[] = {{100.01, false}, {100, true}, {100.004, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.anticipo);
        EntornoPedido e;
        InformesPedido informes;
        TPedidoCompra p;
        CabeceraPedido(p);
        LineaPedido(p, *e.q, 1, 100);
        p.SetTotal(100);
        p.SetAnticipoTotal(c.anticipo);
        if (c.aceptado) {
            EXPECT_EQ(p.Insertar(*e.s), 1);
            EXPECT_EQ(e.t.Count("ENTRADAALMACEN"), 1);
        } else {
            // Insertar is called directly, so the refusal has to come from the insert itself. It
            // shows in two ways, an exception for the caller and one notice through the reporter.
            EXPECT_THROW(p.Insertar(*e.s), rtl::Exception);
            ASSERT_EQ(informes.avisos.size(), 1u);
            EXPECT_EQ(informes.avisos[0], "El anticipo no puede superar el total del documento");
            // Counts cannot be negative, so a sum of 0 proves both tables empty. The series still
            // at 40 shows that the refused order used up no number.
            EXPECT_EQ(e.t.Count("ENTRADAALMACEN") + e.t.Count("LINEAENTRADA"), 0);
            EXPECT_EQ(e.t.Scalar("SELECT SIGPEDIDOCOMPRA FROM SERIE"), "40");
        }
    }
}

TEST(PedidoCompraBD, TakingAQuoteOrdersWhatIsPendingOfEachLineAndLinksBothLines) {
    EntornoPedido e;
    // The quote's row holds tomorrow with the present time of day, while this value is a whole
    // date. The order must therefore take over the day without its time.
    const rtl::TDateTime manana = rtl::Date() + 1;
    e.t.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, NOMPROVEEDOR, ALMACEN_, PEDIDO, "
             "FECHARECEPCION) VALUES (8, 1, 7, 'P001', 'Suministros Norte', '1', 2, CURRENT_TIMESTAMP + 1);"
             "INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, CANT_PEDIDA, "
             "PRECIO, IVA_, IVA, PEDIDO, FACTORC) VALUES (8, 1, 7, 0, 'TORN', 'Tornillo', 10, 4, 1.5, 1, 21, 2, 12);"
             "INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, CANT_PEDIDA, "
             "PRECIO, IVA_, IVA, PEDIDO, FACTORC) VALUES (8, 1, 7, 1, 'TORN', 'Tornillo', 3, 3, 1.5, 1, 21, 1, 12);"
             "INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_, PEDIDO, FECHARECEPCION) "
             "VALUES (8, 1, 8, 'P002', '1', 0, CURRENT_DATE - 3);");
    TPropuestaCompra propuesta;
    propuesta.GetSerie().SetCodigo(1);
    propuesta.SetNumero(7);
    ASSERT_EQ(propuesta.Cargar(*e.q), 1);

    TPedidoCompra p;
    // The order starts with no header at all. Taking the quote gives it the supplier and the
    // number 40 straight away, before any save, because the link rows written here need that
    // number.
    ASSERT_EQ(p.AgregarPropuesta(&propuesta, *e.q), 1);
    EXPECT_EQ(p.GetNumero(), 40);
    EXPECT_EQ(p.GetProveedor().GetCodigo(), "P001");
    EXPECT_DOUBLE_EQ(p.GetFechaPrevRecepcion(), manana);
    ASSERT_EQ(p.GetNumLineas(), 1);
    EXPECT_DOUBLE_EQ(p.GetLinea(0).GetCantidad(), 6);
    EXPECT_DOUBLE_EQ(p.GetLinea(0).GetCantPedida(), 6);
    // The quote line in memory is marked as wholly ordered, and its row already shows 10 ordered,
    // before the quote itself is saved.
    EXPECT_EQ(propuesta.GetLinea(0).GetPedido(), 1);
    EXPECT_EQ(e.t.Scalar("SELECT LIST(CAST(CANT_PEDIDA AS INTEGER), ' ') FROM (SELECT * FROM LINEAENTRADA ORDER BY "
                         "NUM_LIN)"),
              "10 3");
    // The link is stored once in each direction, quote to order and order to quote, so it can be
    // followed from either document.
    EXPECT_EQ(e.t.Scalar("SELECT LIST(TIPO_ || '/' || NUMERO_ || '>' || TIPO_REF || '/' || NUMERO_REF, ' ') FROM "
                         "(SELECT * FROM REFERENCIASENTRADA ORDER BY TIPO_)"),
              "8/7>9/40 9/40>8/7");

    // The quote, saved now, is wholly ordered.
    propuesta.Guardar(*e.s);
    EXPECT_EQ(e.t.Scalar("SELECT PEDIDO || '|' || ESTADOPROPUESTA FROM ENTRADAALMACEN WHERE NUMEROENTRADA_=7"), "1|1");

    // A quote of another supplier adds nothing; its past reception date
    // clears the expected one.
    TPropuestaCompra otra;
    otra.GetSerie().SetCodigo(1);
    otra.SetNumero(8);
    ASSERT_EQ(otra.Cargar(*e.q), 1);
    EXPECT_EQ(p.AgregarPropuesta(&otra, *e.q), 0);
    EXPECT_EQ(p.GetNumLineas(), 1);
    EXPECT_DOUBLE_EQ(p.GetFechaPrevRecepcion(), 0);
    EXPECT_EQ(p.AgregarPropuesta(nullptr, *e.q), 0);
}

// An order made from a quote, and a new order of its own lines, know when
// they are inserted the origins of their lines from the links they wrote:
// no statement of the inserts reads the link tables whole (nothing indexes
// them by a document's columns).
TEST(PedidoCompraBD, AnOrderInsertedReadsNoLinkRow) {
    EntornoPedido e;
    e.t.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, NOMPROVEEDOR, ALMACEN_, PEDIDO) "
             "VALUES (8, 1, 7, 'P001', 'Suministros Norte', '1', 0);"
             "INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, CANT_PEDIDA, "
             "PRECIO, IVA_, IVA, PEDIDO, FACTORC) VALUES (8, 1, 7, 0, 'TORN', 'Tornillo', 10, 0, 1.5, 1, 21, 0, 12);");
    TPropuestaCompra propuesta;
    propuesta.GetSerie().SetCodigo(1);
    propuesta.SetNumero(7);
    ASSERT_EQ(propuesta.Cargar(*e.q), 1);

    TPedidoCompra p;
    ASSERT_EQ(p.AgregarPropuesta(&propuesta, *e.q), 1);
    // Created after AgregarPropuesta and before the first Guardar, so that the test is about the
    // two inserts and not about the work of taking the quote.
    testsupport::LecturasEnteras lecturas;
    p.Guardar(*e.s);
    // The second order has a line with no origin. It covers the other way into the insert, where
    // there is no link to know of and none should be looked up.
    TPedidoCompra otro;
    CabeceraPedido(otro);
    LineaPedido(otro, *e.q, 5, 2);
    otro.Guardar(*e.s);
    EXPECT_EQ(lecturas.De({"REFERENCIASSALIDA", "REFERENCIASENTRADA"}), "");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(DISTINCT TIPO_ || '/' || NUMEROENTRADA_) FROM ENTRADAALMACEN WHERE TIPO_=9"),
              "2");
    // Still just the two rows AgregarPropuesta wrote: saving the first order did not repeat them,
    // and the second order added none.
    EXPECT_EQ(e.t.Scalar("SELECT LIST(TIPO_ || '/' || NUMERO_ || '>' || TIPO_REF || '/' || NUMERO_REF, ' ') FROM "
                         "(SELECT * FROM REFERENCIASENTRADA ORDER BY TIPO_)"),
              "8/7>9/40 9/40>8/7");
}

TEST(PedidoCompraBD, APendingAmountFollowsTheServedState) {
    struct Caso {
        int servido;
        double esperado;
    } casos[] = {{0, 150}, {2, 72.6}, {1, 0}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.servido);
        EntornoPedido e;
        e.t.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, ALMACEN_, SERVIDO, TOTAL) "
                 "VALUES (9, 1, 40, 'P001', '1', " + std::to_string(c.servido) + ", 150);"
                 "INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, CANT_SERVIDA, "
                 "IMPORTETOTAL, IMPORTEIVA, IMPORTERECARGO, SERVIDO) VALUES (9, 1, 40, 0, 'TORN', 10, 4, 100, 21, 0, 2);"
                 "INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, CANT_SERVIDA, "
                 "IMPORTETOTAL, IMPORTEIVA, IMPORTERECARGO, SERVIDO) VALUES (9, 1, 40, 1, 'TORN', 5, 5, 50, 10.5, 0, 1);");
        // The order is not loaded: key, served state and total are set by hand. It holds no lines,
        // so the 72.6 can only come from the stored rows read through q.
        TPedidoCompra p;
        p.GetSerie().SetCodigo(1);
        p.SetNumero(40);
        p.SetServido(c.servido);
        p.SetTotal(150);
        EXPECT_NEAR(p.ImportePendiente(*e.q), c.esperado, 1e-9);
    }
}

TEST(PedidoCompraBD, DeletingAnOrderTakesItsReferencesLinesAndAdvances) {
    EntornoPedido e;
    TPedidoCompra p;
    CabeceraPedido(p);
    LineaPedido(p, *e.q, 100, 1);
    // The collection builds the advance, the test fills it in, and std::move hands its ownership
    // back. Concept 5 is the supplier-side concept among the seed rows. The advance total is set
    // by hand to agree with this single advance.
    auto anticipo = p.GetAnticipos().NuevoAnticipo();
    anticipo->SetImporte(50);
    anticipo->SetFecha(rtl::EncodeDate(2026, 5, 4));
    anticipo->SetConceptoCartera(5);
    p.GetAnticipos().AnadirPropio(std::move(anticipo));
    p.SetAnticipoTotal(50);
    p.Guardar(*e.s);
    // Proves that the advance really reached its table under order 9/40. Without this, finding the
    // table empty after the delete would say nothing.
    ASSERT_EQ(e.t.Scalar("SELECT TIPO_ || '/' || NUMEROENTRADA_ FROM VTOANTIPAGO"), "9/40");
    // A quote line and a customer-order line that point at the order, and
    // another document's link that stays.
    e.t.Exec("INSERT INTO REFERENCIASENTRADA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, "
             "NUM_LIN, ES, ES_REF) VALUES (9, 1, 40, 0, 8, 1, 7, 0, 'E', 'E');"
             "INSERT INTO REFERENCIASENTRADA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, "
             "NUM_LIN, ES, ES_REF) VALUES (8, 1, 7, 0, 9, 1, 40, 0, 'E', 'E');"
             "INSERT INTO REFERENCIASSALIDA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, "
             "NUM_LIN, ES, ES_REF) VALUES (9, 1, 40, 0, 9, 1, 12, 0, 'S', 'E');"
             "INSERT INTO REFERENCIASENTRADA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, "
             "NUM_LIN, ES, ES_REF) VALUES (8, 1, 7, 0, 10, 1, 3, 0, 'E', 'E');");

    // The delete runs on a freshly loaded object, as it would for a user opening the order, and
    // the loaded advance is checked first.
    TPedidoCompra leido;
    leido.GetSerie().SetCodigo(1);
    leido.SetNumero(40);
    ASSERT_EQ(leido.Cargar(*e.q), 1);
    EXPECT_EQ(leido.GetAnticipos().GetPropios().size(), 1u);
    EXPECT_EQ(leido.Eliminar(*e.s), 1);
    // The sum is 0 only if every one of these tables is empty, the payment tables of the advance
    // included.
    EXPECT_EQ(e.t.Count("ENTRADAALMACEN") + e.t.Count("LINEAENTRADA") + e.t.Count("REFERENCIASSALIDA") +
                  e.t.Count("VENCIMIENTO") + e.t.Count("VTOANTIPAGO") + e.t.Count("MOVIMIENTOCARTERA"),
              0);
    EXPECT_EQ(e.t.Scalar("SELECT LIST(TIPO_ || '/' || NUMERO_, ' ') FROM REFERENCIASENTRADA"), "10/3");
}

TEST(PedidoCompraBD, OneQuoteLineOrOneCustomerOrderLineBecomesAnOrderLine) {
    EntornoPedido e;
    // The cost price of 0.75 differs from the customer order's price of 3, so the price on the new
    // line shows which of the two was used.
    e.t.Exec("UPDATE ARTICULO SET PRECIOCOSTE=0.75 WHERE ARTICULO_='TORN';"
             "INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_, NOMPROVEEDOR, ALMACEN_) "
             "VALUES (8, 1, 7, 'P001', 'Suministros Norte', '1');"
             "INSERT INTO LINEAENTRADA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CONCEPTO, CANTIDAD, CANT_PEDIDA, "
             "PRECIO, DTO, IVA_, IVA, PEDIDO, FACTORC) VALUES (8, 1, 7, 0, 'TORN', 'Tornillo', 10, 4, 2, 10, 1, 21, 2, "
             "12);"
             "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, ALMACEN_) VALUES (9, 1, 12, '1');"
             "INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, PRECIO) "
             "VALUES (9, 1, 12, 0, 'TORN', 5, 3);");
    TPropuestaCompra propuesta;
    propuesta.GetSerie().SetCodigo(1);
    propuesta.SetNumero(7);
    ASSERT_EQ(propuesta.Cargar(*e.q), 1);

    TPedidoCompra p;
    // Asks for 3 of the 6 still pending. The quote line goes from 4 to 7 ordered, both in memory
    // and in its row, and stays partly ordered.
    ASSERT_EQ(p.AgregarLineaPropuesta(&propuesta.GetLinea(0), *e.q, 3), 1);
    ASSERT_EQ(p.GetNumLineas(), 1);
    EXPECT_EQ(p.GetNumero(), 40);
    EXPECT_DOUBLE_EQ(p.GetLinea(0).GetCantidad(), 3);
    EXPECT_DOUBLE_EQ(p.GetLinea(0).GetImpDto(), 0.6);  // 10 % of 3 x 2
    EXPECT_DOUBLE_EQ(propuesta.GetLinea(0).GetCantPedida(), 7);
    EXPECT_EQ(e.t.Scalar("SELECT CAST(CANT_PEDIDA AS INTEGER) FROM LINEAENTRADA WHERE TIPO_=8"), "7");

    // A customer-order line, from the article's supplier, at its cost price.
    TSalidaAlmacen pedidoCliente;
    pedidoCliente.SetTipo(9);
    pedidoCliente.GetSerie().SetCodigo(1);
    pedidoCliente.SetNumero(12);
    pedidoCliente.GetAlmacen().SetCodigo("1");
    TLineaAlmacen& lc = pedidoCliente.AgregarLinea(std::make_unique<TLineaAlmacen>());
    lc.GetArticulo().SetCodigo("TORN");
    ASSERT_EQ(lc.GetArticulo().Cargar(*e.q), 1);
    lc.GetArticulo().Proveedor->SetCodigo("P001");
    lc.SetNumLin(0);
    lc.SetCantidad(5);
    lc.SetPrecio(3);
    // Price 3 and discount 20 are sales terms. Neither may pass to the purchase line, which is
    // expected at cost price with no discount.
    lc.SetDto(20);
    EXPECT_TRUE(p.AgregarLineaPedidoCliente(&lc, *e.q, *e.s, 5));
    ASSERT_EQ(p.GetNumLineas(), 2);
    EXPECT_DOUBLE_EQ(p.GetLinea(1).GetPrecio(), 0.75);
    EXPECT_DOUBLE_EQ(p.GetLinea(1).GetDto(), 0);
    EXPECT_DOUBLE_EQ(p.GetLinea(1).GetCantidad(), 5);
    EXPECT_EQ(e.t.Scalar("SELECT COMPRADO || '|' || CAST(CANT_COMPRADA AS INTEGER) FROM LINEASALIDA"), "1|5");
    EXPECT_EQ(e.t.Scalar("SELECT TIPO_ || '/' || NUMERO_ || '>' || TIPO_REF || '/' || NUMERO_REF || ES || ES_REF FROM "
                         "REFERENCIASSALIDA"),
              "9/12>9/40SE");
    // Another supplier's article does not join this order.
    lc.GetArticulo().Proveedor->SetCodigo("P002");
    EXPECT_FALSE(p.AgregarLineaPedidoCliente(&lc, *e.q, *e.s, 1));
    EXPECT_FALSE(p.AgregarLineaPedidoCliente(nullptr, *e.q, *e.s, 1));

    // The test never sets the order's supplier: P001 came with the quote line. Two stored lines
    // confirm that the two refused calls added nothing.
    p.Guardar(*e.s);
    EXPECT_EQ(e.t.Scalar("SELECT NUMLINEAS || '|' || PROVEEDOR_ FROM ENTRADAALMACEN WHERE TIPO_=9"), "2|P001");
}

TEST(PedidoCompraBD, QuotesAndOrdersStoreTheProspectsCodeAsText) {
    for (bool pedido : {false, true}) {
        SCOPED_TRACE(pedido ? "order" : "quote");
        EntornoPedido e;
        // Both factories return the common base type, so the same steps run on a quote and on an
        // order.
        std::unique_ptr<TAlbaranCompra> d = pedido ? TAlbaranCompra::CrearPedido() : TAlbaranCompra::CrearPropuesta();
        CabeceraPedido(*d);
        LineaPedido(*d, *e.q, 1, 1);
        d->Guardar(*e.s);
        // COALESCE would turn a NULL into "NULL|", so a bare "|" proves that an empty text is
        // stored when there is no prospect. The second save checks the same column through the
        // update.
        EXPECT_EQ(e.t.Scalar("SELECT COALESCE(POSIBLEPROVEEDOR_, 'NULL') || '|' FROM ENTRADAALMACEN"), "|");
        d->PosibleProveedor()->SetCodigo("PX");
        d->Guardar(*e.s);
        EXPECT_EQ(e.t.Scalar("SELECT COALESCE(POSIBLEPROVEEDOR_, 'NULL') || '|' FROM ENTRADAALMACEN"), "PX|");
    }
}

TEST(PedidoCompraBD, AFailedUpdateOfAQuoteOrAnOrderIsReportedRaisedAndLeavesItUnsaved) {
    struct Caso {
        const char* nombre;
        bool pedido;
        const char* restriccion;  // refuses the document's own columns
        const char* mensaje;      // start of the error reported
    } casos[] = {
        {"quote", false, "CHECK (TIPO_ <> 8 OR ESTADOPROPUESTA <> 1)", "Update - Propuesta: \n\n"},
        {"order", true, "CHECK (TIPO_ <> 9 OR ESTADOPEDIDO <> 1)", "Update - Pedido de Compra: \n\n"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EntornoPedido e;
        std::unique_ptr<TAlbaranCompra> d = c.pedido ? TAlbaranCompra::CrearPedido() : TAlbaranCompra::CrearPropuesta();
        CabeceraPedido(*d);
        LineaPedido(*d, *e.q, 1, 1);
        d->Guardar(*e.s);
        // Fixes the first save, so that the Rollback further down undoes the failed update and
        // nothing before it.
        e.t.Tr().Commit();
        // The constraint refuses just one state for one document type. The first save fits it, and
        // the next one breaks it only when the derived state 1 reaches the row.
        e.t.Exec(std::string("ALTER TABLE ENTRADAALMACEN ADD CONSTRAINT SIN_ESTADO_1 ") + c.restriccion);
        const std::string antes = e.t.Scalar("SELECT NUMLINEAS || '|' || COALESCE(REFERENCIA, '-') FROM ENTRADAALMACEN");

        // Every line served (ordered): the document's state would become 1.
        LineaPedido(*d, *e.q, 2, 1);
        for (int i = 0; i < d->GetNumLineas(); ++i) {
            if (c.pedido) d->GetLinea(i).SetServido(1);
            else d->GetLinea(i).SetPedido(1);
        }
        d->SetReferencia("cambiada");
        d->SetModificado(true);
        InformesPedido informes;
        EXPECT_ANY_THROW(d->Guardar(*e.s));
        ASSERT_EQ(informes.errores.size(), 1u);
        // rfind with position 0 can match only at the start, so this is a prefix test. The
        // database's own wording after the prefix is left open.
        EXPECT_EQ(informes.errores[0].rfind(c.mensaje, 0), 0u) << informes.errores[0];
        // The document was inserted earlier, so it is not new, but it must stay marked as
        // modified. Otherwise a later save could take the lost changes as stored.
        EXPECT_FALSE(d->GetNuevo());
        EXPECT_TRUE(d->GetModificado());
        e.t.Tr().Rollback();
        EXPECT_EQ(e.t.Scalar("SELECT NUMLINEAS || '|' || COALESCE(REFERENCIA, '-') FROM ENTRADAALMACEN"), antes);
        EXPECT_EQ(e.t.Count("LINEAENTRADA"), 1);
    }
}
