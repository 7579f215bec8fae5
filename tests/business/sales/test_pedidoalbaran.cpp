// Delivery notes and customer orders on the ERP fixture: numbering,
// validation, stock, the shop order's road from order to delivery note, and
// what a failure half-way leaves behind.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/ConjuntoDesgloses.h"
#include "business/catalogue/Desglose.h"
#include "business/customers/Cliente.h"
#include "business/customers/PosibleCliente.h"
#include "business/masterdata/FormaPago.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Serie.h"
#include "business/promotions/TarjetaFidelizacion.h"
#include "business/receivables/AnticipoVentaCobro.h"
#include "business/sales/AlbaranVenta.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/PedidoCliente.h"
#include "business/sales/Presupuesto.h"
#include "business/staff/Vendedor.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Reporter.h"
#include "tests/business/sales/VentasPrueba.h"
#include "tests/support/ErpDatabase.h"
#include "tests/support/LecturasEnteras.h"
#include "tests/support/TodasLasFilas.h"

using testsupport::TestDatabase;

namespace {

const char* kDatos =
    "INSERT INTO SERIE (SERIE_, SIGALBARANVENTA, INIALBARANVENTA, SIGPEDIDOVENTA) VALUES (1, 5, 1, 1);"
    "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (6001, 'Ana Pérez');"
    "INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A01', 'Central');"
    "INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (3, 'Tarjeta');"
    "INSERT INTO IVA (IVA_, IVA, REC) VALUES (1, 21, 5.2);"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('CAM', 'Camisa', 1, 1, 'S');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('LIB', 'Libro', 1, 1, 'S');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('TAZ', 'Taza', 1, 1, 'S');"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, SINCRONIZADO_ARTALM) VALUES ('CAM', 'A01', 10, 'S');"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, SINCRONIZADO_ARTALM) VALUES ('LIB', 'A01', 10, 'S');"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, SINCRONIZADO_ARTALM) VALUES ('TAZ', 'A01', 10, 'S');";

struct Entorno {
    Entorno() {
        TAnticipoVentaCobro::Instalar();
        t.Exec(kDatos);
    }
    ~Entorno() { TAnticipoVenta::InstalarFabrica(nullptr); }
    ventasprueba::ContextoVentas contexto;
    TestDatabase t;
};

// Fills a document as the shop imports do.
void Rellenar(TSalidaAlmacen& d, int numero = 0) {
    d.GetSerie().SetCodigo(1);
    d.SetNumero(numero);
    d.GetCliente().SetCodigo(6001);
    d.GetCliente().SetNombre("Ana Pérez");
    d.GetAlmacen().SetCodigo("A01");
    d.GetFormaPago().SetCodigo(3);
}

TLineaAlmacen& Linea(TSalidaAlmacen& d, const std::string& articulo, double cantidad, double precio) {
    TLineaAlmacen& l = d.AgregarLinea(std::make_unique<TLineaAlmacen>());
    l.GetArticulo().SetCodigo(articulo);
    l.GetArticulo().SetNombre(articulo);
    l.GetArticulo().Iva->SetCodigo(1);
    l.GetArticulo().Iva->SetIva(21);
    l.SetIva(21);
    l.SetCantidad(cantidad);
    l.SetPrecio(precio);
    l.SetConcepto(articulo);
    return l;
}

// A document of two lines (2 shirts, 1 book) with its totals.
void DosLineas(TAlbaranVenta& d) {
    Rellenar(d);
    Linea(d, "CAM", 2, 10);
    Linea(d, "LIB", 1, 5.5);
    d.CalcularTotales();
}

// An advance equal to the document's total, as the import attaches it.
void Anticipo(TSalidaAlmacen& d) {
    auto a = std::make_unique<TAnticipoVentaCobro>();
    a->Vencimiento().SetFecha(rtl::Now());
    a->Vencimiento().SetImporte(d.GetTotal());
    a->Vencimiento().GetCliente().SetCodigo(6001);
    a->SetDocumento(&d);
    d.AgregarAnticipo(std::move(a));
    d.SetAnticipo(d.GetTotal());
    d.SetAnticipoTotal(d.GetTotal());
}

// Stores a one-line document and commits it.
void Guardar(TAlbaranVenta& d, TestDatabase& t, db::Statement& s, double precio) {
    Rellenar(d);
    Linea(d, "CAM", 1, precio);
    d.CalcularTotales();
    d.Insertar(s);
    t.Tr().Commit();
}

// The rebate also counts point-of-sale sales and invoices; the tests have
// none. The tables the fixtures do not hold get the columns the rebate reads.
void TablasDeVentas(TestDatabase& t) {
    auto crear = [&](const std::string& tabla, const std::string& columnas) {
        if (t.Scalar("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + tabla + "'") == "0")
            t.Exec("CREATE TABLE " + tabla + " (" + columnas + ");");
    };
    crear("TICKET", "TICKET_ INTEGER, SERIE_ INTEGER, CAJA_ INTEGER, FECHA_APERTURA TIMESTAMP, CLIENTE_ INTEGER");
    crear("FACTURA", "FACTURA_ INTEGER, SERIE_ INTEGER, FECHA_APERTURA TIMESTAMP, CLIENTE_ INTEGER");
    const std::string lineas = ", SERIE_ INTEGER, ARTICULO_ VARCHAR(14), FAMILIA_ VARCHAR(3), SUBFAMILIA_ VARCHAR(4), "
                               "CANTIDAD DOUBLE PRECISION, BASE DOUBLE PRECISION, CUANTIAIVA DOUBLE PRECISION";
    crear("LINEAVENTA", "TICKET_ INTEGER, CAJA_ INTEGER" + lineas);
    crear("LINEAFACTURA", "FACTURA_ INTEGER" + lineas);
}

// Today's note of two shirts and a book, stored with its stock taken: the
// rebate is generated line by line.
void CamisasYLibroDeHoy(TAlbaranVenta& a, db::Statement& s) {
    Rellenar(a);
    a.SetFecha(rtl::Now());
    Linea(a, "CAM", 2, 10);
    Linea(a, "LIB", 1, 5);
    a.CalcularTotales();
    a.Insertar(s);
    a.AplicarStock(s);
}

using ventasprueba::Fallo;

// The refusal of a copy read before another save changed its document.
std::string Cambiado(const std::string& documento) {
    return "No se puede guardar " + documento +
           ": otro usuario o programa lo ha cambiado desde que se abrió. Vuelva a abrirlo.";
}

// A save refused as stale writes nothing, in any table, before the caller
// rolls back.
void Rechazada(TestDatabase& t, const std::function<void()>& guardar, const std::string& documento) {
    const std::string antes = testsupport::TodasLasFilas(t);
    EXPECT_EQ(Fallo(guardar), Cambiado(documento));
    EXPECT_EQ(testsupport::TodasLasFilas(t), antes);
    t.Tr().Rollback();
}

double Stock(TestDatabase& t, const std::string& articulo) {
    return std::stod(t.Scalar("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_='" + articulo + "' AND ALMACEN_='A01'"));
}

}  // namespace

TEST(AlbaranVentaBD, TakesTheFirstFreeNumberStoresItsAdvanceAndLoadsBack) {
    Entorno e;
    e.t.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_) VALUES (10, 1, 5, 6001);"
             "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_) VALUES (10, 1, 6, 6001);"
             "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_) VALUES (10, 1, 8, 6001);");
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    TAlbaranVenta a;
    Rellenar(a);
    Linea(a, "CAM", 2, 10);
    Linea(a, "LIB", 1, 5.5);
    a.SetPorRetencion(15);
    a.SetCCartAnticipo("4380001");
    a.CalcularTotales();
    Anticipo(a);
    EXPECT_EQ(a.Insertar(*s), 1);
    EXPECT_EQ(a.GetNumero(), 7);
    EXPECT_EQ(e.t.Scalar("SELECT SIGALBARANVENTA FROM SERIE WHERE SERIE_=1"), "8");
    EXPECT_EQ(e.t.Scalar("SELECT COBRADO || PORRETENCION || CCARTANTICIPO FROM SALIDAALMACEN WHERE TIPO_=10 AND "
                         "NUMEROSALIDA_=7"),
              "S15.000000000000004380001");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_=10 AND NUMERO_=7"), "2");
    EXPECT_EQ(e.t.Scalar("SELECT V.CONCEPTO FROM VENCIMIENTO V JOIN VTOANTICOBRO C ON C.VENCIMIENTO_=V.VENCIMIENTO_ "
                         "WHERE C.TIPO_=10 AND C.NUMEROSALIDA_=7"),
              "Anticipo Albarán 0001/0000007");

    TAlbaranVenta b;
    b.GetSerie().SetCodigo(1);
    b.SetNumero(7);
    EXPECT_EQ(b.Cargar(*q), 1);
    EXPECT_FALSE(b.GetNuevo());
    EXPECT_EQ(b.GetCliente().GetCodigo(), 6001);
    ASSERT_EQ(b.GetNumLineas(), 2);
    EXPECT_EQ(b.GetLinea(1).GetArticulo().GetCodigo(), "LIB");
    EXPECT_DOUBLE_EQ(b.GetLinea(0).GetCantidad(), 2);
    EXPECT_NEAR(b.GetTotal(), a.GetTotal(), 1e-9);
    EXPECT_NEAR(b.GetPorRetencion(), 15, 1e-9);
    EXPECT_EQ(b.GetCCartAnticipo(), "4380001");
    EXPECT_TRUE(b.GetCobrado());
    ASSERT_EQ(b.GetNumAnticipos(), 1);
    EXPECT_NEAR(b.GetAnticipo(0).GetImporte(), a.GetTotal(), 1e-9);
}

// A header's remarks and a line's comment, empty or not, through the insert
// and then the update: an empty text is stored as an empty text, never as
// NULL, and a text as it is, accents and all.
TEST(AlbaranVentaBD, RemarksAndCommentsAreStoredAsTheyAreEmptyOrNot) {
    struct Caso {
        std::string antes, despues;
    };
    const Caso casos[] = {{"", "Entregar por la tarde, 2º piso"}, {"Frágil: cristal", ""}, {"", ""}};
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    auto guardado = [&](const std::string& consulta) { return e.t.Scalar(consulta); };
    for (const Caso& c : casos) {
        SCOPED_TRACE("'" + c.antes + "' -> '" + c.despues + "'");
        TAlbaranVenta a;
        Rellenar(a);
        Linea(a, "CAM", 1, 10);
        a.SetObservaciones(c.antes);
        a.GetLinea(0).SetComentario(c.antes);
        a.CalcularTotales();
        ASSERT_EQ(a.Insertar(*s), 1);
        const std::string clave = " WHERE TIPO_=10 AND SERIE_=1 AND ";
        const std::string cabecera = "SELECT IIF(OBSERVACIONES IS NULL, '~', '[' || OBSERVACIONES || ']') FROM "
                                     "SALIDAALMACEN" + clave + "NUMEROSALIDA_=" + std::to_string(a.GetNumero());
        const std::string linea = "SELECT IIF(COMENTARIO IS NULL, '~', '[' || COMENTARIO || ']') FROM LINEASALIDA" +
                                  clave + "NUMERO_=" + std::to_string(a.GetNumero());
        EXPECT_EQ(guardado(cabecera), "[" + c.antes + "]");
        EXPECT_EQ(guardado(linea), "[" + c.antes + "]");

        a.SetObservaciones(c.despues);
        a.GetLinea(0).SetComentario(c.despues);
        ASSERT_EQ(a.Actualizar(*s), 1);
        EXPECT_EQ(guardado(cabecera), "[" + c.despues + "]");
        EXPECT_EQ(guardado(linea), "[" + c.despues + "]");

        TAlbaranVenta b;
        b.GetSerie().SetCodigo(1);
        b.SetNumero(a.GetNumero());
        ASSERT_EQ(b.Cargar(*q), 1);
        EXPECT_EQ(b.GetObservaciones(), c.despues);
        ASSERT_EQ(b.GetNumLineas(), 1);
        EXPECT_EQ(b.GetLinea(0).GetComentario(), c.despues);
    }
}

TEST(AlbaranVentaBD, ChecksWriteNothing) {
    Entorno e;
    struct Caso {
        std::function<void(TAlbaranVenta&)> estropear;
        const char* mensaje;
    } casos[] = {
        {[](TAlbaranVenta& a) { a.GetSerie().SetCodigo(99); }, "¡La serie indicada no existe!"},
        {[](TAlbaranVenta& a) { a.GetFormaPago().SetCodigo(42); }, "¡La forma de pago indicada no existe!"},
        {[](TAlbaranVenta& a) { a.GetCliente().SetCodigo(7); }, "¡El cliente indicado no existe!"},
        {[](TAlbaranVenta& a) { a.GetAlmacen().SetCodigo("ZZ"); }, "¡El almacén indicado no existe!"},
        {[](TAlbaranVenta& a) { a.SetAnticipoTotal(a.GetTotal() + 0.01); },
         "El anticipo no puede superar el total del documento"},
    };
    for (const Caso& c : casos) {
        auto s = e.t.NewStatement();
        TAlbaranVenta a;
        Rellenar(a);
        Linea(a, "CAM", 1, 10);
        a.CalcularTotales();
        c.estropear(a);
        EXPECT_EQ(Fallo([&] { a.Insertar(*s); }), c.mensaje);
        EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN"), "0") << c.mensaje;
        EXPECT_EQ(e.t.Scalar("SELECT SIGALBARANVENTA FROM SERIE"), "5") << c.mensaje;
    }
}

TEST(AlbaranVentaBD, StockIsTakenOnceAndGivenBack) {
    Entorno e;
    auto s = e.t.NewStatement();
    TAlbaranVenta a;
    Rellenar(a);
    Linea(a, "CAM", 3, 10);
    a.CalcularTotales();
    a.AplicarStock(*s);  // not stored yet: nothing moves
    EXPECT_DOUBLE_EQ(Stock(e.t, "CAM"), 10);
    a.Insertar(*s);
    a.AplicarStock(*s);
    a.AplicarStock(*s);
    EXPECT_DOUBLE_EQ(Stock(e.t, "CAM"), 7);
    EXPECT_EQ(e.t.Scalar("SELECT SINCRONIZADO_ARTALM FROM ARTALMACEN WHERE ARTICULO_='CAM'"), "N");
    EXPECT_EQ(e.t.Scalar("SELECT STOCK || SINCRONIZADO FROM SALIDAALMACEN"), "SN");
    a.RevertirStock(*s);
    a.RevertirStock(*s);
    EXPECT_DOUBLE_EQ(Stock(e.t, "CAM"), 10);
    EXPECT_EQ(e.t.Scalar("SELECT STOCK FROM SALIDAALMACEN"), "N");
}

