// The order import: an order with a variant, shipping and gift-wrapping
// lines and an advance becomes a committed customer order with its
// delivery note and links; faults of the shop or the database leave
// nothing, and a rerun imports the order once.
#include <atomic>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/connectors/prestashop/PedidoPrueba.h"

using pedidoprueba::Pedido;
using pedidoprueba::PedidoPrueba;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

class ImportarPedido : public PedidoPrueba {};

TEST_F(ImportarPedido, AnOrderWithVariantShippingWrappingAndAdvanceIsSavedServedAndLinked) {
    PrepararPedido();
    ASSERT_EQ(Importar(Pedido("123")), "");

    // A new customer for shop customer 2, linked.
    const std::string cliente = Fila("SELECT CLIENTE_ FROM PS_CLIENTE WHERE ID_CLIENT = 2");
    EXPECT_EQ(Fila("SELECT NOMBRE, EMAIL FROM CLIENTE WHERE CLIENTE_ = " + cliente),
              "Nerea Ibáñez|nerea@example.com");
    // The order, committed, with its number, reference, customer and totals.
    EXPECT_EQ(Fila("SELECT NUMEROSALIDA_, REFERENCIA, CLIENTE_, FORMAPAGO_, PORTES, TOTAL, ANTICIPO, "
                   "ANTICIPOTOTAL FROM SALIDAALMACEN WHERE TIPO_ = 9"),
              "1|ABCDEF-123|" + cliente + "|3|0|62.92|62.92|62.92");
    EXPECT_EQ(Filas("SELECT NUM_LIN, ARTICULO_, CANTIDAD, PRECIO, IVA FROM LINEASALIDA WHERE TIPO_ = 9 "
                    "ORDER BY NUM_LIN"),
              (std::vector<std::string>{"0|POR|1|10|21", "1|REG|1|2|21", "2|CAM|1|20|21", "3|TAZ|2|10|21"}));
    EXPECT_EQ(Fila("SELECT DESGLOSE_, VALOR_ FROM VAL_PROP_LIN_SAL WHERE TIPO_ = 9 AND NUM_LIN = 2"), "2|M");
    // Served into a delivery note.
    EXPECT_EQ(Cuenta("SALIDAALMACEN", "TIPO_ = 10"), "1");
    EXPECT_EQ(Cuenta("LINEASALIDA", "TIPO_ = 10"), "4");
    // The advance: its due date on the order, for the shop's total.
    EXPECT_EQ(Fila("SELECT V.IMPORTE, C.TIPO_, C.NUMEROSALIDA_ FROM VENCIMIENTO V JOIN VTOANTICOBRO C ON "
                   "C.VENCIMIENTO_ = V.VENCIMIENTO_"),
              "62.92|9|1");
    EXPECT_EQ(Fila("SELECT ID_ORDER, TIPO, SERIE_, NUMERO_, COALESCE(REFERENCIA, 'NULL') FROM PS_PEDIDO"),
              "123|9|1|1|");
    const auto mensajes = Mensajes();
    EXPECT_THAT(mensajes, Contains("Cliente " + cliente + " añadido correctamente a Quilto ERP."));
    EXPECT_THAT(mensajes, Contains("El pedido se sirve a albarán (configuración adicional del módulo)"));

    // Imported once: the second pass is refused and writes nothing.
    const std::string antes = Huella();
    EXPECT_EQ(Importar(Pedido("123")), "El pedido 123 ya ha sido importado a Quilto ERP con anterioridad.");
    EXPECT_EQ(Huella(), antes);
}

