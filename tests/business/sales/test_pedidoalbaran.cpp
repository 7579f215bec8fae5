// Delivery notes and customer orders on the ERP fixture: numbering,
// validation, stock, the shop order's road from order to delivery note, and
// what a failure half-way leaves behind.
#include <gtest/gtest.h>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/customers/Cliente.h"
#include "business/masterdata/FormaPago.h"
#include "business/masterdata/Iva.h"
#include "business/masterdata/Serie.h"
#include "business/receivables/AnticipoVentaCobro.h"
#include "business/sales/AlbaranVenta.h"
#include "business/sales/LineaAlmacen.h"
#include "business/sales/PedidoCliente.h"
#include "platform/rtl/Exception.h"
#include "tests/business/sales/VentasPrueba.h"
#include "tests/support/ErpDatabase.h"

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
        try {
            a.Insertar(*s);
            ADD_FAILURE() << c.mensaje;
        } catch (const rtl::Exception& ex) {
            EXPECT_STREQ(ex.what(), c.mensaje);
        }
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
        Linea(p, "LIB", 1, 5.5);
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
    EXPECT_EQ(e.t.Scalar("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_=10"), "3");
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

TEST(PedidoClienteBD, AFailureWhileServingLeavesNothingHalfWritten) {
    Entorno e;
    {
        auto s = e.t.NewStatement();
        TPedidoCliente p;
        Rellenar(p);
        Linea(p, "CAM", 2, 10);
        Linea(p, "LIB", 1, 5.5);
        p.CalcularTotales();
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