TEST(PedidoClienteBD, ShopOrderIsInsertedReloadedAndServedIntoADeliveryNote) {
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    int32_t numero = 0;
    double total = 0;
    {
        TPedidoCliente p;
        Rellenar(p);
        Linea(p, "CAM", 2, 10);
        Linea(p, "LIB", 1, 5.5).GetImagen() = rtl::Picture(2, 3);
        Linea(p, "TAZ", 4, 3);
        p.CalcularTotales();
        Anticipo(p);
        p.Insertar(*s);
        numero = p.GetNumero();
        total = p.GetTotal();
    }
    EXPECT_EQ(numero, 1);
    EXPECT_EQ(e.t.Scalar("SELECT TIPO_ || '/' || SERVIDO FROM SALIDAALMACEN"), "9/0");
    EXPECT_EQ(e.t.Scalar("SELECT V.CONCEPTO FROM VENCIMIENTO V JOIN VTOANTICOBRO C ON C.VENCIMIENTO_=V.VENCIMIENTO_"),
              "Anticipo Pedido 0001/0000001");

    TPedidoCliente p;
    p.GetSerie().SetCodigo(1);
    p.SetNumero(numero);
    ASSERT_EQ(p.Cargar(*q), 1);
    ASSERT_EQ(p.GetNumLineas(), 3);
    ASSERT_EQ(p.GetNumAnticipos(), 1);
    p.GenerarAlbaran(*q, *s);
    EXPECT_FALSE(e.t.Tr().InTransaction());

    EXPECT_EQ(e.t.Scalar("SELECT NUMEROSALIDA_ || ' ' || REFERENCIA || ' ' || COBRADO || STOCK FROM SALIDAALMACEN "
                         "WHERE TIPO_=10"),
              "5 N/Ped: 0001/0000001 SS");
    // the note moves the series' counter past its number, as any note does
    EXPECT_EQ(e.t.Scalar("SELECT SIGALBARANVENTA || '/' || SIGPEDIDOVENTA FROM SERIE"), "6/2");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_=10"), "3");
    // The order line's picture, as its load read it, goes to the note's line;
    // the lines without one stay without.
    EXPECT_EQ(e.t.Scalar("SELECT LIST(TIPO_ || ARTICULO_, ',') FROM (SELECT TIPO_, ARTICULO_ FROM LINEASALIDA WHERE "
                         "LSIMG IS NOT NULL ORDER BY TIPO_)"),
              "9LIB,10LIB");
    const std::string imagenPedido = e.t.Scalar("SELECT LSIMG FROM LINEASALIDA WHERE TIPO_=9 AND ARTICULO_='LIB'");
    EXPECT_FALSE(imagenPedido.empty());
    EXPECT_EQ(e.t.Scalar("SELECT LSIMG FROM LINEASALIDA WHERE TIPO_=10 AND ARTICULO_='LIB'"), imagenPedido);
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM REFERENCIASSALIDA"), "6");
    EXPECT_EQ(e.t.Scalar("SELECT SUM(CANT_SERVIDA) FROM LINEASALIDA WHERE TIPO_=9"), "7");
    EXPECT_EQ(e.t.Scalar("SELECT SERVIDO || ESTADOPEDIDO || IIF(FECHAREALENTREGA IS NULL, 'sin', 'con') FROM "
                         "SALIDAALMACEN WHERE TIPO_=9"),
              "11con");
    EXPECT_DOUBLE_EQ(Stock(e.t, "TAZ"), 6);
    EXPECT_NEAR(std::stod(e.t.Scalar("SELECT IMPORTE_REF FROM REFERENCIASVTO WHERE TIPO_REF=10 AND NUMDOC_REF=5")),
                total, 1e-9);
    EXPECT_NEAR(std::stod(e.t.Scalar("SELECT ANTICIPOTOTAL FROM SALIDAALMACEN WHERE TIPO_=10")), total, 1e-9);

    // Served again: nothing pending, nothing created.
    TPedidoCliente otra;
    otra.GetSerie().SetCodigo(1);
    otra.SetNumero(numero);
    otra.Cargar(*q);
    otra.GenerarAlbaran(*q, *s);
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), "1");
}

// Nothing indexes the link tables by a document's columns: an order
// inserted, its reload right after and a delivery note served from it and
// inserted know the origins of their lines from the links they wrote, and
// read no link row, while the links are stored as before.
TEST(PedidoClienteBD, AnOrderInsertedReloadedAndServedReadsNoLinkRow) {
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    TPedidoCliente p;
    Rellenar(p);
    Linea(p, "CAM", 2, 10);
    Linea(p, "LIB", 1, 5.5);
    Linea(p, "CAM", 2, 10);  // the same article and quantity again
    p.CalcularTotales();
    testsupport::LecturasEnteras lecturas;
    ASSERT_EQ(p.Insertar(*s), 1);
    p.RecienInsertado();
    ASSERT_EQ(p.Cargar(*q), 1);
    TAlbaranVenta nota;
    ASSERT_EQ(nota.ServirPedido(&p, *q, *s), 1);
    nota.CalcularTotales();
    ASSERT_EQ(nota.Insertar(*s), 1);
    EXPECT_EQ(lecturas.De({"REFERENCIASSALIDA", "REFERENCIASENTRADA"}), "");
    e.t.Tr().Commit();
    EXPECT_EQ(e.t.Scalar("SELECT LIST(TIPO_ || '.' || NUM_LIN || '>' || TIPO_REF || '.' || NUM_LIN_REF, ' ') FROM "
                         "(SELECT * FROM REFERENCIASSALIDA ORDER BY TIPO_, NUM_LIN)"),
              "9.0>10.0 9.1>10.1 9.2>10.2 10.0>9.0 10.1>9.1 10.2>9.2");
}

// A link row another program left under the key a new note takes (of a
// note it deleted without its links) is not among the origins the note
// knows of its line: its next save finds the stored rows changed and is
// refused with nothing written; the note read again saves, keeps its line
// in its row and leaves the link row as it was.
TEST(PedidoClienteBD, ALinkRowLeftUnderANewNotesKeyLeavesItsLineInItsRow) {
    Entorno e;
    e.t.Exec("INSERT INTO REFERENCIASSALIDA (TIPO_REF, SERIE_REF, NUMERO_REF, NUM_LIN_REF, TIPO_, SERIE_, NUMERO_, "
             "NUM_LIN, ES, ES_REF) VALUES (9, 1, 99, 0, 10, 1, 5, 0, 'S', 'S');");
    auto s = e.t.NewStatement();
    TAlbaranVenta nota;
    Rellenar(nota);
    Linea(nota, "LIB", 1, 5.5);
    nota.CalcularTotales();
    ASSERT_EQ(nota.Insertar(*s), 1);
    ASSERT_EQ(nota.GetNumero(), 5);
    e.t.Tr().Commit();
    nota.GetLinea(0).SetCantidad(3);
    nota.CalcularTotales();
    // The object that inserted the note did not write that row: its stored
    // rows are not those it knows, and its save is refused.
    Rechazada(e.t, [&] { nota.Actualizar(*s); }, "el albarán 1/5");
    TAlbaranVenta leida;
    leida.GetSerie().SetCodigo(1);
    leida.SetNumero(5);
    ASSERT_EQ(leida.Cargar(*e.t.NewQuery()), 1);
    leida.GetLinea(0).SetCantidad(3);
    leida.CalcularTotales();
    EXPECT_EQ(Fallo([&] { leida.Actualizar(*s); }), "");
    e.t.Tr().Commit();
    EXPECT_EQ(e.t.Scalar("SELECT LIST(NUM_LIN || ':' || TRIM(ARTICULO_) || ':' || CAST(CANTIDAD AS INTEGER), ' ') "
                         "FROM LINEASALIDA WHERE TIPO_=10"),
              "0:LIB:3");
    EXPECT_EQ(e.t.Scalar("SELECT LIST(TIPO_ || '.' || NUMERO_ || '.' || NUM_LIN || '>' || TIPO_REF || '.' || "
                         "NUMERO_REF, ' ') FROM REFERENCIASSALIDA"),
              "10.5.0>9.99");
}

// A line row another program left under the key a new note takes (of a
// note it deleted without its lines) is among the rows the new note knows
// it holds: its next save goes through, and leaves only its own lines.
TEST(PedidoClienteBD, ALineRowLeftUnderANewNotesKeyGoesWithItsNextSave) {
    for (const bool recargada : {false, true}) {
        SCOPED_TRACE(recargada ? "recargada" : "sin recargar");
        Entorno e;
        e.t.Exec("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD) VALUES (10, 1, 5, 7, "
                 "'CAM', 1);");
        auto s = e.t.NewStatement();
        TAlbaranVenta nota;
        Rellenar(nota);
        Linea(nota, "LIB", 1, 5.5);
        nota.CalcularTotales();
        ASSERT_EQ(nota.Insertar(*s), 1);
        ASSERT_EQ(nota.GetNumero(), 5);
        if (recargada) {
            nota.RecienInsertado();
            ASSERT_EQ(nota.Cargar(*e.t.NewQuery()), 1);
            ASSERT_EQ(nota.GetNumLineas(), 2);
            nota.EliminarLinea(1);
        }
        e.t.Tr().Commit();
        nota.GetLinea(0).SetCantidad(3);
        nota.CalcularTotales();
        EXPECT_EQ(Fallo([&] { nota.Actualizar(*s); }), "");
        e.t.Tr().Commit();
        EXPECT_EQ(e.t.Scalar("SELECT LIST(NUM_LIN || ':' || TRIM(ARTICULO_) || ':' || CAST(CANTIDAD AS INTEGER), ' ') "
                             "FROM LINEASALIDA WHERE TIPO_=10"),
                  "0:LIB:3");
    }
}