// Both documents of each order carry the customer as stored in the ERP
// (not as the shop sent it), whether the customer was there already with
// other data or is created by the first order, and two orders imported one
// after the other take consecutive numbers from the series' counters.
TEST_F(ImportarPedido, TheOrderAndItsNoteCarryTheStoredCustomerAndTheSeriesNumbersBoth) {
    struct Caso {
        const char* nombre;
        const char* filas;
    };
    const Caso casos[] = {
        {"linked customer whose ERP data differ from the shop's",
         "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, NIF, DIRECCION, CPOSTAL, POBLACION, PROVINCIA, NOMCOMERCIAL) VALUES "
         "(50, 'Ibáñez Nerea', 'B26000001', 'Calle Vieja 1', '26001', 'Logroño', 'La Rioja', 'Tienda Nerea');"
         "INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (2, 50, 'S');"},
        {"customer new to the ERP", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        PrepararPedido("", c.filas);
        ASSERT_EQ(Importar(Pedido("123")), "");
        ASSERT_EQ(Importar(Pedido("124")), "");
        const std::string cliente = Fila("SELECT CLIENTE_ FROM PS_CLIENTE WHERE ID_CLIENT = 2");
        const std::string datos =
            Fila("SELECT CLIENTE_, COALESCE(NOMBRE, ''), COALESCE(NIF, ''), COALESCE(DIRECCION, ''), "
                 "COALESCE(CPOSTAL, ''), COALESCE(POBLACION, ''), COALESCE(PROVINCIA, ''), COALESCE(NOMCOMERCIAL, '') "
                 "FROM CLIENTE WHERE CLIENTE_ = " + cliente);
        if (*c.filas == '\0')
            EXPECT_EQ(Fila("SELECT NOMBRE FROM CLIENTE WHERE CLIENTE_ = " + cliente), "Nerea Ibáñez");
        else
            EXPECT_EQ(datos, "50|Ibáñez Nerea|B26000001|Calle Vieja 1|26001|Logroño|La Rioja|Tienda Nerea");
        EXPECT_EQ(Filas("SELECT TIPO_, NUMEROSALIDA_, CLIENTE_, NOMCLI, NIFCLI, DIRECCIONCLI, CPOSTALCLI, "
                        "POBLACIONCLI, PROVINCIACLI, NOMCOMERCIALCLI FROM SALIDAALMACEN ORDER BY TIPO_, NUMEROSALIDA_"),
                  (std::vector<std::string>{"9|1|" + datos, "9|2|" + datos, "10|1|" + datos, "10|2|" + datos}));
        EXPECT_EQ(Filas("SELECT NUMEROSALIDA_, REFERENCIA FROM SALIDAALMACEN WHERE TIPO_ = 10 ORDER BY 1"),
                  (std::vector<std::string>{"1|N/Ped: 0001/0000001", "2|N/Ped: 0001/0000002"}));
        EXPECT_EQ(Fila("SELECT SIGPEDIDOVENTA, SIGALBARANVENTA FROM SERIE WHERE SERIE_ = 1"), "3|3");
    }
}

TEST_F(ImportarPedido, FaultsLeaveNothingAndTheNextPassImportsTheOrderOnce) {
    struct Caso {
        const char* nombre;
        testsupport::Fault fallo;       // on the shop
        std::map<std::string, std::string> cambios;  // a malformed order
        const char* restriccion;        // a database failure while serving
        const char* mensaje;
    };
    testsupport::Fault error500;
    error500.pathPrefix = "/api/customers/2";
    error500.status = 500;
    error500.body = "<html>Internal Server Error</html>";
    // The shop's front server gives up waiting for the address list.
    testsupport::Fault lento;
    lento.pathPrefix = "/api/addresses";
    lento.status = 504;
    lento.body = "<html>Gateway Time-out</html>";
    testsupport::Fault cortado;
    cortado.pathPrefix = "/api/customers/2";
    cortado.malformed = true;
    // A maintenance page answered with 200: well-formed, but no record.
    auto mantenimiento = [](const char* ruta) {
        testsupport::Fault f;
        f.method = "GET";
        f.pathPrefix = ruta;
        f.status = 200;
        f.contentType = "text/html";
        f.body = "<html><body><p>Tienda en mantenimiento</p></body></html>";
        return f;
    };
    const Caso casos[] = {
        {"maintenance page for the customer", mantenimiento("/api/customers/2"), {}, nullptr,
         "La tienda no ha devuelto el registro customers/2"},
        {"maintenance page for the address list", mantenimiento("/api/addresses"), {}, nullptr,
         "La tienda no ha devuelto la lista addresses"},
        {"maintenance page for the country", mantenimiento("/api/countries"), {}, nullptr,
         "La tienda no ha devuelto el registro countries/"},
        {"500 on the customer", error500, {}, nullptr, "500"},
        {"time-out on an address", lento, {}, nullptr, "504"},
        {"customer document cut in half", cortado, {}, nullptr, ""},
        {"malformed amount", {}, {{"total_paid_tax_incl", "62,92x"}}, nullptr, "total_paid_tax_incl"},
        {"database error while serving", {}, {}, "CHECK (TIPO_ <> 10)", "Error al guardar el pedido 123: "},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        PrepararPedido();
        if (c.fallo.status != 0 || c.fallo.malformed) shop_.AddFault(c.fallo);
        if (c.restriccion)
            bd_->Exec(std::string("ALTER TABLE SALIDAALMACEN ADD CONSTRAINT CHK_FALLO ") + c.restriccion + ";");
        const std::string vacio = Huella();

        const std::string error = Importar(Pedido("123", c.cambios));
        EXPECT_NE(error, "");
        EXPECT_THAT(error, HasSubstr(c.mensaje));
        EXPECT_EQ(Huella(), vacio);
        EXPECT_EQ(Cuenta("VENCIMIENTO"), "0");

        shop_.Server().ClearFaults();
        if (c.restriccion) bd_->Exec("ALTER TABLE SALIDAALMACEN DROP CONSTRAINT CHK_FALLO;");
        EXPECT_EQ(Importar(Pedido("123")), "");
        EXPECT_EQ(Huella(), "1|1|1|1|1|1");
        EXPECT_NE(Importar(Pedido("123")), "");
        EXPECT_EQ(Huella(), "1|1|1|1|1|1");
    }
}

TEST_F(ImportarPedido, TwoImportsOfTheSameOrderAtOnceImportItOnce) {
    PrepararPedido();
    db::Database otra;
    otra.SetDatabaseName(bd_->Path());
    otra.Open();
    std::vector<std::string> errores(2);
    {
        db::Transaction tr1(bd_->Db(), {"read_committed", "rec_version", "nowait"});
        db::Transaction tr2(otra, {"read_committed", "rec_version", "nowait"});
        db::Query q1(bd_->Db(), tr1);
        db::Query q2(otra, tr2);
        std::atomic<int> listos{0};
        auto importar = [&](db::Query& q, std::string& error) {
            ++listos;
            while (listos.load() < 2) std::this_thread::yield();
            error = Importar(Pedido("123"), q);
        };
        std::thread a(importar, std::ref(q1), std::ref(errores[0]));
        std::thread b(importar, std::ref(q2), std::ref(errores[1]));
        a.join();
        b.join();
    }
    otra.Close();
    EXPECT_EQ((errores[0].empty() ? 1 : 0) + (errores[1].empty() ? 1 : 0), 1) << errores[0] << " / " << errores[1];
    EXPECT_EQ(Huella(), "1|1|1|1|1|1");
}

TEST_F(ImportarPedido, TheOrderTotalIsWhatTheShopChargedPricedWithOrWithoutVat) {
    // The rows (a shirt and two mugs), shipping 12.10 and wrapping 2.42 as
    // the shop rounds them. With prices entered with VAT the net prices
    // carry six decimals and each line's base rounds away from its VAT;
    // with prices entered without VAT the shop rounds each unit's price
    // with VAT.
    struct Caso {
        const char* nombre;
        const char *excl1, *incl1, *excl2, *incl2;
        const char* pagado;
    } casos[] = {
        {"entered with VAT", "19.834711", "24.000000", "9.917355", "12.000000", "62.520000"},
        {"entered without VAT", "2.500000", "3.025000", "2.500000", "3.025000", "23.610000"},
        {"entered with VAT, no rounding apart", "19.834711", "24.000000", "19.834711", "24.000000", "86.520000"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        PrepararPedido();
        ASSERT_EQ(Importar(Pedido("123", {{"fila1_excl", c.excl1},
                                          {"fila1_incl", c.incl1},
                                          {"fila2_excl", c.excl2},
                                          {"fila2_incl", c.incl2},
                                          {"total_paid_tax_incl", c.pagado}})),
                  "");
        const long long cobrado = std::llround(std::stod(c.pagado) * 100);
        auto centimos = [&](const std::string& sql) { return std::llround(std::stod(Fila(sql)) * 100); };
        EXPECT_EQ(centimos("SELECT TOTAL FROM SALIDAALMACEN WHERE TIPO_ = 9"), cobrado);
        EXPECT_EQ(centimos("SELECT ANTICIPOTOTAL FROM SALIDAALMACEN WHERE TIPO_ = 9"), cobrado);
        EXPECT_EQ(centimos("SELECT TOTAL FROM SALIDAALMACEN WHERE TIPO_ = 10"), cobrado);
        EXPECT_EQ(centimos("SELECT V.IMPORTE FROM VENCIMIENTO V JOIN VTOANTICOBRO C ON C.VENCIMIENTO_ = V.VENCIMIENTO_"),
                  cobrado);
        EXPECT_EQ(Huella(), "1|1|1|1|1|1");
    }
}

}  // namespace