// A reload keeps the customer object only when told it is the stored
// customer, only for the customer the header names, and for that one load:
// the stored row is changed behind the object to tell the two apart.
// Right after its insert an order is reloaded without reading its texts
// again: the remarks and each line's comment are those the insert wrote;
// a stored line the insert did not write has its own comment read.
TEST(PedidoClienteBD, AReloadRightAfterTheInsertKeepsTheTextsItWroteAndReadsALineItDidNot) {
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    TPedidoCliente p;
    Rellenar(p);
    Linea(p, "CAM", 2, 10).SetComentario("Talla grande, año 2º");
    Linea(p, "LIB", 1, 5.5);
    p.SetObservaciones("Dejar en portería");
    p.CalcularTotales();
    ASSERT_EQ(p.Insertar(*s), 1);
    e.t.Exec("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, COMENTARIO) VALUES (9, 1, " +
             std::to_string(p.GetNumero()) + ", 7, 'CAM', 1, 'Añadida aparte')");

    p.RecienInsertado();
    ASSERT_EQ(p.Cargar(*q), 1);
    EXPECT_EQ(p.GetObservaciones(), "Dejar en portería");
    ASSERT_EQ(p.GetNumLineas(), 3);
    std::vector<std::string> comentarios;
    for (int i = 0; i < p.GetNumLineas(); ++i)
        comentarios.push_back(std::to_string(p.GetLinea(i).GetNumLin()) + ":" + p.GetLinea(i).GetComentario());
    EXPECT_EQ(comentarios, (std::vector<std::string>{"0:Talla grande, año 2º", "1:", "7:Añadida aparte"}));
    // The customer comes as its record, which the order and its note take;
    // such an object never writes its (unread) lists back.
    EXPECT_TRUE(p.GetCliente().GetCargado());
    EXPECT_EQ(p.GetCliente().GetCodigo(), 6001);
    EXPECT_EQ(p.GetCliente().GetNombre(), e.t.Scalar("SELECT NOMBRE FROM CLIENTE WHERE CLIENTE_ = 6001"));
    EXPECT_THROW(p.GetCliente().Actualizar(*s), rtl::Exception);

    // Loaded the usual way, the same texts.
    TPedidoCliente otra;
    otra.GetSerie().SetCodigo(1);
    otra.SetNumero(p.GetNumero());
    ASSERT_EQ(otra.Cargar(*q), 1);
    EXPECT_EQ(otra.GetObservaciones(), p.GetObservaciones());
    ASSERT_EQ(otra.GetNumLineas(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(otra.GetLinea(i).GetComentario(), p.GetLinea(i).GetComentario());
}

TEST(PedidoClienteBD, AReloadKeepsTheCustomerOnlyWhenToldForThatCustomerAndLoad) {
    struct Caso {
        const char* nombre;
        bool avisar;        // ClienteYaCargado before the reload
        int32_t enMemoria;  // the customer loaded into the object (0: none loaded)
        const char* email;  // what the reload leaves in the object
    };
    const Caso casos[] = {
        {"told, the header's customer as loaded", true, 6001, "antes@x.es"},
        {"not told", false, 6001, "despues@x.es"},
        {"told, another customer in the object", true, 6002, "despues@x.es"},
        {"told, the customer never loaded", true, 0, "despues@x.es"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Entorno e;
        e.t.Exec("UPDATE CLIENTE SET EMAIL='antes@x.es' WHERE CLIENTE_=6001;"
                 "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, EMAIL) VALUES (6002, 'Otro', 'otro@x.es');");
        auto s = e.t.NewStatement();
        auto q = e.t.NewQuery();
        TPedidoCliente p;
        DosLineas(p);
        ASSERT_EQ(p.Insertar(*s), 1);
        if (c.enMemoria != 0) {
            p.GetCliente().SetCodigo(c.enMemoria);
            ASSERT_EQ(p.GetCliente().Cargar(*q), 1);
        }
        s->SQL().Clear();
        s->SQL().Add("UPDATE CLIENTE SET EMAIL='despues@x.es' WHERE CLIENTE_=6001");
        s->ExecQuery();
        s->Close();

        if (c.avisar) p.ClienteYaCargado();
        ASSERT_EQ(p.Cargar(*q), 1);
        EXPECT_EQ(p.GetCliente().GetCodigo(), 6001);
        EXPECT_EQ(p.GetCliente().GetEmail(), c.email);
        EXPECT_EQ(p.GetCliente().GetNombre(), "Ana Pérez");  // the header's copy, as always
        // Good for one load: the next one reads the customer again.
        ASSERT_EQ(p.Cargar(*q), 1);
        EXPECT_EQ(p.GetCliente().GetEmail(), "despues@x.es");
    }
}

// Deleting an order deletes its own advance's due date: another order's
// advance is left alone.
TEST(PedidoClienteBD, AnOrdersAdvanceDueDateGoesWithItAndNoOtherOne) {
    Entorno e;
    auto s = e.t.NewStatement();
    TPedidoCliente uno, dos;
    for (TPedidoCliente* p : {&uno, &dos}) {
        DosLineas(*p);
        Anticipo(*p);
        ASSERT_EQ(p->Insertar(*s), 1);
    }
    const std::string vencimientos =
        "SELECT LIST(C.NUMEROSALIDA_, ',') FROM (SELECT C.NUMEROSALIDA_ FROM VENCIMIENTO V JOIN VTOANTICOBRO C ON "
        "C.VENCIMIENTO_=V.VENCIMIENTO_ ORDER BY C.NUMEROSALIDA_) C";
    EXPECT_EQ(e.t.Scalar(vencimientos), "1,2");
    uno.Eliminar(*s);
    EXPECT_EQ(e.t.Scalar(vencimientos), "2");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM VENCIMIENTO"), "1");
}

// A stored document with an advance of its own saves again, alone in its
// transaction: a paid order as imported (as it is, changed, served first)
// and a note with its own advance. The advance's due date, its movements,
// its owner row and the uses others made of it are stored once, as before.
TEST(PedidoClienteBD, AStoredDocumentWithItsOwnAdvanceSavesAgain) {
    struct Caso {
        const char* que;
        int32_t tipo;
        bool servir;
        bool cambiar;
    } casos[] = {{"pedido tal cual", 9, false, false},
                 {"pedido cambiado", 9, false, true},
                 {"pedido servido", 9, true, false},
                 {"pedido servido y cambiado", 9, true, true},
                 {"albarán con su anticipo", 10, false, false},
                 {"albarán con su anticipo, cambiado", 10, false, true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Entorno e;
        auto s = e.t.NewStatement();
        auto q = e.t.NewQuery();
        auto nuevo = [&]() -> std::unique_ptr<TAlbaranVenta> {
            if (c.tipo == 9) return std::make_unique<TPedidoCliente>();
            return std::make_unique<TAlbaranVenta>();
        };
        int32_t numero = 0;
        {
            auto d = nuevo();
            DosLineas(*d);
            Anticipo(*d);
            ASSERT_EQ(d->Insertar(*s), 1);
            numero = d->GetNumero();
            e.t.Tr().Commit();
        }
        auto leido = [&] {
            auto d = nuevo();
            d->GetSerie().SetCodigo(1);
            d->SetNumero(numero);
            EXPECT_EQ(d->Cargar(*q), 1);
            return d;
        };
        if (c.servir) {
            leido()->GenerarAlbaran(*q, *s);
            ASSERT_FALSE(e.t.Tr().InTransaction());
        }
        const std::string anticipo =
            "SELECT V.VENCIMIENTO_ || ' ' || V.IMPORTE || ' ' || V.CONCEPTO || ' ' || C.TIPO_ || '/' || "
            "C.NUMEROSALIDA_ || ' ' || (SELECT LIST(M.NUMERO || ':' || M.IMPORTE, ',') FROM (SELECT NUMERO, IMPORTE "
            "FROM MOVIMIENTOCARTERA M WHERE M.VENCIMIENTO_=V.VENCIMIENTO_ ORDER BY NUMERO) M) || ' ' || "
            "(SELECT COUNT(*) FROM REFERENCIASVTO R WHERE R.VENCIMIENTO_=V.VENCIMIENTO_) FROM VENCIMIENTO V JOIN "
            "VTOANTICOBRO C ON C.VENCIMIENTO_=V.VENCIMIENTO_";
        const std::string antes = e.t.Scalar(anticipo);
        ASSERT_EQ(e.t.Count("VENCIMIENTO"), 1);
        // Saved twice, each save alone in its transaction.
        for (int vez = 0; vez < 2; ++vez) {
            SCOPED_TRACE(vez);
            auto d = leido();
            ASSERT_EQ(d->GetNumAnticipos(), 1);
            if (c.cambiar) {
                d->SetObservaciones("cambiado " + std::to_string(vez));
                d->GetLinea(1).SetPrecio(d->GetLinea(1).GetPrecio() + 1);
                d->CalcularTotales();
            }
            EXPECT_EQ(Fallo([&] { d->Actualizar(*s); }), "");
            if (e.t.Tr().InTransaction()) e.t.Tr().Commit();
            EXPECT_EQ(e.t.Count("VENCIMIENTO"), 1);
            EXPECT_EQ(e.t.Count("VTOANTICOBRO"), 1);
            EXPECT_EQ(e.t.Scalar(anticipo), antes);
        }
        EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), c.tipo == 10 || c.servir ? "1" : "0");
    }
}

TEST(PedidoClienteBD, AFailureWhileServingLeavesNothingHalfWritten) {
    Entorno e;
    {
        auto s = e.t.NewStatement();
        TPedidoCliente p;
        DosLineas(p);
        p.Insertar(*s);
        e.t.Tr().Commit();
    }
    // The database refuses the second line of every delivery note.
    e.t.Exec("CREATE EXCEPTION E_FALLO 'fallo de prueba';");
    e.t.Exec("SET TERM ^ ;CREATE TRIGGER T_FALLO FOR LINEASALIDA BEFORE INSERT AS BEGIN IF (NEW.TIPO_=10 AND "
             "NEW.NUM_LIN=1) THEN EXCEPTION E_FALLO; END^SET TERM ; ^");
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    TPedidoCliente p;
    p.GetSerie().SetCodigo(1);
    p.SetNumero(1);
    p.Cargar(*q);
    EXPECT_THROW(p.GenerarAlbaran(*q, *s), std::exception);
    e.t.Tr().Rollback();
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_=10"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM REFERENCIASSALIDA"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT SUM(CANT_SERVIDA) FROM LINEASALIDA WHERE TIPO_=9"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT SERVIDO || SIGALBARANVENTA FROM SALIDAALMACEN, SERIE WHERE TIPO_=9"), "05");
    EXPECT_DOUBLE_EQ(Stock(e.t, "CAM"), 10);
}

TEST(PedidoClienteBD, PendingAmountOfAPartlyServedOrder) {
    Entorno e;
    e.t.Exec("INSERT INTO LINEASALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, ARTICULO_, CANTIDAD, CANT_SERVIDA, "
             "IMPORTETOTAL, IMPORTEIVA, IMPORTERECARGO) VALUES (9, 1, 3, 0, 'CAM', 4, 1, 100, 21, 0);");
    auto q = e.t.NewQuery();
    TPedidoCliente p;
    p.GetSerie().SetCodigo(1);
    p.SetNumero(3);
    p.SetTotal(121);
    p.SetServido(2);
    EXPECT_NEAR(p.ImportePendiente(*q), 90.75, 1e-9);
    p.SetServido(0);
    EXPECT_NEAR(p.ImportePendiente(*q), 121, 1e-9);
    p.SetServido(1);
    EXPECT_EQ(p.ImportePendiente(*q), 0);
}

TEST(AlbaranVentaBD, DeletingANoteGivesBackItsStockAndReopensTheOrder) {
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    {
        TPedidoCliente p;
        DosLineas(p);
        p.Insertar(*s);
        p.Cargar(*q);
        p.GenerarAlbaran(*q, *s);
    }
    e.t.Exec("INSERT INTO ORDEN_REPARACION (ORDEN_REPARACION_, FINALIZADA, FACTURADA, TIPO_ALB_, SERIE_ALB_, "
             "NUMERO_ALB_) VALUES (1, 'S', 'S', 10, 1, 5);");
    EXPECT_DOUBLE_EQ(Stock(e.t, "CAM"), 8);
    TAlbaranVenta a;
    a.GetSerie().SetCodigo(1);
    a.SetNumero(5);
    ASSERT_EQ(a.Cargar(*q), 1);
    EXPECT_EQ(a.Eliminar(*s), 1);
    EXPECT_DOUBLE_EQ(Stock(e.t, "CAM"), 10);
    EXPECT_DOUBLE_EQ(Stock(e.t, "LIB"), 10);
    EXPECT_EQ(e.t.Scalar("SELECT CAST(SUM(CANT_SERVIDA) AS INTEGER) || '/' || MAX(SERVIDO) FROM LINEASALIDA WHERE TIPO_=9"), "0/0");
    EXPECT_EQ(e.t.Scalar("SELECT SERVIDO FROM SALIDAALMACEN WHERE TIPO_=9"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_=10"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM REFERENCIASSALIDA"), "0");
    EXPECT_EQ(e.t.Scalar("SELECT FINALIZADA || FACTURADA FROM ORDEN_REPARACION"), "NN");

    // With loyalty points moved nothing is deleted.
    TAlbaranVenta b;
    Rellenar(b);
    Linea(b, "CAM", 1, 10);
    b.CalcularTotales();
    b.Insertar(*s);
    b.SetMovPuntosFidelizacion(5);
    EXPECT_THROW(b.Eliminar(*s), rtl::Exception);
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), "1");
}

TEST(AlbaranVentaBD, AHeaderThatCannotBeReadIsReportedAndRaised) {
    Entorno e;
    e.t.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_) VALUES (9, 1, 3, 6001);");
    auto q = e.t.NewQuery();
    q->SQL().Add("SELECT TIPO_, NUMEROSALIDA_ FROM SALIDAALMACEN");
    q->Open();
    TPedidoCliente p;
    EXPECT_THROW(p.LeerDeDataSet(*q), std::exception);
}

TEST(AlbaranVentaBD, ANumberTakenMeanwhileIsReplacedByTheNextOne) {
    Entorno e;
    // This writer's snapshot cannot see the note another writer commits
    // after it started.
    db::Transaction instantanea(e.t.Db(), std::vector<std::string>{"concurrency", "nowait"});
    db::Query q(e.t.Db(), instantanea);
    q.SQL().Add("SELECT COUNT(*) FROM SALIDAALMACEN");
    q.Open();
    q.Close();
    e.t.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_) VALUES (10, 1, 5, 6001);");
    db::Statement s(e.t.Db(), instantanea);
    TAlbaranVenta a;
    Rellenar(a);
    Linea(a, "CAM", 1, 10);
    a.CalcularTotales();
    EXPECT_EQ(a.Insertar(s), 1);
    EXPECT_EQ(a.GetNumero(), 6);
    instantanea.Commit();
    EXPECT_EQ(e.t.Scalar("SELECT LIST(NUMEROSALIDA_) FROM SALIDAALMACEN"), "5,6");
    EXPECT_EQ(e.t.Scalar("SELECT SIGALBARANVENTA FROM SERIE"), "7");
}

// A note takes its number from the counter when it is served and moves the
// counter when it is stored; another writer moving the counter further in
// between is not set back.
TEST(AlbaranVentaBD, AServedNoteNeverSetsBackACounterAnotherWriterMovedMeanwhile) {
    Entorno e;
    {
        auto s = e.t.NewStatement();
        TPedidoCliente p;
        Rellenar(p);
        Linea(p, "CAM", 2, 10);
        p.CalcularTotales();
        p.Insertar(*s);
        e.t.Tr().Commit();
    }
    db::Transaction tr(e.t.Db(), std::vector<std::string>{"read_committed", "rec_version", "nowait"});
    db::Query q(e.t.Db(), tr);
    db::Statement s(e.t.Db(), tr);
    TPedidoCliente p;
    p.GetSerie().SetCodigo(1);
    p.SetNumero(1);
    ASSERT_EQ(p.Cargar(q), 1);
    TAlbaranVenta a;
    ASSERT_EQ(a.ServirPedido(&p, q, s), 1);
    EXPECT_EQ(a.GetNumero(), 5);
    e.t.Exec("UPDATE SERIE SET SIGALBARANVENTA = 100 WHERE SERIE_ = 1;");
    a.CalcularTotales();
    EXPECT_EQ(a.Insertar(s), 1);
    tr.Commit();
    EXPECT_EQ(e.t.Scalar("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_ = 10"), "5");
    EXPECT_EQ(e.t.Scalar("SELECT SIGALBARANVENTA FROM SERIE"), "100");
}

TEST(PedidoClienteBD, AProspectBecomesACustomerWhenServed) {
    Entorno e;
    e.t.Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE) VALUES (40, 'Luis Gil');"
             "INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (1, 'Primero');");
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    TPedidoCliente p;
    Rellenar(p);
    p.GetCliente().SetCodigo(0);
    p.PosibleCliente()->SetCodigo(40);
    Linea(p, "CAM", 1, 10);
    p.CalcularTotales();
    p.Insertar(*s);
    EXPECT_EQ(e.t.Scalar("SELECT CLIENTE_ || '/' || POSIBLECLIENTE_ FROM SALIDAALMACEN"), "0/40");
    TPedidoCliente cargado;
    cargado.GetSerie().SetCodigo(1);
    cargado.SetNumero(p.GetNumero());
    cargado.Cargar(*q);
    cargado.GenerarAlbaran(*q, *s);
    EXPECT_EQ(e.t.Scalar("SELECT NOMBRE FROM CLIENTE WHERE CLIENTE_=2"), "Luis Gil");
    EXPECT_EQ(e.t.Scalar("SELECT CLIENTE_ FROM POSIBLECLIENTE"), "2");
    EXPECT_EQ(e.t.Scalar("SELECT CLIENTE_ FROM SALIDAALMACEN WHERE TIPO_=10"), "2");

    // An order without lines creates and commits nothing.
    TPedidoCliente vacio;
    Rellenar(vacio, 50);
    e.t.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_) VALUES (9, 1, 50, 6001);");
    auto q2 = e.t.NewQuery();
    q2->SQL().Add("SELECT COUNT(*) FROM SALIDAALMACEN");
    q2->Open();
    q2->Close();
    vacio.GenerarAlbaran(*q2, *s);
    EXPECT_TRUE(e.t.Tr().InTransaction());
}

TEST(AlbaranVentaBD, UpdateRewritesTheHeaderOrRefusesWithNothingWritten) {
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    TAlbaranVenta a;
    Guardar(a, e.t, *s, 100);

    a.SetReferencia("pedido web 77");
    a.SetPorRetencion(7);
    Linea(a, "LIB", 2, 1);
    a.CalcularTotales();
    EXPECT_EQ(a.Actualizar(*s), 1);
    EXPECT_EQ(e.t.Scalar("SELECT REFERENCIA || '/' || CAST(PORRETENCION AS INTEGER) || '/' || NUMLINEAS || '/' || "
                         "SINCRONIZADO FROM SALIDAALMACEN"),
              "pedido web 77/7/2/N");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM LINEASALIDA"), "2");
    e.t.Tr().Commit();

    struct Caso {
        std::function<void(TAlbaranVenta&)> cambiar;
        const char* mensaje;
    } casos[] = {
        {[](TAlbaranVenta& d) { d.SetAnticipoTotal(d.GetTotal() + 20); },
         "El anticipo no puede superar el total del documento"},
        {[](TAlbaranVenta& d) { d.GetAlmacen().SetCodigo("ZZ"); }, "¡El almacén indicado no existe!"},
        {[](TAlbaranVenta& d) { d.GetCliente().GetTarjeta().SetSaldo(-5); }, "Edición cancelada"},
    };
    for (const Caso& c : casos) {
        TAlbaranVenta b;
        b.GetSerie().SetCodigo(1);
        b.SetNumero(a.GetNumero());
        b.Cargar(*q);
        b.SetReferencia("cambiada");
        c.cambiar(b);
        EXPECT_EQ(Fallo([&] { b.Actualizar(*s); }), c.mensaje);
        e.t.Tr().Rollback();
        EXPECT_EQ(e.t.Scalar("SELECT REFERENCIA FROM SALIDAALMACEN"), "pedido web 77") << c.mensaje;
    }
}

TEST(PedidoClienteBD, OrderUpdateChecksItsCustomerAndRenumberingKeepsItsKind) {
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    TPedidoCliente p;
    Guardar(p, e.t, *s, 10);
    p.GetCliente().SetCodigo(0);
    EXPECT_EQ(Fallo([&] { p.Actualizar(*s); }), "¡Indique un cliente/posible cliente!");
    e.t.Tr().Rollback();
    EXPECT_EQ(e.t.Scalar("SELECT CLIENTE_ FROM SALIDAALMACEN"), "6001");

    p.GetCliente().SetCodigo(6001);
    p.SetNumero(30);
    EXPECT_EQ(p.ActualizarNumeracion(*s, 1, 1), 1);
    EXPECT_EQ(e.t.Scalar("SELECT TIPO_ || '/' || NUMEROSALIDA_ FROM SALIDAALMACEN"), "9/30");
    EXPECT_EQ(e.t.Scalar("SELECT NUMERO_ FROM LINEASALIDA"), "30");
    TPedidoCliente r;
    r.GetSerie().SetCodigo(1);
    r.SetNumero(30);
    EXPECT_EQ(r.RecargarCabeceraFilas(*q), 1);
    EXPECT_EQ(r.GetCliente().GetCodigo(), 6001);
    EXPECT_EQ(r.GetNumLineas(), 0);
}

TEST(PedidoClienteBD, AnOrderWhoseAdvanceCannotBeStoredLeavesNothingBehind) {
    Entorno e;
    e.t.Exec("CREATE EXCEPTION E_ANTICIPO 'fallo de prueba';");
    e.t.Exec("SET TERM ^ ;CREATE TRIGGER T_ANTICIPO FOR VTOANTICOBRO BEFORE INSERT AS BEGIN EXCEPTION E_ANTICIPO; "
             "END^SET TERM ; ^");
    auto s = e.t.NewStatement();
    TPedidoCliente p;
    DosLineas(p);
    Anticipo(p);
    EXPECT_THROW(p.Insertar(*s), std::exception);
    e.t.Tr().Rollback();
    for (const char* tabla : {"SALIDAALMACEN", "LINEASALIDA", "VENCIMIENTO", "MOVIMIENTOCARTERA"})
        EXPECT_EQ(e.t.Count(tabla), 0) << tabla;
    EXPECT_EQ(e.t.Scalar("SELECT SIGPEDIDOVENTA FROM SERIE"), "1");
}

namespace {

// A rebate of code 3 worth a tenth of each line's amount.
class TRapelPrueba : public TConsultaRapel {
public:
    int32_t Buscar(db::Query&, const TSalidaAlmacen&, const TLineaAlmacen& linea, double& importe) override {
        importe = linea.GetImporteTotal() / 10;
        return 3;
    }
};

}  // namespace

TEST(AlbaranVentaBD, StockMovesRefreshTheLinesRebates) {
    Entorno e;
    auto s = e.t.NewStatement();
    TRapelPrueba rapel;
    TConsultaRapel::Instalar(&rapel);
    TAlbaranVenta a;
    Rellenar(a);
    Linea(a, "CAM", 2, 10);
    a.CalcularTotales();
    a.Insertar(*s);
    a.AplicarStock(*s);
    EXPECT_EQ(e.t.Scalar("SELECT CAST(RAPEL_GENERADO AS INTEGER) || '/' || RAPEL_CODIGO FROM LINEASALIDA"), "2/3");
    a.RevertirStock(*s);
    TConsultaRapel::Instalar(nullptr);
    EXPECT_EQ(e.t.Scalar("SELECT CAST(RAPEL_GENERADO AS INTEGER) || '/' || COALESCE(RAPEL_CODIGO, 'nulo') FROM "
                         "LINEASALIDA"),
              "0/nulo");
}

TEST(AlbaranVentaBD, TheCustomersRebateIsGeneratedWhenStockIsTaken) {
    Entorno e;
    e.t.Exec("INSERT INTO RAPEL (RAPEL_, NOMBRE, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) "
             "VALUES (4, 'Camisas', 6001, DATEADD(-1 DAY TO CURRENT_DATE), DATEADD(1 DAY TO CURRENT_DATE), 'CAM', 1, "
             "'N');"
             "INSERT INTO RAPEL_TRAMO VALUES (4, 1, 0, 1000, 0.5);");
    TablasDeVentas(e.t);
    auto s = e.t.NewStatement();
    TAlbaranVenta a;
    CamisasYLibroDeHoy(a, *s);
    EXPECT_EQ(e.t.Scalar("SELECT LIST(COALESCE(RAPEL_CODIGO, 0) || ':' || COALESCE(RAPEL_GENERADO, 0)) FROM "
                         "(SELECT * FROM LINEASALIDA ORDER BY NUM_LIN)"),
              "4:1.000000000000000,0:0.000000000000000");
    a.RevertirStock(*s);
    EXPECT_EQ(e.t.Scalar("SELECT COALESCE(RAPEL_CODIGO, 0) || ':' || RAPEL_GENERADO FROM LINEASALIDA WHERE NUM_LIN=0"),
              "0:0.000000000000000");
}

TEST(AlbaranVentaBD, EachLineTakesTheFirstRebateOfItsArticleAsTheServerComparesIt) {
    Entorno e;
    // By code: one with no article, family nor subfamily (matches no line),
    // another customer's, one for another article, one stored with a
    // trailing blank, one outside its period, then the line's own.
    e.t.Exec("INSERT INTO RAPEL (RAPEL_, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) VALUES "
             "(1, 6001, DATEADD(-1 DAY TO CURRENT_DATE), DATEADD(1 DAY TO CURRENT_DATE), NULL, 1, 'N');"
             "INSERT INTO RAPEL (RAPEL_, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) VALUES "
             "(2, 6002, DATEADD(-1 DAY TO CURRENT_DATE), DATEADD(1 DAY TO CURRENT_DATE), 'CAM', 1, 'N');"
             "INSERT INTO RAPEL (RAPEL_, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) VALUES "
             "(3, 6001, DATEADD(-1 DAY TO CURRENT_DATE), DATEADD(1 DAY TO CURRENT_DATE), 'XYZ', 1, 'N');"
             "INSERT INTO RAPEL (RAPEL_, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) VALUES "
             "(4, 6001, DATEADD(-1 DAY TO CURRENT_DATE), DATEADD(1 DAY TO CURRENT_DATE), 'LIB ', 1, 'N');"
             "INSERT INTO RAPEL (RAPEL_, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) VALUES "
             "(5, 6001, DATEADD(-9 DAY TO CURRENT_DATE), DATEADD(-2 DAY TO CURRENT_DATE), 'CAM', 1, 'N');"
             "INSERT INTO RAPEL (RAPEL_, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) VALUES "
             "(6, 6001, DATEADD(-1 DAY TO CURRENT_DATE), DATEADD(1 DAY TO CURRENT_DATE), 'CAM', 1, 'N');"
             "INSERT INTO RAPEL (RAPEL_, CLIENTE_, FECHAINI, FECHAFIN, ARTICULO_, TIPO_RAPEL, CERRADO) VALUES "
             "(7, 6001, DATEADD(-1 DAY TO CURRENT_DATE), DATEADD(1 DAY TO CURRENT_DATE), 'CAM', 1, 'N');");
    TablasDeVentas(e.t);
    const std::string expected = [&] {
        // What the server's own comparison picks for each article.
        auto primero = [&](const std::string& articulo) {
            return e.t.Scalar("SELECT COALESCE(MIN(RAPEL_), 0) FROM RAPEL WHERE CLIENTE_ = 6001 AND ARTICULO_ = '" +
                              articulo + "' AND FECHAINI <= CURRENT_DATE AND CURRENT_DATE <= FECHAFIN");
        };
        return primero("CAM") + "," + primero("LIB");
    }();
    EXPECT_EQ(expected, "6,4");
    auto s = e.t.NewStatement();
    TAlbaranVenta a;
    CamisasYLibroDeHoy(a, *s);
    EXPECT_EQ(e.t.Scalar("SELECT LIST(COALESCE(RAPEL_CODIGO, 0)) FROM (SELECT * FROM LINEASALIDA ORDER BY NUM_LIN)"),
              expected);
}

namespace {

// A polo shirt in sizes S (one unit a sale) and M (sold in packs of three),
// stored as the ERP stores variants: factors, values and a stock row per
// warehouse for the article and for each size.
const char* kTallas =
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'S', 'Pequeña', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('TALLA', 'M', 'Mediana', 2);"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('POLO', 'Polo', 1, 1, 'S');"
    "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('POLO', 'TALLA');"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FACTORCOMPRA) VALUES (1, 'POLO', 1, 1);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FACTORCOMPRA) VALUES (2, 'POLO', 3, 3);"
    "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'S', 1, 'POLO');"
    "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'M', 2, 'POLO');"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, SINCRONIZADO_ARTALM) VALUES ('POLO', 'A01', 20, 'S');"
    "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A01', 1, 'POLO', 8);"
    "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A01', 2, 'POLO', 12);";

// A line of one size, chosen as the shop imports choose it: the article
// loaded with its variants and the linked one selected.
void LineaTalla(TSalidaAlmacen& d, db::Query& q, int32_t desglose, double cantidad) {
    TLineaAlmacen& l = Linea(d, "POLO", cantidad, 12);
    TArticulo& a = l.GetArticulo();
    ASSERT_EQ(a.Cargar(q), 1);
    const int k = a.GetDesgloses().BuscarPorNumero(desglose);
    ASSERT_GE(k, 0);
    a.GetDesgloses().GetDesglose(k)->Seleccionado = true;
}

// Stock of the polo and of its sizes S and M in the warehouse, as "20 8/12".
std::string StockTallas(TestDatabase& t) {
    return t.Scalar("SELECT CAST(STOCK AS INTEGER) FROM ARTALMACEN WHERE ARTICULO_='POLO'") + " " +
           t.Scalar("SELECT LIST(CAST(STOCK AS INTEGER), '/') FROM (SELECT STOCK FROM DESG_ALMACEN WHERE "
                    "ARTICULO_='POLO' ORDER BY DESGLOSE_)");
}

// Stores a shop order of 2 polos S and 1 pack of M and serves it into a
// delivery note (number 5) the way an imported order is stored and served.
void ServirTallas(Entorno& e, db::Query& q, db::Statement& s) {
    e.t.Exec(kTallas);
    TPedidoCliente p;
    Rellenar(p);
    LineaTalla(p, q, 1, 2);
    LineaTalla(p, q, 2, 1);
    p.CalcularTotales();
    ASSERT_EQ(p.Insertar(s), 1);
    ASSERT_EQ(p.Cargar(q), 1);
    p.GenerarAlbaran(q, s);
    ASSERT_EQ(e.t.Scalar("SELECT STOCK FROM SALIDAALMACEN WHERE TIPO_=10 AND NUMEROSALIDA_=5"), "S");
}

void EliminarAlbaran(db::Query& q, db::Statement& s) {
    TAlbaranVenta a;
    a.GetSerie().SetCodigo(1);
    a.SetNumero(5);
    ASSERT_EQ(a.Cargar(q), 1);
    EXPECT_EQ(a.Eliminar(s), 1);
}

}  // namespace

TEST(AlbaranVentaBD, ASoldSizeLeavesTheStockOfTheArticleAndOfTheSizeAndComesBackWithTheNote) {
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    ServirTallas(e, *q, *s);
    // Each line moves its quantity times its size's factor, from the
    // article's row and from the size's row alike.
    EXPECT_EQ(StockTallas(e.t), "15 6/9");
    EXPECT_EQ(e.t.Scalar("SELECT SINCRONIZADO_ARTALM FROM ARTALMACEN WHERE ARTICULO_='POLO'"), "N");

    EliminarAlbaran(*q, *s);
    EXPECT_EQ(StockTallas(e.t), "20 8/12");
}

TEST(AlbaranVentaBD, ASizeNoLongerOfferedStillGetsItsStockBackWithTheNote) {
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    ServirTallas(e, *q, *s);
    // Size M is withdrawn from the property after the sale: the note's line
    // keeps it, with the factor it was sold with.
    e.t.Exec("DELETE FROM VALOR_PROP WHERE PROPIEDAD_='TALLA' AND VALOR='M';");
    EliminarAlbaran(*q, *s);
    EXPECT_EQ(StockTallas(e.t), "20 8/12");
}

namespace {

// Stores the order as the shop imports store it (totals, insert), reloads
// it and serves the reloaded order into a delivery note.
void InsertarYServir(TPedidoCliente& p, db::Query& q, db::Statement& s) {
    p.CalcularTotales();
    ASSERT_EQ(p.Insertar(s), 1);
    TPedidoCliente cargado;
    cargado.GetSerie().SetCodigo(1);
    cargado.SetNumero(p.GetNumero());
    ASSERT_EQ(cargado.Cargar(q), 1);
    cargado.GenerarAlbaran(q, s);
}

void EliminarAlbaranNumero(db::Query& q, db::Statement& s, int32_t numero) {
    TAlbaranVenta a;
    a.GetSerie().SetCodigo(1);
    a.SetNumero(numero);
    ASSERT_EQ(a.Cargar(q), 1);
    EXPECT_EQ(a.Eliminar(s), 1);
}

// Records what the business objects report.
class ReporterPrueba : public rtl::Reporter {
public:
    ReporterPrueba() : anterior_(rtl::SetReporter(this)) {}
    ~ReporterPrueba() override { rtl::SetReporter(anterior_ == this ? nullptr : anterior_); }
    void Error(const std::string&, const std::string& text, const std::string&) override { errores.push_back(text); }
    void Warning(const std::string&, const std::string&) override {}
    void Info(const std::string&, const std::string&) override {}
    rtl::Answer Ask(const std::string&, const std::string&, rtl::Answer d, bool) override { return d; }
    std::vector<std::string> errores;

private:
    rtl::Reporter* anterior_;
};

}  // namespace

TEST(PedidoClienteBD, AnOrderOfPacksMovesTheComponentsStockAndItsNoteGivesItBack) {
    Entorno e;
    // A pack of 2 shirts and 1 book.
    e.t.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('PK', 'Lote', 1, 1, 'S');"
             "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, SINCRONIZADO_ARTALM) VALUES ('PK', 'A01', 10, 'S');"
             "INSERT INTO PACK (PACK_, NOMBRE) VALUES ('PK', 'Lote');"
             "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PK', 'CAM', 2);"
             "INSERT INTO ARTPACK (PACK_, ARTICULO_, FACTOR) VALUES ('PK', 'LIB', 1);");
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    TPedidoCliente p;
    Rellenar(p);
    Linea(p, "PK", 3, 20);
    InsertarYServir(p, *q, *s);
    EXPECT_DOUBLE_EQ(Stock(e.t, "CAM"), 4);
    EXPECT_DOUBLE_EQ(Stock(e.t, "LIB"), 7);
    EXPECT_DOUBLE_EQ(Stock(e.t, "PK"), 7);

    EliminarAlbaranNumero(*q, *s, 5);
    EXPECT_DOUBLE_EQ(Stock(e.t, "CAM"), 10);
    EXPECT_DOUBLE_EQ(Stock(e.t, "LIB"), 10);
    EXPECT_DOUBLE_EQ(Stock(e.t, "PK"), 10);
}

TEST(AlbaranVentaBD, DeletingANoteGivesBackWhatItTookAfterTheFactorsChanged) {
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    ServirTallas(e, *q, *s);  // note 5: 2 polos S (factor 1), 1 polo M (factor 3)
    {
        TPedidoCliente p;
        Rellenar(p);
        Linea(p, "CAM", 2, 10);
        InsertarYServir(p, *q, *s);  // note 6, factor 1
    }
    ASSERT_EQ(StockTallas(e.t), "15 6/9");
    ASSERT_DOUBLE_EQ(Stock(e.t, "CAM"), 8);
    e.t.Exec("UPDATE ARTICULO SET FACTOR = 6;"
             "UPDATE DESGLOSE SET FACTOR = 4 WHERE DESGLOSE_ = 1;"
             "UPDATE DESGLOSE SET FACTOR = 5 WHERE DESGLOSE_ = 2;");
    EliminarAlbaranNumero(*q, *s, 5);
    EliminarAlbaranNumero(*q, *s, 6);
    EXPECT_EQ(StockTallas(e.t), "20 8/12");
    EXPECT_DOUBLE_EQ(Stock(e.t, "CAM"), 10);
}

TEST(PedidoClienteBD, AReloadedLineKeepsItsPackagesAndTakesTheDocumentsSalesperson) {
    Entorno e;
    e.t.Exec("INSERT INTO VENDEDOR (VENDEDOR_, NOMBRE) VALUES ('V7', 'Marta');");
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    TPedidoCliente p;
    Rellenar(p);
    p.GetVendedor().SetVendedor("V7");
    Linea(p, "CAM", 2, 10).SetBultosLin(2);
    Linea(p, "LIB", 1, 5).SetBultosLin(3);
    p.CalcularTotales();
    ASSERT_EQ(p.Insertar(*s), 1);

    TPedidoCliente cargado;
    cargado.GetSerie().SetCodigo(1);
    cargado.SetNumero(p.GetNumero());
    ASSERT_EQ(cargado.Cargar(*q), 1);
    ASSERT_EQ(cargado.GetNumLineas(), 2);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(cargado.GetLinea(i).GetVendedor().GetVendedor(), "V7") << i;
    EXPECT_EQ(cargado.GetLinea(1).GetBultosLin(), 3);

    cargado.GenerarAlbaran(*q, *s);
    EXPECT_EQ(e.t.Scalar("SELECT LIST(BULTOSLIN) FROM (SELECT BULTOSLIN FROM LINEASALIDA WHERE TIPO_=10 ORDER BY "
                         "NUM_LIN)"),
              "2,3");
    EXPECT_EQ(e.t.Scalar("SELECT NUMBULTOS FROM SALIDAALMACEN WHERE TIPO_=10"), "5");
}

TEST(PresupuestoBD, DeletingAQuoteLeavesTheOrderMadeFromItAndItsServedQuantities) {
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    int32_t numeroPresupuesto = 0;
    {
        TPresupuesto pre;
        Rellenar(pre);
        Linea(pre, "CAM", 3, 10);
        pre.CalcularTotales();
        pre.Insertar(*s);
        numeroPresupuesto = pre.GetNumero();
    }
    TPresupuesto pre;
    pre.GetSerie().SetCodigo(1);
    pre.SetNumero(numeroPresupuesto);
    ASSERT_EQ(pre.Cargar(*q), 1);
    TPedidoCliente p;
    ASSERT_EQ(p.GenerarDesdePresupuesto(&pre, *q), 1);
    InsertarYServir(p, *q, *s);
    const std::string servido =
        "SELECT CAST(SUM(CANT_SERVIDA) AS INTEGER) || '/' || MAX(L.SERVIDO) || '/' || MAX(S.SERVIDO) FROM LINEASALIDA L "
        "JOIN SALIDAALMACEN S ON S.TIPO_=L.TIPO_ AND S.SERIE_=L.SERIE_ AND S.NUMEROSALIDA_=L.NUMERO_ WHERE L.TIPO_=9";
    ASSERT_EQ(e.t.Scalar(servido), "3/1/1");
    ASSERT_DOUBLE_EQ(Stock(e.t, "CAM"), 7);

    TPresupuesto borrar;
    borrar.GetSerie().SetCodigo(1);
    borrar.SetNumero(numeroPresupuesto);
    ASSERT_EQ(borrar.Cargar(*q), 1);
    EXPECT_EQ(borrar.Eliminar(*s), 1);
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=8"), "0");
    EXPECT_EQ(e.t.Scalar(servido), "3/1/1");
    EXPECT_DOUBLE_EQ(Stock(e.t, "CAM"), 7);
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), "1");
}

TEST(PresupuestoBD, AHeaderThatCannotBeReadIsReportedAsTheQuotes) {
    Entorno e;
    e.t.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_) VALUES (8, 1, 3, 6001);");
    auto q = e.t.NewQuery();
    q->SQL().Add("SELECT TIPO_, NUMEROSALIDA_ FROM SALIDAALMACEN");
    q->Open();
    ReporterPrueba informes;
    TPresupuesto pre;
    EXPECT_THROW(pre.LeerDeDataSet(*q), std::exception);
    ASSERT_EQ(informes.errores.size(), 1u);
    EXPECT_EQ(informes.errores[0].rfind("SetDatos - Presupuesto: \n\n", 0), 0u) << informes.errores[0];
}

// A line removed from a served note takes its links to the order with it
// and its order line is pending again: the line that takes its number later
// inherits none, and deleting the note gives back to each order line what
// the note still serves of it, and to the warehouse what the note took.
TEST(AlbaranVentaBD, ARemovedLineTakesItsReferencesWithIt) {
    struct Caso {
        std::vector<int> quitar;  // the note lines removed (by position, in turn) before a new one is added
        const char* enlaces;      // reference rows left by the save
        const char* servidas;     // the order lines' served quantities after the save
    } casos[] = {{{0}, "2", "0/4"}, {{1}, "2", "10/0"}, {{0, 0}, "0", "0/0"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.quitar.size() == 1 ? c.quitar[0] : -1);
        Entorno e;
        e.t.Exec("UPDATE ARTALMACEN SET STOCK=20");
        auto s = e.t.NewStatement();
        auto q = e.t.NewQuery();
        {
            TPedidoCliente p;
            Rellenar(p);
            Linea(p, "CAM", 10, 1);
            Linea(p, "LIB", 4, 1);
            p.CalcularTotales();
            p.Insertar(*s);
            p.Cargar(*q);
            p.GenerarAlbaran(*q, *s);
        }
        {
            TAlbaranVenta a;
            a.GetSerie().SetCodigo(1);
            a.SetNumero(5);
            ASSERT_EQ(a.Cargar(*q), 1);
            for (int i : c.quitar) a.EliminarLinea(i);
            Linea(a, "TAZ", 3, 1);
            a.CalcularTotales();
            a.Actualizar(*s);
            e.t.Tr().Commit();
        }
        EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM REFERENCIASSALIDA"), c.enlaces);
        const std::string servidas = "SELECT LIST(CAST(CANT_SERVIDA AS INTEGER), '/') FROM (SELECT CANT_SERVIDA FROM "
                                     "LINEASALIDA WHERE TIPO_=9 ORDER BY NUM_LIN)";
        EXPECT_EQ(e.t.Scalar(servidas), c.servidas);
        TAlbaranVenta a;
        a.GetSerie().SetCodigo(1);
        a.SetNumero(5);
        ASSERT_EQ(a.Cargar(*q), 1);
        a.Eliminar(*s);
        e.t.Tr().Commit();
        EXPECT_EQ(e.t.Scalar(servidas), "0/0");
        EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM REFERENCIASSALIDA"), "0");
        for (const char* articulo : {"CAM", "LIB", "TAZ"}) EXPECT_DOUBLE_EQ(Stock(e.t, articulo), 20) << articulo;
    }
}

// Two editors hold copies of one note; the one saved (or deleted) last is
// stale. Its save is refused and leaves the warehouse as the stored lines
// say, and its deletion gives back what the stored lines took.
TEST(AlbaranVentaBD, AStaleCopysSaveLeavesTheStockAsItsStoredLinesSay) {
    struct Caso {
        bool aplicada;          // the note's stock was out when both copies were read
        double ultima;          // the stale copy's quantity, saved last (0: the stale copy deletes the note)
        const char* guardado;   // stored quantity / stock / stored mark afterwards
    } casos[] = {{true, 5, "3/7/S"}, {false, 2, "3/7/S"}, {true, 0, ""}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.aplicada);
        Entorno e;
        auto s = e.t.NewStatement();
        auto q = e.t.NewQuery();
        {
            TAlbaranVenta a;
            Rellenar(a);
            Linea(a, "CAM", 5, 1);
            a.CalcularTotales();
            a.Insertar(*s);
            if (c.aplicada) a.AplicarStock(*s);
            e.t.Tr().Commit();
        }
        auto leer = [&](TAlbaranVenta& d) {
            d.GetSerie().SetCodigo(1);
            d.SetNumero(5);
            ASSERT_EQ(d.Cargar(*q), 1);
        };
        TAlbaranVenta x, y;
        leer(x);
        leer(y);
        // The first editor gives the goods back (when out), changes the
        // line, saves and takes them again.
        y.RevertirStock(*s);
        y.GetLinea(0).SetCantidad(3);
        y.CalcularTotales();
        y.Actualizar(*s);
        y.AplicarStock(*s);
        e.t.Tr().Commit();
        EXPECT_DOUBLE_EQ(Stock(e.t, "CAM"), 7);
        if (c.ultima == 0) {
            x.Eliminar(*s);
            e.t.Tr().Commit();
            EXPECT_DOUBLE_EQ(Stock(e.t, "CAM"), 10);
            continue;
        }
        // The second, read before that save, is refused with nothing
        // written; taking its stock moves nothing more.
        x.GetLinea(0).SetCantidad(c.ultima);
        x.CalcularTotales();
        EXPECT_EQ(Fallo([&] { x.Actualizar(*s); }), Cambiado("el albarán 1/5"));
        e.t.Tr().Rollback();
        x.AplicarStock(*s);
        e.t.Tr().Commit();
        EXPECT_EQ(e.t.Scalar("SELECT CAST(L.CANTIDAD AS INTEGER) || '/' || CAST(A.STOCK AS INTEGER) || '/' || S.STOCK "
                             "FROM LINEASALIDA L JOIN SALIDAALMACEN S ON S.TIPO_=L.TIPO_ AND S.SERIE_=L.SERIE_ AND "
                             "S.NUMEROSALIDA_=L.NUMERO_ JOIN ARTALMACEN A ON A.ARTICULO_=L.ARTICULO_"),
                  c.guardado);
        EXPECT_TRUE(x.GetStock());
    }
}

// An order copy loaded before its serving and saved after it (a remark
// changed) keeps what the note served: its line and the order stay served,
// the real delivery date stays, and serving either copy again makes no
// second note and takes no goods again.
TEST(PedidoClienteBD, AStaleCopySavedAfterServingKeepsWhatTheNoteServed) {
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    int32_t numero = 0;
    {
        TPedidoCliente p;
        Rellenar(p);
        Linea(p, "CAM", 5, 10);
        p.CalcularTotales();
        ASSERT_EQ(p.Insertar(*s), 1);
        numero = p.GetNumero();
        e.t.Tr().Commit();
    }
    auto cargar = [&](TPedidoCliente& p) {
        p.GetSerie().SetCodigo(1);
        p.SetNumero(numero);
        ASSERT_EQ(p.Cargar(*q), 1);
    };
    TPedidoCliente viejo;
    cargar(viejo);
    {
        TPedidoCliente p;
        cargar(p);
        p.GenerarAlbaran(*q, *s);
    }
    const std::string estado =
        "SELECT CAST(L.CANT_SERVIDA AS NUMERIC(9,2)) || '/' || L.SERVIDO || '/' || S.SERVIDO || '/' || "
        "TRIM(IIF(S.FECHAREALENTREGA > '2000-01-01', 'fecha', 'sin fecha')) FROM LINEASALIDA L JOIN SALIDAALMACEN S ON "
        "S.TIPO_=L.TIPO_ AND S.SERIE_=L.SERIE_ AND S.NUMEROSALIDA_=L.NUMERO_ WHERE L.TIPO_=9";
    ASSERT_EQ(e.t.Scalar(estado), "5.00/1/1/fecha");
    ASSERT_DOUBLE_EQ(Stock(e.t, "CAM"), 5);

    viejo.SetObservaciones("Llamar antes de entregar");
    viejo.Actualizar(*s);
    e.t.Tr().Commit();
    EXPECT_EQ(e.t.Scalar(estado), "5.00/1/1/fecha");
    EXPECT_EQ(e.t.Scalar("SELECT OBSERVACIONES FROM SALIDAALMACEN WHERE TIPO_=9"), "Llamar antes de entregar");

    viejo.GenerarAlbaran(*q, *s);
    {
        TPedidoCliente p;
        cargar(p);
        p.GenerarAlbaran(*q, *s);
    }
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), "1");
    EXPECT_DOUBLE_EQ(Stock(e.t, "CAM"), 5);
    EXPECT_EQ(e.t.Scalar(estado), "5.00/1/1/fecha");
}

namespace {

// The order lines' served quantities, as "order.line=served" in order.
std::string ServidasPedidos(TestDatabase& t) {
    return t.Scalar("SELECT LIST(NUMERO_ || '.' || NUM_LIN || '=' || CAST(CANT_SERVIDA AS INTEGER), ' ') FROM (SELECT "
                    "NUMERO_, NUM_LIN, CANT_SERVIDA FROM LINEASALIDA WHERE TIPO_=9 ORDER BY NUMERO_, NUM_LIN)");
}

// The links of the notes' lines, as "note.line>order.line" in order.
std::string EnlacesNotas(TestDatabase& t) {
    return t.Scalar("SELECT LIST(NUMERO_ || '.' || NUM_LIN || '>' || NUMERO_REF || '.' || NUM_LIN_REF, ' ') FROM "
                    "(SELECT * FROM REFERENCIASSALIDA WHERE TIPO_=10 ORDER BY NUMERO_, NUM_LIN)");
}

std::unique_ptr<TAlbaranVenta> NotaCargada(db::Query& q, int32_t numero) {
    auto a = std::make_unique<TAlbaranVenta>();
    a->GetSerie().SetCodigo(1);
    a->SetNumero(numero);
    EXPECT_EQ(a->Cargar(q), 1);
    return a;
}

}  // namespace

// Two lines of one article and quantity serve two order lines (of two
// orders, or of one). A copy of the note read before another save removed
// its first line, saved after lowering that line, is refused with nothing
// written: the remaining order line stays served whole by the line left.
// The same change made on a copy read again is saved.
TEST(AlbaranVentaBD, IdenticalLinesOfAStaleCopyKeepToTheRowsServingTheirOwnOrderLines) {
    struct Caso {
        int pedidos, lineas;       // orders, and lines of 2 books in each
        const char* servidas;      // after the other copy's save
        const char* enlace;        // the note line left linked (the line for the remaining order line)
        const char* bajada;        // after the change on a copy read again
    } casos[] = {{2, 1, "1.0=0 2.0=2", "5.0>2.0", "1.0=0 2.0=1"}, {1, 2, "1.0=0 1.1=2", "5.0>1.1", "1.0=0 1.1=1"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedidos);
        Entorno e;
        auto s = e.t.NewStatement();
        auto q = e.t.NewQuery();
        {
            std::vector<std::unique_ptr<TPedidoCliente>> pedidos;
            for (int n = 0; n < c.pedidos; ++n) {
                TPedidoCliente p;
                Rellenar(p);
                for (int i = 0; i < c.lineas; ++i) Linea(p, "LIB", 2, 10);
                p.CalcularTotales();
                ASSERT_EQ(p.Insertar(*s), 1);
                pedidos.push_back(std::make_unique<TPedidoCliente>());
                pedidos.back()->GetSerie().SetCodigo(1);
                pedidos.back()->SetNumero(p.GetNumero());
                ASSERT_EQ(pedidos.back()->Cargar(*q), 1);
            }
            TAlbaranVenta a;
            for (auto& p : pedidos) ASSERT_EQ(a.ServirPedido(p.get(), *q, *s), 1);
            a.CalcularTotales();
            ASSERT_EQ(a.Insertar(*s), 1);
            ASSERT_EQ(a.GetNumero(), 5);
            e.t.Tr().Commit();
        }
        ASSERT_EQ(ServidasPedidos(e.t), c.pedidos == 2 ? "1.0=2 2.0=2" : "1.0=2 1.1=2");
        auto x = NotaCargada(*q, 5), y = NotaCargada(*q, 5);
        y->EliminarLinea(0);
        y->CalcularTotales();
        y->Actualizar(*s);
        e.t.Tr().Commit();
        x->GetLinea(0).SetCantidad(1);
        x->CalcularTotales();
        Rechazada(e.t, [&] { x->Actualizar(*s); }, "el albarán 1/5");
        EXPECT_EQ(ServidasPedidos(e.t), c.servidas);
        EXPECT_EQ(EnlacesNotas(e.t), c.enlace);
        const std::string cantidades = "SELECT LIST(CAST(CANTIDAD AS INTEGER), '/') FROM (SELECT CANTIDAD FROM "
                                       "LINEASALIDA WHERE TIPO_=10 ORDER BY NUM_LIN)";
        EXPECT_EQ(e.t.Scalar(cantidades), "2");
        auto otra = NotaCargada(*q, 5);
        otra->GetLinea(0).SetCantidad(1);
        otra->CalcularTotales();
        EXPECT_EQ(Fallo([&] { otra->Actualizar(*s); }), "");
        e.t.Tr().Commit();
        EXPECT_EQ(ServidasPedidos(e.t), c.bajada);
        EXPECT_EQ(EnlacesNotas(e.t), c.enlace);
        EXPECT_EQ(e.t.Scalar(cantidades), "1");
    }
}

// A deleted note or order takes its lines' lot rows with it; a later note
// stored under a deleted note's number (whose lot rows another program
// left) stores its own lot, or none, and reads back what it stored; its
// stock comes back whole.
TEST(AlbaranVentaBD, ADeletedDocumentsLotRowsGoWithItAndALaterNoteOfItsNumberStoresItsOwn) {
    struct Caso {
        int32_t talla;           // the later note's size (0: a line without one)
        const char* tallas;      // its reloaded line's selected size
        const char* stock;       // while its stock is out
    } casos[] = {{2, "2", "17 8/9"}, {0, "", "19 8/12"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.talla);
        Entorno e;
        auto s = e.t.NewStatement();
        auto q = e.t.NewQuery();
        ServirTallas(e, *q, *s);
        // The order (served) and the note go, each through its own deletion.
        {
            TPedidoCliente p;
            p.GetSerie().SetCodigo(1);
            p.SetNumero(1);
            ASSERT_EQ(p.Cargar(*q), 1);
            EliminarAlbaran(*q, *s);
            p.Eliminar(*s);
            e.t.Tr().Commit();
        }
        EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM VAL_PROP_LIN_SAL"), "0");
        ASSERT_EQ(StockTallas(e.t), "20 8/12");
        // Another program deleting a note of that number left its size.
        e.t.Exec("DELETE FROM VAL_PROP_LIN_SAL;"
                 "INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_) "
                 "VALUES (10, 1, 5, 0, 'TALLA', 1, 'POLO', 'S');"
                 "UPDATE SERIE SET SIGALBARANVENTA=5");
        {
            TAlbaranVenta a;
            Rellenar(a);
            if (c.talla > 0) LineaTalla(a, *q, c.talla, 1);
            else Linea(a, "POLO", 1, 12);
            a.CalcularTotales();
            ASSERT_EQ(a.Insertar(*s), 1);
            ASSERT_EQ(a.GetNumero(), 5);
            a.AplicarStock(*s);
            e.t.Tr().Commit();
        }
        auto a = NotaCargada(*q, 5);
        ASSERT_EQ(a->GetNumLineas(), 1);
        const TDesglose* v = a->GetLinea(0).GetArticulo().GetDesgloses().GetSeleccionado();
        EXPECT_EQ(v ? std::to_string(v->GetDesglose()) : std::string(), c.tallas);
        EXPECT_EQ(StockTallas(e.t), c.stock);
        a->Eliminar(*s);
        e.t.Tr().Commit();
        EXPECT_EQ(StockTallas(e.t), "20 8/12");
        EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM VAL_PROP_LIN_SAL"), "0");
    }
}

// A renumbered note takes with it everything its number keys: its lots,
// the links both ways with the order it served, its advance and the uses
// of advances it made. Reloaded under its new number it holds its lots, and
// deleting it gives its stock back and reopens the order.
TEST(AlbaranVentaBD, ARenumberedNoteTakesItsLotsLinksAndAdvancesWithIt) {
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    ServirTallas(e, *q, *s);
    ASSERT_EQ(StockTallas(e.t), "15 6/9");
    e.t.Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) "
             "VALUES (900, 6001, 1, 5, 10, 1);"
             "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, "
             "IMPORTE_REF, ES) VALUES (901, 1, 1, 9, 10, 1, 5, 3, 'S');"
             "INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN) VALUES ('S', 10, 1, 5, 0);"
             "INSERT INTO ORDEN_REPARACION (ORDEN_REPARACION_, FINALIZADA, FACTURADA, TIPO_ALB_, SERIE_ALB_, "
             "NUMERO_ALB_) VALUES (1, 'S', 'S', 10, 1, 5);");
    const std::string lotes = "SELECT LIST(NUMERO_ || '.' || NUM_LIN || '=' || DESGLOSE_, ' ') FROM (SELECT * FROM "
                              "VAL_PROP_LIN_SAL WHERE TIPO_=10 ORDER BY NUMERO_, NUM_LIN)";
    ASSERT_EQ(e.t.Scalar(lotes), "5.0=1 5.1=2");
    {
        auto a = NotaCargada(*q, 5);
        a->SetNumero(8);
        EXPECT_EQ(a->ActualizarNumeracion(*s, 1, 5), 1);
        e.t.Tr().Commit();
    }
    EXPECT_EQ(e.t.Scalar(lotes), "8.0=1 8.1=2");
    EXPECT_EQ(EnlacesNotas(e.t), "8.0>1.0 8.1>1.1");
    EXPECT_EQ(e.t.Scalar("SELECT LIST(NUMERO_REF || '.' || NUM_LIN_REF, ' ') FROM (SELECT * FROM REFERENCIASSALIDA "
                         "WHERE TIPO_=9 ORDER BY NUM_LIN)"),
              "8.0 8.1");
    EXPECT_EQ(e.t.Scalar("SELECT NUMEROSALIDA_ FROM VTOANTICOBRO") + " " +
                  e.t.Scalar("SELECT NUMDOC_REF || '/' || NUMERODOC_ FROM REFERENCIASVTO") + " " +
                  e.t.Scalar("SELECT NUMERO_ FROM INTST_DECLARACION") + " " +
                  e.t.Scalar("SELECT NUMERO_ALB_ FROM ORDEN_REPARACION"),
              "8 8/1 8 8");
    auto a = NotaCargada(*q, 8);
    ASSERT_EQ(a->GetNumLineas(), 2);
    for (int i = 0; i < 2; ++i) {
        const TDesglose* v = a->GetLinea(i).GetArticulo().GetDesgloses().GetSeleccionado();
        ASSERT_NE(v, nullptr) << i;
        EXPECT_EQ(v->GetDesglose(), i + 1);
    }
    EXPECT_EQ(ServidasPedidos(e.t), "1.0=2 1.1=1");
    std::vector<std::unique_ptr<TAlbaranVenta>> origen;
    EXPECT_EQ(a->ActualizarDocumentosOrigen(*s, origen), 1);
    a->Eliminar(*s);
    e.t.Tr().Commit();
    EXPECT_EQ(StockTallas(e.t), "20 8/12");
    EXPECT_EQ(ServidasPedidos(e.t), "1.0=0 1.1=0");
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM REFERENCIASSALIDA") +
                  e.t.Scalar("SELECT COUNT(*) FROM VAL_PROP_LIN_SAL WHERE TIPO_=10"),
              "00");
}

namespace {

// An order of the lines given (article, quantity; 10 each), stored and
// committed; its number.
int32_t PedidoDeLineas(Entorno& e, db::Statement& s, const std::vector<std::pair<std::string, double>>& lineas) {
    TPedidoCliente p;
    Rellenar(p);
    for (const auto& [articulo, cantidad] : lineas) Linea(p, articulo, cantidad, 10);
    p.CalcularTotales();
    EXPECT_EQ(p.Insertar(s), 1);
    e.t.Tr().Commit();
    return p.GetNumero();
}

std::unique_ptr<TPedidoCliente> PedidoLeido(db::Query& q, int32_t numero) {
    auto p = std::make_unique<TPedidoCliente>();
    p->GetSerie().SetCodigo(1);
    p->SetNumero(numero);
    EXPECT_EQ(p->Cargar(q), 1);
    return p;
}

}  // namespace

// A copy of a note or an order read before another copy deleted or
// renumbered it is refused when saved, with nothing of it written: no line
// is left under a number no document holds, and a later document of that
// number stores its own lines.
TEST(AlbaranVentaBD, AStaleCopyOfADocumentThatIsGoneIsRefusedWithNothingWritten) {
    struct Caso {
        int32_t tipo;
        bool renumerado;  // else deleted
        const char* mensaje;
    } casos[] = {{10, false, "No se puede actualizar el albarán 1/5: no existe"},
                 {10, true, "No se puede actualizar el albarán 1/5: no existe"},
                 {9, false, "No se puede actualizar el pedido 1/1: no existe"},
                 {9, true, "No se puede actualizar el pedido 1/1: no existe"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.tipo) + (c.renumerado ? " renumerado" : " borrado"));
        Entorno e;
        auto s = e.t.NewStatement();
        auto q = e.t.NewQuery();
        auto nuevo = [&]() -> std::unique_ptr<TAlbaranVenta> {
            if (c.tipo == 9) return std::make_unique<TPedidoCliente>();
            return std::make_unique<TAlbaranVenta>();
        };
        int32_t numero = 0;
        {
            auto d = nuevo();
            Rellenar(*d);
            Linea(*d, "CAM", 1, 10);
            d->CalcularTotales();
            ASSERT_EQ(d->Insertar(*s), 1);
            numero = d->GetNumero();
            e.t.Tr().Commit();
        }
        auto leido = [&] {
            auto d = nuevo();
            d->GetSerie().SetCodigo(1);
            d->SetNumero(numero);
            EXPECT_EQ(d->Cargar(*q), 1);
            return d;
        };
        auto viejo = leido();
        {
            auto otro = leido();
            if (c.renumerado) {
                otro->SetNumero(numero + 7);
                ASSERT_EQ(otro->ActualizarNumeracion(*s, 1, numero), 1);
            } else {
                otro->Eliminar(*s);
            }
            e.t.Tr().Commit();
        }
        Linea(*viejo, "LIB", 2, 5);
        viejo->CalcularTotales();
        EXPECT_EQ(Fallo([&] { viejo->Actualizar(*s); }), c.mensaje);
        const std::string lineas = "SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_=" + std::to_string(c.tipo) +
                                   " AND NUMERO_=" + std::to_string(numero);
        EXPECT_EQ(e.t.Scalar(lineas), "0");
        e.t.Tr().Rollback();

        auto siguiente = nuevo();
        Rellenar(*siguiente, numero);
        Linea(*siguiente, "TAZ", 3, 4);
        Linea(*siguiente, "LIB", 1, 4);
        siguiente->CalcularTotales();
        EXPECT_EQ(Fallo([&] { siguiente->Insertar(*s); }), "");
        e.t.Tr().Commit();
        EXPECT_EQ(e.t.Scalar(lineas), "2");
    }
}

// A copy of a note or an order read before another save changed its stored
// rows (a line's quantity or price, a line removed, the warehouse, the
// document deleted and its number taken by a new one) is refused when saved,
// changed or not, with nothing written in any table. A copy read afterwards
// saves the same change.
TEST(AlbaranVentaBD, ACopyReadBeforeAnotherSaveChangedItsRowsIsRefused) {
    enum class Cambio { Cantidad, Precio, Quitada, Almacen, Reutilizado };
    struct Caso {
        const char* que;
        Cambio cambio;
    } casos[] = {{"cantidad", Cambio::Cantidad},
                 {"precio", Cambio::Precio},
                 {"línea quitada", Cambio::Quitada},
                 {"almacén", Cambio::Almacen},
                 {"borrado y número reutilizado", Cambio::Reutilizado}};
    for (const int32_t tipo : {10, 9}) {
        for (const Caso& c : casos) {
            for (const bool cambiaLaCopia : {false, true}) {
                SCOPED_TRACE(std::to_string(tipo) + " " + c.que + (cambiaLaCopia ? ", copia cambiada" : ""));
                Entorno e;
                e.t.Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A02', 'Tienda');");
                auto s = e.t.NewStatement();
                auto q = e.t.NewQuery();
                auto nuevo = [&]() -> std::unique_ptr<TAlbaranVenta> {
                    if (tipo == 9) return std::make_unique<TPedidoCliente>();
                    return std::make_unique<TAlbaranVenta>();
                };
                int32_t numero = 0;
                auto guardarNuevo = [&](int32_t n, double libros) {
                    auto d = nuevo();
                    Rellenar(*d, n);
                    Linea(*d, "CAM", 2, 10);
                    Linea(*d, "LIB", libros, 5);
                    d->CalcularTotales();
                    ASSERT_EQ(d->Insertar(*s), 1);
                    numero = d->GetNumero();
                    e.t.Tr().Commit();
                };
                guardarNuevo(0, 1);
                auto leido = [&] {
                    auto d = nuevo();
                    d->GetSerie().SetCodigo(1);
                    d->SetNumero(numero);
                    EXPECT_EQ(d->Cargar(*q), 1);
                    return d;
                };
                auto viejo = leido();
                {
                    auto otro = leido();
                    switch (c.cambio) {
                        case Cambio::Cantidad: otro->GetLinea(1).SetCantidad(3); break;
                        case Cambio::Precio: otro->GetLinea(1).SetPrecio(6); break;
                        case Cambio::Quitada: otro->EliminarLinea(0); break;
                        case Cambio::Almacen: otro->GetAlmacen().SetCodigo("A02"); break;
                        case Cambio::Reutilizado: break;
                    }
                    if (c.cambio == Cambio::Reutilizado) {
                        otro->Eliminar(*s);
                        e.t.Tr().Commit();
                        guardarNuevo(numero, 4);
                    } else {
                        otro->CalcularTotales();
                        ASSERT_EQ(Fallo([&] { otro->Actualizar(*s); }), "");
                        e.t.Tr().Commit();
                    }
                }
                if (cambiaLaCopia) viejo->GetLinea(0).SetCantidad(7);
                viejo->CalcularTotales();
                Rechazada(e.t, [&] { viejo->Actualizar(*s); },
                          std::string(tipo == 9 ? "el pedido 1/" : "el albarán 1/") + std::to_string(numero));
                auto otra = leido();
                otra->GetLinea(0).SetCantidad(7);
                otra->CalcularTotales();
                EXPECT_EQ(Fallo([&] { otra->Actualizar(*s); }), "");
                e.t.Tr().Commit();
                EXPECT_EQ(e.t.Scalar("SELECT CAST(CANTIDAD AS INTEGER) FROM LINEASALIDA WHERE NUM_LIN=0"), "7");
            }
        }
    }
}

// A document just inserted knows what its stored rows hold as exactly as a
// read of them would tell, whatever their values (a time of day to the
// millisecond, prices no binary fraction holds, texts with accents and a
// trailing blank, no payment method, no lines, a variant of two
// properties), and whether or not it is reloaded right after its insert:
// its own next save goes through, while the same document changed by a
// copy since is refused.
TEST(AlbaranVentaBD, ADocumentJustInsertedKnowsItsRowsAsAReadWould) {
    const char* kBota =
        "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');"
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'ROJO', 'Rojo', 1);"
        "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, FACTOR, AFECTA_STOCK) VALUES ('BOTA', 'Bota', 1, 1, 'S');"
        "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('BOTA', 'TALLA');"
        "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('BOTA', 'COLOR');"
        "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, FACTOR, FACTORCOMPRA) VALUES (1, 'BOTA', 1, 1);"
        "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('TALLA', 'M', 1, 'BOTA');"
        "INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) VALUES ('COLOR', 'ROJO', 1, 'BOTA');"
        "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK, SINCRONIZADO_ARTALM) VALUES ('BOTA', 'A01', 20, 'S');"
        "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('A01', 1, 'BOTA', 20);";
    enum class Contenido { Decimales, SinFormaPago, SinLineas, Variante };
    struct Caso {
        const char* que;
        Contenido contenido;
    } casos[] = {{"hora y decimales", Contenido::Decimales},
                 {"sin forma de pago", Contenido::SinFormaPago},
                 {"sin líneas", Contenido::SinLineas},
                 {"variante de dos propiedades", Contenido::Variante}};
    for (const int32_t tipo : {10, 9}) {
        for (const Caso& c : casos) {
            for (const bool recargado : {false, true}) {
                SCOPED_TRACE(std::to_string(tipo) + " " + c.que + (recargado ? ", recargado" : ""));
                Entorno e;
                e.t.Exec(kTallas);
                e.t.Exec(kBota);
                auto s = e.t.NewStatement();
                auto q = e.t.NewQuery();
                auto insertado = [&]() -> std::unique_ptr<TAlbaranVenta> {
                    std::unique_ptr<TAlbaranVenta> d;
                    if (tipo == 9) d = std::make_unique<TPedidoCliente>();
                    else d = std::make_unique<TAlbaranVenta>();
                    Rellenar(*d);
                    d->SetFecha(rtl::EncodeDateTime(2026, 3, 9, 17, 45, 12, 345));
                    d->SetReferencia("Pedido nº 7 de María ");
                    switch (c.contenido) {
                        case Contenido::Decimales:
                            Linea(*d, "CAM", 3, 0.1);
                            Linea(*d, "LIB", 2.5, 19.99);
                            break;
                        case Contenido::SinFormaPago:
                            d->GetFormaPago().SetCodigo(0);
                            Linea(*d, "LIB", 1, 5);
                            break;
                        case Contenido::SinLineas: break;
                        case Contenido::Variante: {
                            TLineaAlmacen& l = Linea(*d, "BOTA", 2, 12.35);
                            EXPECT_EQ(l.GetArticulo().Cargar(*q), 1);
                            const int k = l.GetArticulo().GetDesgloses().BuscarPorNumero(1);
                            EXPECT_GE(k, 0);
                            if (k >= 0) l.GetArticulo().GetDesgloses().GetDesglose(k)->Seleccionado = true;
                            Linea(*d, "CAM", 1, 10);
                            break;
                        }
                    }
                    d->CalcularTotales();
                    EXPECT_EQ(d->Insertar(*s), 1);
                    if (recargado) {
                        d->RecienInsertado();
                        EXPECT_EQ(d->Cargar(*q), 1);
                    }
                    e.t.Tr().Commit();
                    return d;
                };
                auto d = insertado();
                if (c.contenido == Contenido::Variante) {
                    ASSERT_EQ(e.t.Scalar("SELECT COUNT(*) FROM VAL_PROP_LIN_SAL WHERE NUMERO_=" +
                                         std::to_string(d->GetNumero())),
                              "2");
                }
                Linea(*d, "LIB", 4, 5);
                d->CalcularTotales();
                EXPECT_EQ(Fallo([&] { d->Actualizar(*s); }), "");
                e.t.Tr().Commit();
                EXPECT_EQ(e.t.Scalar("SELECT CAST(CANTIDAD AS INTEGER) FROM LINEASALIDA WHERE TIPO_=" +
                                     std::to_string(tipo) + " AND NUMERO_=" + std::to_string(d->GetNumero()) +
                                     " AND NUM_LIN=" + std::to_string(d->GetNumLineas() - 1)),
                          "4");

                auto viejo = insertado();
                {
                    auto otro = tipo == 9 ? std::unique_ptr<TAlbaranVenta>(std::make_unique<TPedidoCliente>())
                                          : std::make_unique<TAlbaranVenta>();
                    otro->GetSerie().SetCodigo(1);
                    otro->SetNumero(viejo->GetNumero());
                    ASSERT_EQ(otro->Cargar(*q), 1);
                    otro->SetReferencia("Cambiada");
                    otro->CalcularTotales();
                    ASSERT_EQ(Fallo([&] { otro->Actualizar(*s); }), "");
                    e.t.Tr().Commit();
                }
                Linea(*viejo, "LIB", 4, 5);
                viejo->CalcularTotales();
                Rechazada(e.t, [&] { viejo->Actualizar(*s); },
                          std::string(tipo == 9 ? "el pedido 1/" : "el albarán 1/") +
                              std::to_string(viejo->GetNumero()));
            }
        }
    }
}

// A new note that already holds a typed line, then serves an order (whole,
// or one line of it): the links carry the number the note is stored under,
// so deleting the note reopens the order line.
TEST(AlbaranVentaBD, ServingIntoANewNoteThatHoldsALineLinksUnderTheNotesNumber) {
    for (const bool porLinea : {false, true}) {
        SCOPED_TRACE(porLinea ? "una línea" : "el pedido");
        Entorno e;
        auto s = e.t.NewStatement();
        auto q = e.t.NewQuery();
        const int32_t pedido = PedidoDeLineas(e, *s, {{"CAM", 3}});
        auto p = PedidoLeido(*q, pedido);
        TAlbaranVenta a;
        Rellenar(a);
        Linea(a, "LIB", 1, 8);
        if (porLinea) ASSERT_EQ(a.ServirLineaPedido(&p->GetLinea(0), *q, 3), 1);
        else ASSERT_EQ(a.ServirPedido(p.get(), *q, *s), 1);
        a.CalcularTotales();
        ASSERT_EQ(a.Insertar(*s), 1);
        EXPECT_EQ(a.GetNumero(), 5);
        EXPECT_EQ(e.t.Scalar("SELECT SIGALBARANVENTA FROM SERIE"), "6");
        if (!porLinea) p->ActualizarEstado(*s);
        e.t.Tr().Commit();
        EXPECT_EQ(EnlacesNotas(e.t), "5.1>1.0");
        EXPECT_EQ(ServidasPedidos(e.t), "1.0=3");

        NotaCargada(*q, 5)->Eliminar(*s);
        e.t.Tr().Commit();
        EXPECT_EQ(ServidasPedidos(e.t), "1.0=0");
        EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM REFERENCIASSALIDA"), "0");
    }
}

// One save of a stored note that removes lines and serves an order line
// into it, in either order: every link joins the note line that serves with
// its order line (same article, both lines there), a typed line links to
// nothing, and each order line counts what the lines linked to it serve.
TEST(AlbaranVentaBD, ARemovalAndAServingInOneSaveLinkTheLinesThatServe) {
    struct Caso {
        const char* que;
        bool servirPrimero;
        std::vector<int> quitar;  // indices removed, in this order
        const char* enlaces;
        const char* servidas;
    } casos[] = {
        {"quita una tecleada y sirve", false, {0}, "5.0>1.0 5.2>2.0", "1.0=2 2.0=3"},
        {"sirve y quita una tecleada", true, {0}, "5.0>1.0 5.2>2.0", "1.0=2 2.0=3"},
        {"sirve y quita la servida antes", true, {1}, "5.2>2.0", "1.0=0 2.0=3"},
        {"sirve y quita la que acaba de servir", true, {3}, "5.1>1.0", "1.0=2 2.0=0"},
        {"quita dos y sirve", false, {1, 0}, "5.1>2.0", "1.0=0 2.0=3"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Entorno e;
        auto s = e.t.NewStatement();
        auto q = e.t.NewQuery();
        const int32_t uno = PedidoDeLineas(e, *s, {{"CAM", 2}});
        const int32_t dos = PedidoDeLineas(e, *s, {{"TAZ", 3}});
        e.t.Exec("UPDATE LINEASALIDA SET PRECIO=7 WHERE TIPO_=9 AND NUMERO_=" + std::to_string(dos));
        {
            auto p = PedidoLeido(*q, uno);
            TAlbaranVenta a;
            Rellenar(a);
            Linea(a, "LIB", 1, 8);
            ASSERT_EQ(a.ServirLineaPedido(&p->GetLinea(0), *q, 2), 1);
            Linea(a, "TAZ", 1, 4);
            a.CalcularTotales();
            ASSERT_EQ(a.Insertar(*s), 1);
            ASSERT_EQ(a.GetNumero(), 5);
            e.t.Tr().Commit();
        }
        ASSERT_EQ(EnlacesNotas(e.t), "5.1>1.0");
        auto a = NotaCargada(*q, 5);
        auto p = PedidoLeido(*q, dos);
        auto quitar = [&] {
            for (int i : c.quitar) a->EliminarLinea(i);
        };
        if (!c.servirPrimero) quitar();
        ASSERT_EQ(a->ServirLineaPedido(&p->GetLinea(0), *q, 3), 1);
        if (c.servirPrimero) quitar();
        a->CalcularTotales();
        EXPECT_EQ(Fallo([&] { a->Actualizar(*s); }), "");
        e.t.Tr().Commit();
        EXPECT_EQ(EnlacesNotas(e.t), c.enlaces);
        EXPECT_EQ(ServidasPedidos(e.t), c.servidas);
        // Each link joins two stored lines of one article and price, both
        // ways; served quantities are what the linked lines serve.
        EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM REFERENCIASSALIDA R LEFT JOIN LINEASALIDA A ON A.TIPO_=R.TIPO_ AND "
                             "A.SERIE_=R.SERIE_ AND A.NUMERO_=R.NUMERO_ AND A.NUM_LIN=R.NUM_LIN LEFT JOIN LINEASALIDA B "
                             "ON B.TIPO_=R.TIPO_REF AND B.SERIE_=R.SERIE_REF AND B.NUMERO_=R.NUMERO_REF AND "
                             "B.NUM_LIN=R.NUM_LIN_REF WHERE A.ARTICULO_ IS NULL OR B.ARTICULO_ IS NULL OR "
                             "A.ARTICULO_<>B.ARTICULO_ OR A.PRECIO<>B.PRECIO OR NOT EXISTS (SELECT 1 FROM "
                             "REFERENCIASSALIDA M WHERE M.TIPO_=R.TIPO_REF AND M.SERIE_=R.SERIE_REF AND "
                             "M.NUMERO_=R.NUMERO_REF AND M.NUM_LIN=R.NUM_LIN_REF AND M.TIPO_REF=R.TIPO_ AND "
                             "M.NUMERO_REF=R.NUMERO_ AND M.NUM_LIN_REF=R.NUM_LIN)"),
                  "0");
        EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM LINEASALIDA O WHERE O.TIPO_=9 AND ABS(O.CANT_SERVIDA - COALESCE("
                             "(SELECT SUM(N.CANTIDAD) FROM REFERENCIASSALIDA R JOIN LINEASALIDA N ON N.TIPO_=R.TIPO_ "
                             "AND N.SERIE_=R.SERIE_ AND N.NUMERO_=R.NUMERO_ AND N.NUM_LIN=R.NUM_LIN WHERE R.TIPO_=10 "
                             "AND R.TIPO_REF=9 AND R.SERIE_REF=O.SERIE_ AND R.NUMERO_REF=O.NUMERO_ AND "
                             "R.NUM_LIN_REF=O.NUM_LIN), 0)) > 0.0000001"),
                  "0");
    }
}

// A quote line ordered into a stored order whose save then keeps or removes
// that line: kept, it is linked under the number it is stored under; removed
// before the save, the quote line gets back what it counted as ordered.
TEST(PedidoClienteBD, AQuoteLineOrderedIntoAStoredOrderIsLinkedOrGivenBackBySave) {
    for (const bool quitar : {false, true}) {
        SCOPED_TRACE(quitar ? "quitada" : "guardada");
        Entorno e;
        auto s = e.t.NewStatement();
        auto q = e.t.NewQuery();
        int32_t presupuesto = 0;
        {
            TPresupuesto p;
            Rellenar(p);
            Linea(p, "TAZ", 5, 3);
            p.CalcularTotales();
            ASSERT_EQ(p.Insertar(*s), 1);
            presupuesto = p.GetNumero();
        }
        const int32_t pedido = PedidoDeLineas(e, *s, {{"CAM", 1}, {"LIB", 2}});
        TPresupuesto p;
        p.GetSerie().SetCodigo(1);
        p.SetNumero(presupuesto);
        ASSERT_EQ(p.Cargar(*q), 1);
        auto o = PedidoLeido(*q, pedido);
        o->EliminarLinea(0);
        ASSERT_EQ(o->ServirLineaPedido(&p.GetLinea(0), *q, 3), 1);
        if (quitar) o->EliminarLinea(o->GetNumLineas() - 1);
        o->CalcularTotales();
        EXPECT_EQ(Fallo([&] { o->Actualizar(*s); }), "");
        e.t.Tr().Commit();
        EXPECT_EQ(e.t.Scalar("SELECT CAST(CANT_PEDIDA AS INTEGER) FROM LINEASALIDA WHERE TIPO_=8"), quitar ? "0" : "3");
        EXPECT_EQ(e.t.Scalar("SELECT LIST(TIPO_ || '.' || NUM_LIN || '>' || TIPO_REF || '.' || NUM_LIN_REF, ' ') FROM "
                             "(SELECT * FROM REFERENCIASSALIDA ORDER BY TIPO_, NUM_LIN)"),
                  quitar ? "" : "8.0>9.1 9.1>8.0");
        EXPECT_EQ(e.t.Scalar("SELECT LIST(TRIM(ARTICULO_), ' ') FROM (SELECT ARTICULO_ FROM LINEASALIDA WHERE TIPO_=9 "
                             "ORDER BY NUM_LIN)"),
                  quitar ? "LIB" : "LIB TAZ");
    }
}

// A stale copy of a note saved, unchanged, after another copy removed a line
// (which moved the later rows up with their links) and changed the next one:
// it is refused with nothing written, so the rows keep the links and served
// quantities the other copy's save left, and a typed line never takes over a
// served line's row and link.
TEST(AlbaranVentaBD, AStaleCopysLinesKeepToTheRowsOfTheirOrderLinesAfterARemovalMovedThem) {
    struct Caso {
        const char* que;
        bool tecleadaPrimero;  // a typed book first, then one order of 4 books; else two orders, 2 and 3 books
        const char* servidas;  // after the other copy's save, and after the stale copy's refusal
        const char* enlaces;
    } casos[] = {
        // The typed line is removed and the served one lowered to 3.
        {"línea tecleada y servida", true, "1.0=3", "5.0>1.0"},
        // The first served line removed and the next one changed to 4.
        {"dos líneas servidas", false, "1.0=0 2.0=4", "5.0>2.0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Entorno e;
        auto s = e.t.NewStatement();
        auto q = e.t.NewQuery();
        {
            std::vector<std::unique_ptr<TPedidoCliente>> pedidos;
            if (c.tecleadaPrimero) {
                pedidos.push_back(PedidoLeido(*q, PedidoDeLineas(e, *s, {{"LIB", 4}})));
            } else {
                pedidos.push_back(PedidoLeido(*q, PedidoDeLineas(e, *s, {{"LIB", 2}})));
                pedidos.push_back(PedidoLeido(*q, PedidoDeLineas(e, *s, {{"LIB", 3}})));
            }
            TAlbaranVenta a;
            Rellenar(a);
            if (c.tecleadaPrimero) Linea(a, "LIB", 1, 7);
            for (auto& p : pedidos) ASSERT_EQ(a.ServirPedido(p.get(), *q, *s), 1);
            a.CalcularTotales();
            ASSERT_EQ(a.Insertar(*s), 1);
            for (auto& p : pedidos) p->ActualizarEstado(*s);
            e.t.Tr().Commit();
        }
        auto viejo = NotaCargada(*q, 5);
        {
            auto otro = NotaCargada(*q, 5);
            otro->EliminarLinea(0);
            otro->GetLinea(0).SetCantidad(c.tecleadaPrimero ? 3 : 4);
            otro->CalcularTotales();
            otro->Actualizar(*s);
            e.t.Tr().Commit();
        }
        ASSERT_EQ(ServidasPedidos(e.t), c.servidas);
        ASSERT_EQ(EnlacesNotas(e.t), c.enlaces);
        viejo->CalcularTotales();
        Rechazada(e.t, [&] { viejo->Actualizar(*s); }, "el albarán 1/5");
        EXPECT_EQ(ServidasPedidos(e.t), c.servidas);
        EXPECT_EQ(EnlacesNotas(e.t), c.enlaces);
    }
}

// A copy of a note kept while another copy removed its typed line and then
// served an order line of the same article into the note, which stored it
// under the typed line's number: the kept copy, saved unchanged, is refused
// with nothing written; its typed line never takes over that row and its
// order link (the order line then counted the typed quantity, at the typed
// price).
TEST(AlbaranVentaBD, AKeptCopysTypedLineNeverTakesOverALineServedUnderItsNumber) {
    Entorno e;
    auto s = e.t.NewStatement();
    auto q = e.t.NewQuery();
    const int32_t pedido = PedidoDeLineas(e, *s, {{"LIB", 4}});
    {
        TAlbaranVenta a;
        Rellenar(a);
        Linea(a, "LIB", 2, 7);
        Linea(a, "LIB", 1, 7);
        a.CalcularTotales();
        ASSERT_EQ(a.Insertar(*s), 1);
        e.t.Tr().Commit();
    }
    auto viejo = NotaCargada(*q, 5);
    {
        auto otro = NotaCargada(*q, 5);
        otro->EliminarLinea(1);
        otro->CalcularTotales();
        otro->Actualizar(*s);
        e.t.Tr().Commit();
    }
    {
        auto otro = NotaCargada(*q, 5);
        auto p = PedidoLeido(*q, pedido);
        ASSERT_EQ(otro->ServirLineaPedido(&p->GetLinea(0), *q, 3), 1);
        otro->CalcularTotales();
        otro->Actualizar(*s);
        e.t.Tr().Commit();
    }
    ASSERT_EQ(EnlacesNotas(e.t), "5.1>1.0");
    ASSERT_EQ(ServidasPedidos(e.t), "1.0=3");
    viejo->CalcularTotales();
    Rechazada(e.t, [&] { viejo->Actualizar(*s); }, "el albarán 1/5");
    // The lines as the other copy stored them, the served line with its link.
    EXPECT_EQ(e.t.Scalar("SELECT LIST(NUM_LIN || ':' || CAST(CANTIDAD AS INTEGER) || '@' || CAST(PRECIO AS INTEGER), "
                         "' ') FROM (SELECT * FROM LINEASALIDA WHERE TIPO_=10 ORDER BY NUM_LIN)"),
              "0:2@7 1:3@10");
    EXPECT_EQ(EnlacesNotas(e.t), "5.1>1.0");
    EXPECT_EQ(ServidasPedidos(e.t), "1.0=3");
}

// A copy of a note read before the order it serves was renumbered (which
// moved the note's links), saved unchanged or with a line of it changed, is
// refused with nothing written; read again, its lines keep serving the
// order under its new number.
TEST(AlbaranVentaBD, AStaleNoteCopyKeepsServingAnOrderRenumberedSince) {
    for (const bool cambia : {false, true}) {
        SCOPED_TRACE(cambia ? "cambiada" : "sin cambios");
        Entorno e;
        auto s = e.t.NewStatement();
        auto q = e.t.NewQuery();
        {
            auto p = PedidoLeido(*q, PedidoDeLineas(e, *s, {{"CAM", 5}, {"LIB", 2}}));
            p->GenerarAlbaran(*q, *s);
        }
        ASSERT_EQ(EnlacesNotas(e.t), "5.0>1.0 5.1>1.1");
        auto viejo = NotaCargada(*q, 5);
        {
            auto p = PedidoLeido(*q, 1);
            p->SetNumero(9);
            ASSERT_EQ(p->ActualizarNumeracion(*s, 1, 1), 1);
            e.t.Tr().Commit();
        }
        if (cambia) viejo->GetLinea(1).SetCantidad(1);
        viejo->CalcularTotales();
        Rechazada(e.t, [&] { viejo->Actualizar(*s); }, "el albarán 1/5");
        EXPECT_EQ(ServidasPedidos(e.t), "9.0=5 9.1=2");
        EXPECT_EQ(EnlacesNotas(e.t), "5.0>9.0 5.1>9.1");
        // Read again, the note saves the same change and keeps serving the
        // order under its new number.
        auto nuevo = NotaCargada(*q, 5);
        if (cambia) nuevo->GetLinea(1).SetCantidad(1);
        nuevo->CalcularTotales();
        EXPECT_EQ(Fallo([&] { nuevo->Actualizar(*s); }), "");
        e.t.Tr().Commit();
        EXPECT_EQ(ServidasPedidos(e.t), cambia ? "9.0=5 9.1=1" : "9.0=5 9.1=2");
        EXPECT_EQ(EnlacesNotas(e.t), "5.0>9.0 5.1>9.1");
    }
}
