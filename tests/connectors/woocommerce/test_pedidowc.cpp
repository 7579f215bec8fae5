// The WooCommerce order import on a real database and the HTTPS stand-in:
// the main road (lines, variation, fee, carriage VAT, delivery note, advance,
// link), guest orders, customers linked or created, the VAT matching, the
// refusals, and faults of the shop and of the database half-way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "shopdata/RestWC.h"
#include "tests/connectors/woocommerce/PedidosWC.h"

using nlohmann::json;
using pedidoswc::Linea;
using pedidoswc::Cuadrar;
using pedidoswc::Pedido;
using testsupport::Fault;
using ::testing::HasSubstr;

namespace {

// An empty subclass, so that the suite gets its own name inside this anonymous namespace. The
// tests lean on what the base fixture offers: Preparar sets up the database and settings, Importar
// and Fallo run one import, and Uno, Filas and Escrito read back what it stored.
class PedidoWC : public pedidoswc::PedidosWC {};

TEST(PorcentajeIvaTienda, RoundsToTheERPsVatTypes) {
    struct Caso {
        float entrada;
        bool variasTasas;
        float salida;
    } casos[] = {
        {20.96f, false, 21}, {10.3f, false, 10.5f}, {10.2f, false, 10}, {5.2f, false, 5},
        {21.04f, false, 21}, {26.24f, true, 26.2f}, {11.44f, true, 11.4f}, {0, false, 0},
    };
    for (const Caso& c : casos)
        EXPECT_FLOAT_EQ(TJsonTransform::PorcentajeIvaTienda(c.entrada, c.variasTasas), c.salida)
            << c.entrada << (c.variasTasas ? " two taxes" : " one tax");
}

TEST_F(PedidoWC, PaidOrderBecomesAServedOrderWithItsLinesCarriageAdvanceAndLink) {
    Preparar();
    // Customer 7 of the shop is already linked to ERP customer 9000.
    bd_->Exec("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (7, 9000, 'S');");
    // Pedido builds a sample order from its id and its shop customer. The amounts in its default
    // form add up to 70.71, the figure that the checks on the total and on the advance rely on.
    EXPECT_EQ(Importar(Pedido(1301, 7)), "1/1");

    // TIPO_ 9 is the order and 10 its delivery note; both live in SALIDAALMACEN, so each query has
    // to filter by type. Joining the columns into one string compares the whole header at once and
    // shows any difference in a single failure.
    EXPECT_EQ(Uno("SELECT TIPO_ || '|' || CLIENTE_ || '|' || FORMAPAGO_ || '|' || FORMAENVIO_ || '|' || PORTES || "
                  "'|' || CODIVAPORTES || '|' || REFERENCIA || '|' || ENVIO_CPOSTAL || '|' || SERVIDO "
                  "FROM SALIDAALMACEN WHERE TIPO_ = 9"),
              "9|9000|3|MRW|10.00000000000000|1|wc_order_1301abc-1301|28013|1");
    // Three product lines and then the fee, which becomes an ordinary line with the article COM.
    // ORDER BY NUM_LIN makes the order of the lines part of the check.
    EXPECT_EQ(Filas("SELECT ARTICULO_ || '|' || CANTIDAD || '|' || IVA FROM LINEASALIDA WHERE TIPO_ = 9 "
                    "ORDER BY NUM_LIN"),
              (std::vector<std::string>{"LIB|2.000000000000000|10.00000000000000",
                                        "TAZ|1.000000000000000|21.00000000000000",
                                        "CAM|1.000000000000000|21.00000000000000",
                                        "COM|1.000000000000000|21.00000000000000"}));
    // The variation's line stands for its variant (size M).
    EXPECT_EQ(Uno("SELECT NUM_LIN || '|' || VALOR_ FROM VAL_PROP_LIN_SAL WHERE TIPO_ = 9"), "2|M");
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), "1");
    // COALESCE turns a null REFERENCIA into '~', so the empty end of the expected text proves that
    // an empty string was stored and not a null.
    EXPECT_EQ(Uno("SELECT ID_ORDER || '|' || TIPO || '|' || SERIE_ || '|' || NUMERO_ || '|' || "
                  "COALESCE(REFERENCIA, '~') FROM PS_PEDIDO"),
              "1301|9|1|1|");
    EXPECT_NEAR(std::stod(Uno("SELECT TOTAL FROM SALIDAALMACEN WHERE TIPO_ = 9")), 70.71, 0.005);
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM VTOANTICOBRO"), "1");
    // The join goes through VTOANTICOBRO, so the amount read belongs to the receivable recorded as
    // the advance and not to some other one.
    EXPECT_NEAR(std::stod(Uno("SELECT V.IMPORTE FROM VENCIMIENTO V JOIN VTOANTICOBRO C ON "
                              "C.VENCIMIENTO_ = V.VENCIMIENTO_")),
                70.71, 1e-9);
    EXPECT_THAT(Mensajes(), ::testing::Contains("El pedido se sirve a albarán (configuración adicional del módulo)"));

    // A rerun finds it imported and writes nothing.
    const std::string antes = Escrito();
    // Fallo hands back the text of the import's error, or an empty string when the import
    // succeeds. The snapshot from Escrito before and after shows that the refusal came without a
    // write.
    EXPECT_EQ(Fallo(Pedido(1301, 7)), "El pedido 1301 ya ha sido importado a Quilto ERP con anterioridad.");
    EXPECT_EQ(Escrito(), antes);
}

TEST_F(PedidoWC, NoServirLeavesTheOrderUnservedButLinked) {
    Preparar("No servir pedidos=1\n");
    json p = Pedido(1302, 0);
    // Cash on delivery maps to payment method 4 where the unchanged order maps to 3, and nothing
    // has been paid yet, so no row may appear in VTOANTICOBRO. The link in PS_PEDIDO is still
    // written, since it is what stops a second import of the same order.
    p["payment_method"] = "cod";
    Importar(p);
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), "0");
    EXPECT_EQ(Uno("SELECT SERVIDO || '|' || FORMAPAGO_ FROM SALIDAALMACEN WHERE TIPO_ = 9"), "0|4");
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM PS_PEDIDO"), "1");
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM VTOANTICOBRO"), "0");
    EXPECT_THAT(Mensajes(),
                ::testing::Contains("El pedido no se sirve a albarán (configuración adicional del módulo)"));
}

TEST_F(PedidoWC, GuestOrderTakesTheBuyerIntoTheDefaultCustomersCopy) {
    Preparar();
    // Shop customer 0 is a guest. The order then goes to the default customer 9000, and the
    // buyer's name, e-mail, province and postcode are kept in the document's own columns.
    json p = Pedido(1303, 0);
    p["billing"]["first_name"] = "F";
    p["billing"]["last_name"] = "L";
    p["billing"]["email"] = "E";
    Importar(p);
    // The order and its delivery note alike.
    for (const char* tipo : {"9", "10"})
        EXPECT_EQ(Uno(std::string("SELECT CLIENTE_ || '|' || NOMCLI || '|' || PROVINCIACLI || '|' || CPOSTALCLI "
                                  "FROM SALIDAALMACEN WHERE TIPO_ = ") + tipo),
                  "9000|F L (E)|Madrid|28013")
            << tipo;
    // The default customer's own row stays as it was.
    EXPECT_EQ(Uno("SELECT NOMBRE || '|' || PROVINCIA FROM CLIENTE WHERE CLIENTE_ = 9000"), "Clientes web|Álava");

    // Outside Spain the default customer's province text stays.
    json fuera = Pedido(1304, 0);
    // With a country other than Spain the shop's province is not translated, so PROVINCIACLI keeps
    // the Álava of customer 9000. The query picks the order by the end of its reference because
    // order 1303 is still in the database.
    fuera["billing"]["country"] = "FR";
    Importar(fuera);
    EXPECT_EQ(Uno("SELECT PROVINCIACLI FROM SALIDAALMACEN WHERE TIPO_ = 9 AND REFERENCIA LIKE '%-1304'"), "Álava");
}

TEST_F(PedidoWC, UnlinkedCustomerIsLinkedByEmailWithoutCreatingOne) {
    // The stored e-mail differs from the buyer's in upper and lower case, so the match must ignore
    // case. A strict comparison would create a third customer, and the count of 2 below (9000 and
    // 6001) would fail.
    Preparar("VerificarClientes=1\n",
             "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, EMAIL, ACTIVO) VALUES (6001, 'Nerea', 'NEREA@Example.com', 'S');");
    Importar(Pedido(1305, 7));
    EXPECT_EQ(Uno("SELECT ID_CLIENT || '|' || CLIENTE_ || '|' || ENLAZADO FROM PS_CLIENTE"), "7|6001|S");
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM CLIENTE"), "2");
    EXPECT_EQ(Uno("SELECT CLIENTE_ FROM SALIDAALMACEN WHERE TIPO_ = 9"), "6001");
}

TEST_F(PedidoWC, AnEmailMatchLinkedToAnotherShopCustomerIsNotTakenOver) {
    // 6001 stands for shop customer 99; a second ERP customer with the
    // e-mail, when there is one, is free and taken instead.
    struct Caso {
        // Expected results of each round: enlaces holds the rows of PS_CLIENTE sorted by shop id,
        // cliente the code the order must carry, and aviso whether a warning names shop customer
        // 99. When the sole match is taken, a new customer is created with code 1.
        const char* nombre;
        std::string filas;
        std::vector<std::string> enlaces;
        std::string cliente;
        bool aviso;
    } casos[] = {
        {"only match taken", "", {"7|1", "99|6001"}, "1", true},
        {"another match free",
         "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, EMAIL, ACTIVO) VALUES (6002, 'Nerea', 'Nerea@example.com', 'S');",
         {"7|6002", "99|6001"},
         "6002",
         false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Preparar("VerificarClientes=1\n",
                 "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, EMAIL, ACTIVO) VALUES (6001, 'Nerea', 'nerea@example.com', "
                 "'S');"
                 "INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (99, 6001, 'S');" +
                     c.filas);
        Importar(Pedido(1306, 7));
        // The row 99|6001 must survive in both cases. Moving it to customer 7 would send the later
        // orders of shop customer 99 to the wrong place.
        EXPECT_EQ(Filas("SELECT ID_CLIENT || '|' || CLIENTE_ FROM PS_CLIENTE ORDER BY ID_CLIENT"), c.enlaces);
        EXPECT_EQ(Uno("SELECT CLIENTE_ FROM SALIDAALMACEN WHERE TIPO_ = 9"), c.cliente);
        EXPECT_EQ(Aviso("ya está enlazado al cliente 99"), c.aviso);
    }
}

TEST_F(PedidoWC, UnmatchedCustomerIsCreatedWithAddressLinkAndTheSurchargeOfItsRole) {
    // PerfilRE names the shop role whose customers carry the surcharge. Rol gives customer 7 that
    // role in the shop, so the new ERP customer must come out with CONRECARGO 'S'.
    Preparar("VerificarClientes=1\nPerfilRE=mayorista\n");
    Rol(7, "mayorista");

    Importar(Pedido(1307, 7));
    EXPECT_EQ(Uno("SELECT CLIENTE_ || '|' || NOMBRE || '|' || NIF || '|' || CONRECARGO || '|' || PAIS_ || '|' || "
                  "PROVINCIA_ || '|' || OBSERVACIONES FROM CLIENTE WHERE CLIENTE_ <> 9000"),
              "1|Nerea Ibáñez|12345678Z|S|724|28|Cliente importado desde WooCommerce.");
    EXPECT_EQ(Uno("SELECT CLIENTE_ || '|' || NUMERO || '|' || ENVIO_DIRECCION || '|' || ENVIO_CPOSTAL FROM "
                  "DIRECCIONENVIO"),
              "1|1|Calle Mayor 12 3º B|28013");
    EXPECT_EQ(Uno("SELECT ID_CLIENT || '|' || CLIENTE_ FROM PS_CLIENTE"), "7|1");
    EXPECT_EQ(Uno("SELECT CLIENTE_ FROM SALIDAALMACEN WHERE TIPO_ = 9"), "1");
    // The role was asked with the customer's id in the address.
    bool pedido = false;
    // The role is not part of the order, so the import has to ask the shop for it. Searching the
    // recorded requests for the exact path proves that customer 7 was asked for and not the whole
    // list.
    for (const auto& r : tienda_.shop->Requests()) pedido = pedido || r.path == "/wp-json/wc/v3/customers/7";
    EXPECT_TRUE(pedido);
}

TEST_F(PedidoWC, AdvanceRecordsWhatTheShopSaysWasPaid) {
    // The customer's 10 % discount makes the ERP total lower than what was
    // paid; a payment that is not the order's total (more than the shop's
    // rounding apart) is recorded as paid.
    struct Caso {
        // An anticipo of -1 is a mark and not an amount: the advance is then compared with the
        // total the ERP worked out, which is read after the import.
        std::string ajustes;
        std::string total;
        double anticipo;
    } casos[] = {
        {"", "70.50", 70.50},
        {"Aplicar Tarifa Cliente=1\n", "70.71", -1},
    };
    for (const Caso& c : casos) {
        Preparar(c.ajustes, "UPDATE CLIENTE SET DTO = 10 WHERE CLIENTE_ = 9000;");
        json p = Pedido(1308, 0);
        // The line goes from 20.00 + 2.00 to 19.81 + 1.98, which is 21.79 or 0.21 less, and 70.71
        // - 0.21 is the 70.50 of the case. The document has to keep adding up, or the import would
        // refuse it before it reached the advance.
        if (c.total == "70.50") {
            // A coupon took 0.21 off the first line in the shop; the ERP
            // prices it at its unit price.
            p["line_items"][0]["total"] = "19.81";
            p["line_items"][0]["taxes"][0]["total"] = "1.98";
        }
        p["total"] = c.total;
        Importar(p);
        const double total = std::stod(Uno("SELECT TOTAL FROM SALIDAALMACEN WHERE TIPO_ = 9"));
        const double esperado = c.anticipo < 0 ? total : c.anticipo;
        EXPECT_NEAR(std::stod(Uno("SELECT V.IMPORTE FROM VENCIMIENTO V JOIN VTOANTICOBRO C ON "
                                  "C.VENCIMIENTO_ = V.VENCIMIENTO_")),
                    esperado, 1e-9)
            << c.ajustes;
        // Both cases expect the warning, because in both the shop's figure differs from the ERP
        // total. It quotes the amount as the shop wrote it.
        EXPECT_TRUE(Aviso("se ha pagado en la tienda con " + c.total)) << c.ajustes;
    }
}

TEST_F(PedidoWC, RefusalsWriteNothing) {
    // Each case changes either a setting, through ajustes, or the order, through cambiar, and
    // gives the exact message expected. An empty mensaje means that any text will do, as for the
    // quantity "dos", where the wording is left open.
    struct Caso {
        const char* nombre;
        std::string ajustes;
        std::function<void(json&)> cambiar;
        std::string mensaje;
    } casos[] = {
        {"no series", "Serie PrestaShop=\n", [](json&) {},
         "Error al importar pedidos: la serie o almacén por defecto no están asignados en el Tendalia."},
        {"no warehouse", "Almacen PrestaShop=\n", [](json&) {},
         "Error al importar pedidos: la serie o almacén por defecto no están asignados en el Tendalia."},
        {"no default customer", "", [](json& p) { p["customer_id"] = 0; },
         "No es posible importar el pedido debido a que no hay asignado un cliente por defecto en la "
         "configuración del Tendalia"},
        {"product not linked", "", [](json& p) { p["line_items"][1]["product_id"] = 4444; },
         "Error al importar el pedido 1310. El artículo con ID 4444 no está enlazado a Quilto ERP."},
        {"variation not linked", "", [](json& p) { p["line_items"][2]["variation_id"] = 5555; },
         "Error al importar el pedido 1310. La combinación 5555 del artículo 1201 no está enlazada a Quilto ERP."},
        {"deleted product", "", [](json& p) { p["line_items"][0]["product_id"] = 0; },
         "No es posible importar el pedido 1310. Contiene artículos que se han eliminado de WooCommerce y no es "
         "posible detectar el artículo correspondiente en Quilto ERP."},
        {"two taxes without surcharge", "",
         [](json& p) { p["line_items"][0]["taxes"].push_back({{"id", 2}, {"total", "0.28"}}); },
         "Error al importar el pedido 1310El artículo con ID 1210 tiene más de 1 tasa aplicada y el cliente en "
         "Quilto ERP no tiene recargo de equivalencia activado."},
        {"no such VAT", "", [](json& p) { p["line_items"][0]["taxes"][0]["total"] = "0.80"; },
         "Error al importar el pedido 1310: El artículo con ID 1210 se ha vendido con 4.00% de IVA y este tipo de "
         "IVA no existe en Quilto ERP."},
        {"carriage VAT", "", [](json& p) { p["shipping_lines"][0]["taxes"][0]["total"] = "0.40"; },
         "Error al importar el pedido 1310: El IVA de los portes es 4.00% y este tipo de IVA no existe en Quilto "
         "ERP."},
        {"no fee article", "ArtComisiones=\n", [](json&) {},
         "Error al importar el pedido 1310: No se ha especificado artículo para las comisiones del pedido en "
         "configuración."},
        {"no receivables concept", "ConceptoCobro=77\n", [](json&) {},
         "Error al guardar el pedido 1310: El concepto de cartera 77 no existe en la base de datos. Debes de "
         "seleccionar un concepto de cartera válido en Configuración -> Importación"},
        {"quantity not a number", "", [](json& p) { p["line_items"][0]["quantity"] = "dos"; }, ""},
        {"lines not a list", "", [](json& p) { p["line_items"] = "x"; },
         "El pedido 1310 de WooCommerce tiene \"line_items\" que no es una lista."},
        {"not an object", "", [](json& p) { p = json::array({1, 2}); },
         "El pedido recibido de WooCommerce no es un objeto JSON."},
    };
    for (const Caso& c : casos) {
        Preparar(c.ajustes);
        bd_->Exec("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (7, 9000, 'S');");
        // Preparar assigns a default customer, so this case has to clear it afterwards. Its order
        // also becomes a guest order, since a linked customer would never need the default one.
        if (std::string(c.nombre) == "no default customer") Ajuste("WooCommerce", "Cliente Defecto", "");
        // The snapshot is taken after the link row is inserted, so that the setup itself does not
        // count as something the import wrote.
        const std::string antes = Escrito();
        json p = Pedido(1310, 7);
        c.cambiar(p);
        // Each case is refused for what it changes, not for a total left behind.
        Cuadrar(p);
        const std::string m = Fallo(p);
        if (c.mensaje.empty())
            EXPECT_FALSE(m.empty()) << c.nombre;
        else
            EXPECT_EQ(m, c.mensaje) << c.nombre;
        // Some refusals come late: the missing receivables concept is reported while the order is
        // being saved. The unchanged snapshot and the closed transaction show that even then the
        // work was rolled back and the connection left ready for the next import.
        EXPECT_EQ(Escrito(), antes) << c.nombre;
        EXPECT_FALSE(query_->GetTransaction().InTransaction()) << c.nombre;
    }
}

// The shop's own document must hold together before anything is written:
// its lines (after coupons), shipping and fees with their taxes against its
// total, every quantity positive, every amount a number the ERP can hold.
// Within a cent per line (the shop's rounding) the order is taken.
TEST_F(PedidoWC, AnOrderThatDoesNotAddUpIsRefusedWithNothingWritten) {
    struct Caso {
        const char* nombre;
        std::function<void(json&)> cambiar;
        std::string mensaje;  // empty: imported
    };
    const Caso casos[] = {
        {"negative quantity",
         [](json& p) {
             // One million units at 10.00 with 10 % VAT, all negative, and Cuadrar then makes the
             // total agree. The sign of the quantity is left as the sole reason to refuse the
             // order.
             p["line_items"][0]["quantity"] = -1000000;
             p["line_items"][0]["total"] = "-10000000.00";
             p["line_items"][0]["taxes"][0]["total"] = "-1000000.00";
             Cuadrar(p);
         },
         "Error al importar el pedido 1312: la cantidad de la línea 1 no es positiva (-1000000)."},
        {"zero quantity", [](json& p) { p["line_items"][1]["quantity"] = 0; },
         "Error al importar el pedido 1312: la cantidad de la línea 2 no es positiva (0)."},
        {"shipping only",
         [](json& p) {
             // The shipping alone comes to 12.10 (10.00 with 21 % VAT), which does not match 34.95
             // either. The message expected is the one about missing lines, so that check has to
             // run before the sum is compared with the total.
             p["line_items"] = json::array();
             p["fee_lines"] = json::array();
             p["total"] = "34.95";
         },
         "Error al importar el pedido 1312: el pedido no tiene líneas de artículos."},
        {"total 1e308", [](json& p) { p["total"] = "1e308"; },
         "Error al importar el pedido 1312: el total (total) (1e+308) supera el máximo que admite Quilto ERP."},
        {"a line of 1e308",
         [](json& p) {
             // Line and total are both beyond the limit, and the message must name the line: the
             // amounts of the lines are checked before the total.
             p["line_items"][0]["total"] = "1e308";
             p["total"] = "1e308";
         },
         "Error al importar el pedido 1312: el importe de la línea 1 (1e+308) supera el máximo que admite Quilto "
         "ERP."},
        {"total not a number", [](json& p) { p["total"] = "NaN"; },
         "Error al importar el pedido 1312: el total (total) no es un número válido."},
        {"total above the lines", [](json& p) { p["total"] = "80.71"; },
         "Error al importar el pedido 1312: sus líneas y cargos menos los descuentos suman 70.71 y la tienda indica "
         "un total de 80.71."},
        {"a fee the total does not show", [](json& p) { p["total"] = "68.29"; },
         "Error al importar el pedido 1312: sus líneas y cargos menos los descuentos suman 70.71 y la tienda indica "
         "un total de 68.29."},
        {"a cent per line apart", [](json& p) { p["total"] = "70.75"; }, ""},
    };
    // The three cases on the total start from lines that add up to 70.71. A total of 80.71 is
    // 10.00 too high, and 68.29 is 2.42 too low, which is a fee of 2.00 with its 21 % VAT. A total
    // of 70.75 is only 0.04 away, within a cent for each line, and is imported.
    for (const Caso& c : casos) {
        Preparar();
        bd_->Exec("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (7, 9000, 'S');");
        const std::string antes = Escrito();
        json p = Pedido(1312, 7);
        c.cambiar(p);
        if (c.mensaje.empty()) {
            Importar(p);
            EXPECT_EQ(Uno("SELECT COUNT(*) FROM PS_PEDIDO"), "1") << c.nombre;
            continue;
        }
        EXPECT_EQ(Fallo(p), c.mensaje) << c.nombre;
        EXPECT_EQ(Escrito(), antes) << c.nombre;
        // LINEASALIDA is counted on its own as well, so that no line can be left behind without
        // its header.
        EXPECT_EQ(Uno("SELECT COUNT(*) FROM LINEASALIDA"), "0") << c.nombre;
        EXPECT_FALSE(query_->GetTransaction().InTransaction()) << c.nombre;
    }
}

TEST_F(PedidoWC, DefaultCustomerThatDoesNotExistIsQuoted) {
    Preparar();
    // The setting is changed after Preparar, so customer 9000 exists but is no longer the one
    // chosen. The message must quote 4242, which tells the user which setting to correct.
    Ajuste("WooCommerce", "Cliente Defecto", "4242");
    EXPECT_EQ(Fallo(Pedido(1311, 0)), "No es posible importar al pedido, el cliente 4242 seleccionado como cliente "
                                      "por defecto no existe en Quilto ERP");
}

// The shop failing while the customer is created, and the database failing
// while the order is served: nothing stays, and the next pass imports the
// order exactly once.
TEST_F(PedidoWC, FaultsLeaveNothingAndTheNextPassImportsOnce) {
    // Builds a fault for GET requests under the customers path. Orders and other paths are
    // untouched, so the import fails exactly where it asks the shop about the buyer.
    auto fallo = [](int status, std::string cuerpo, int demoraMs, bool cortado, std::string prefijo) {
        Fault f;
        f.method = "GET";
        f.pathPrefix = "/wp-json/wc/v3/customers";
        f.status = status;
        f.body = std::move(cuerpo);
        f.delay = std::chrono::milliseconds(demoraMs);
        f.malformed = cortado;
        f.bodyPrefix = std::move(prefijo);
        return f;
    };
    struct Caso {
        const char* nombre;
        Fault fallo;
        bool baseFalla;
    } casos[] = {
        {"500 on the customer", fallo(500, R"({"code":"internal_server_error"})", 0, false, ""), false},
        {"time-out", fallo(0, "", 3000, false, ""), false},
        {"malformed JSON", fallo(0, "", 0, true, ""), false},
        {"stray text", fallo(0, "", 0, false, "<br>Warning"), false},
        {"database while serving", Fault{}, true},
    };
    for (const Caso& c : casos) {
        // PerfilRE matters here: it makes the import ask the shop for the customer's role, and
        // that is the request the faults hit. The short response time-out lets the 3000 ms delay
        // of the second case run past it without a long test.
        Preparar("PerfilRE=mayorista\nTimeout respuesta=1\nUrl webservice=1\n");
        const std::string antes = Escrito();
        if (c.baseFalla) {
            bd_->Exec("CREATE EXCEPTION E_FALLO 'fallo de prueba';");
            // The trigger fires on the second line of the delivery note, when the order and the
            // note's first line have already been inserted. The rollback therefore has real rows
            // to undo. SET TERM changes the terminator because the trigger's body contains
            // semicolons of its own.
            bd_->Exec("SET TERM ^ ;CREATE TRIGGER T_FALLO FOR LINEASALIDA BEFORE INSERT AS BEGIN IF (NEW.TIPO_=10 "
                      "AND NEW.NUM_LIN=2) THEN EXCEPTION E_FALLO; END^SET TERM ; ^");
        } else {
            tienda_.shop->AddFault(c.fallo);
        }
        const std::string m = Fallo(Pedido(1312, 7));
        EXPECT_FALSE(m.empty()) << c.nombre;
        // The consumer secret travels with the requests, so neither the error shown to the user
        // nor any line of the log may contain it, whichever way the request fails.
        EXPECT_EQ(m.find(tienda_.shop->GetOptions().consumerSecret), std::string::npos) << c.nombre;
        for (const auto& r : Log())
            EXPECT_EQ(r.mensaje.find(tienda_.shop->GetOptions().consumerSecret), std::string::npos) << c.nombre;
        // A customer created for the order stays, so that the next pass
        // finds it linked; nothing of the order stays.
        EXPECT_EQ(Escrito(), c.baseFalla ? "2 1 1 0 0 0 0" : antes) << c.nombre << ": " << m;

        // The trigger would stop the second import too, so it has to go first. A shop fault is not
        // removed here: the test counts on the first import having used it up.
        if (c.baseFalla) bd_->Exec("DROP TRIGGER T_FALLO;");
        EXPECT_EQ(Fallo(Pedido(1312, 7)), "") << c.nombre;
        EXPECT_EQ(Fallo(Pedido(1312, 7)), "El pedido 1312 ya ha sido importado a Quilto ERP con anterioridad.");
        EXPECT_EQ(Uno("SELECT COUNT(*) || '|' || (SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9) || '|' || "
                      "(SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10) || '|' || "
                      "(SELECT COUNT(*) FROM PS_CLIENTE) FROM PS_PEDIDO"),
                  "1|1|1|1")
            << c.nombre;
    }
}

// Two imports of the same order at once, each on its own connection: one
// order, one delivery note and one link row, whatever the interleaving; the
// first round's customer (8) is not linked yet and is created once.
TEST_F(PedidoWC, TwoConcurrentImportsOfOneOrderStoreItOnce) {
    // Customer 7 is linked beforehand, so the second and third rounds contend for the order alone.
    // The first round uses customer 8 and contends for the new customer as well.
    Preparar();
    bd_->Exec("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (7, 9000, 'S');");
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        const json p = Pedido(1320 + vuelta, vuelta == 0 ? 8 : 7);
        std::string errores[2];
        auto importar = [&](int i) {
            // Each thread opens its own database, transaction and query, and shares nothing with
            // the other but the constant order. The inner block ends the query and the transaction
            // before Close is called on their connection.
            db::Database d;
            d.SetDatabaseName(bd_->Path());
            d.Open();
            {
                // With nowait a lock conflict raises an error at once instead of waiting for the
                // other transaction. The losing import can therefore fail at different points,
                // which is why its message is not compared.
                db::Transaction tr(d, {"read_committed", "rec_version", "nowait"});
                db::Query q(d, tr);
                TPedidoCliente pedido;
                try {
                    TJsonTransform::ImportarPedido(p, q, pedido);
                } catch (const std::exception& e) {
                    // The exception must be caught inside the thread, since one that leaves a
                    // thread's function ends the whole program. Each thread writes to its own
                    // element of errores, and both are read only after the joins, so no lock is
                    // needed.
                    errores[i] = e.what();
                }
            }
            d.Close();
        };
        std::thread a(importar, 0), b(importar, 1);
        a.join();
        b.join();
        // The two results of empty() must differ, which means that one import succeeded and the
        // other failed. Two successes would be a duplicate order, and two failures would leave it
        // unimported.
        EXPECT_TRUE(errores[0].empty() != errores[1].empty()) << errores[0] << " / " << errores[1];
        EXPECT_EQ(Uno("SELECT COUNT(*) FROM PS_PEDIDO WHERE ID_ORDER = " + std::to_string(1320 + vuelta)), "1");
    }
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 9"), "3");
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10"), "3");
    // Shop customer 8 is created once. Its code is the first free one, 1, or
    // 2 when both imports created it at the same moment: the one that met
    // the other's code took the next one, and the other gave way at the link.
    const auto enlaces = Filas("SELECT ID_CLIENT || '|' || CLIENTE_ FROM PS_CLIENTE ORDER BY ID_CLIENT");
    EXPECT_THAT(enlaces, ::testing::AnyOf(::testing::ElementsAre("7|9000", "8|1"), ::testing::ElementsAre("7|9000", "8|2")));
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM CLIENTE"), "2");
    // Both customers have a link: 9000 to shop customer 7 and the new one to 8. A customer created
    // by the losing import and left without a link would make the two counts differ.
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM CLIENTE C JOIN PS_CLIENTE P ON P.CLIENTE_ = C.CLIENTE_"), "2");
}

}  // namespace

namespace {

TEST_F(PedidoWC, NotesBoxesAndFeeQuantity) {
    struct Caso {
        const char* nombre;
        std::string ajustes;
        std::function<void(json&)> cambiar;
        std::string notas;
    } casos[] = {
        {"two coupons", "",
         [](json& p) {
             // The coupons add up to 3.00, yet the total of 70.71 is still accepted, since the
             // lines already carry their amounts after coupons and these entries only feed the
             // notes. The discounts are written as "1.00" and "2", so the notes must repeat the
             // shop's text without formatting it.
             p["coupon_lines"] = json::array({{{"code", "A"}, {"discount", "1.00"}}, {{"code", "B"}, {"discount", "2"}}});
             p["customer_note"] = "Por la tarde";
         },
         "Usado cupón de descuento (A) con descuento total de 1.00\nUsado cupón de descuento (B) con descuento total "
         "de 2\nPor la tarde"},
        {"litres win over coupons", "Litros Observaciones=1\n",
         [](json& p) {
             // With the litres setting on, the coupon text gives way to the litres, but the
             // customer's own note is still kept.
             p["coupon_lines"] = json::array({{{"code", "A"}, {"discount", "1.00"}}});
             p["customer_note"] = "Nota";
         },
         "Total litros del pedido (cantidad * litros ficha artículo): 4.5Nota"},
        {"no coupons key", "", [](json& p) { p.erase("coupon_lines"); }, ""},
    };
    for (const Caso& c : casos) {
        // LIB counts in boxes of 12 with 1.8 litres each: 30 units are 2
        // whole boxes and a quantity of 2.5, 4.5 litres.
        Preparar(c.ajustes, "INSERT INTO MAGNITUD (MAGNITUD_, DESCRIPCION, PORCAJAS) VALUES ('CJ', 'Cajas', 'S');"
                            "UPDATE ARTICULO SET MAGNITUD_ = 'CJ', FACTOR = 12 WHERE ARTICULO_ = 'LIB';"
                            "UPDATE ARTICULO SET LITROS = 1.8 WHERE ARTICULO_ = 'LIB';");
        json p = Pedido(1330, 0);
        p["line_items"][0]["quantity"] = 30;
        // A fee is charged as one amount, so its line keeps a quantity of 1 and no boxes even
        // though the shop says 3. The quantities can change here without Cuadrar, because the
        // check on the total goes by the amounts of the lines.
        p["fee_lines"][0]["quantity"] = 3;
        c.cambiar(p);
        Importar(p);
        EXPECT_EQ(Uno("SELECT COALESCE(OBSERVACIONES, '') FROM SALIDAALMACEN WHERE TIPO_ = 9"), c.notas)
            << c.nombre;
        EXPECT_EQ(Filas("SELECT CAJAS || '|' || CANTIDAD FROM LINEASALIDA WHERE TIPO_ = 9 AND ARTICULO_ IN ('LIB', "
                        "'COM') ORDER BY NUM_LIN"),
                  (std::vector<std::string>{"2.000000000000000|2.500000000000000", "0.000000000000000|1.000000000000000"}))
            << c.nombre;
    }
}

TEST_F(PedidoWC, ACustomerUpdateGoesWithTheOrderAndIsRolledBackWithIt) {
    Preparar("ActualizarDatosCliente=1\n",
             "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, ACTIVO, MUNICIPIO_) VALUES (6001, 'Antes', 'S', 0);"
             "INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (7, 6001, 'S');");
    // A concept that does not exist makes the import fail while saving, after the customer's data
    // have been handled. The name must still be "Antes": had the update been committed on its own,
    // the customer would have changed for an order that was never stored.
    Ajuste("PrestaShop", "ConceptoCobro", "77");
    EXPECT_THAT(Fallo(Pedido(1331, 7)), HasSubstr("El concepto de cartera 77 no existe"));
    EXPECT_EQ(Uno("SELECT NOMBRE FROM CLIENTE WHERE CLIENTE_ = 6001"), "Antes");
    // With a valid concept the same order goes through, so the earlier failure left no link
    // behind. The order carries the new name as well, so the update has to come before the
    // customer is copied into it.
    Ajuste("PrestaShop", "ConceptoCobro", "5");
    Importar(Pedido(1331, 7));
    EXPECT_EQ(Uno("SELECT NOMBRE FROM CLIENTE WHERE CLIENTE_ = 6001"), "Nerea Ibáñez");
    EXPECT_EQ(Uno("SELECT NOMCLI FROM SALIDAALMACEN WHERE TIPO_ = 9"), "Nerea Ibáñez");
}

TEST_F(PedidoWC, AnUnlinkedLineStopsTheLinesButTheFeesAreStillRead) {
    // In the first case two things are wrong, an unlinked product and no fee article, and the
    // message about the fee wins because fees are read even after the lines have stopped. The
    // second case has a fee article, so the message of the stop itself comes out.
    struct Caso {
        const char* nombre;
        std::string ajustes;
        std::string filas;
        std::string mensaje;
    } casos[] = {
        {"fees read after the stop", "ArtComisiones=\n", "",
         "Error al importar el pedido 1332: No se ha especificado artículo para las comisiones del pedido en "
         "configuración."},
        {"the stop's own message", "", "",
         "Error al importar el pedido 1332. El artículo con ID 4444 no está enlazado a Quilto ERP."},
        {"a product linked after the order", "", "UPDATE PS_ARTICULO SET FECHA = '2024-03-01 18:20:00' WHERE "
                                                 "ARTICULO_ = 'LIB';",
         "Error al importar el pedido 1332. Contiene artículos cuya fecha de importación a Quilto ERP es posterior "
         "a la fecha del pedido."},
    };
    for (const Caso& c : casos) {
        Preparar(c.ajustes, c.filas);
        json p = Pedido(1332, 0);
        // The case that brings its own SQL keeps the order as it is: there the product is linked,
        // but with a date later than the order's. The other two cases break the second line
        // instead.
        if (c.filas.empty()) {
            p["line_items"][1]["product_id"] = 4444;
            // The third line would be refused on its own; it is never read.
            p["line_items"][2]["taxes"][0]["total"] = "0.80";
            Cuadrar(p);
        }
        EXPECT_EQ(Fallo(p), c.mensaje) << c.nombre;
        EXPECT_EQ(Escrito(), "1 0 0 0 0 0 0") << c.nombre;
    }
}

}  // namespace

namespace {

// An order exactly as the shop serves it, read through the REST conventions.
TEST_F(PedidoWC, ASeedOrderReadFromTheShopIsImported) {
    Preparar();
    bd_->Exec("INSERT INTO PS_CLIENTE (ID_CLIENT, CLIENTE_, ENLAZADO) VALUES (7, 9000, 'S');");
    // The calls follow the order an import from the shop needs: the settings are read first, the
    // request is prepared on the client with them, and only then is it sent and its body parsed.
    const RestWC::TAjustes a = RestWC::LeerAjustes(*dm_);
    net::HttpClient cliente;
    const RestWC::TPeticion peticion =
        RestWC::PrepararLectura(*dm_, cliente, a, RestWC::TCredenciales::ClaveSecreto);
    const json pedido = RestWC::LeerJson(
        RestWC::Enviar(cliente, peticion, net::Method::Get, RestWC::Direccion(a, "orders/1301", false)).body);
    // An ASSERT, because importing anything but an object would only add a second, less clear
    // failure.
    ASSERT_TRUE(pedido.is_object());
    EXPECT_EQ(Importar(pedido), "1/1");
    EXPECT_EQ(Uno("SELECT REFERENCIA || '|' || PORTES || '|' || CODIVAPORTES FROM SALIDAALMACEN WHERE TIPO_ = 9"),
              "wc_order_1301abcDEF-1301|4.090000000000000|1");
    // This order has the same number as the sample built by Pedido but other contents: a single
    // line, in size S, and carriage of 4.09. The values read here show that the shop's document
    // was used.
    EXPECT_EQ(Uno("SELECT ARTICULO_ || '|' || (SELECT VALOR_ FROM VAL_PROP_LIN_SAL WHERE TIPO_ = 9) FROM LINEASALIDA "
                  "WHERE TIPO_ = 9"),
              "CAM|S");
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM VTOANTICOBRO"), "1");
}

}  // namespace

namespace {

// VAT and surcharge charged together match a VAT type by their sum.
TEST_F(PedidoWC, TwoTaxesOfACustomerWithSurchargeFindTheVatWithSurcharge) {
    Preparar("", "UPDATE CLIENTE SET CONRECARGO = 'S' WHERE CLIENTE_ = 9000;");
    json p = Pedido(1340, 0);
    // The carriage is 10.00, so 0.52 is a surcharge of 5.2 %, and with its 21 % VAT the sum is
    // 26.2. On the line, 2.00 and 0.28 over 20.00 are 10 % and 1.4 %, together 11.4. Each sum must
    // lead to one VAT type, whose parts are then stored apart as IVA and RECARGO.
    p["shipping_lines"][0]["taxes"].push_back({{"id", 2}, {"total", "0.52"}});
    p["line_items"][0]["taxes"] = json::array({{{"id", 1}, {"total", "2.00"}}, {{"id", 2}, {"total", "0.28"}}});
    Cuadrar(p);
    Importar(p);
    EXPECT_EQ(Uno("SELECT CODIVAPORTES FROM SALIDAALMACEN WHERE TIPO_ = 9"), "1");
    EXPECT_EQ(Uno("SELECT IVA || '|' || RECARGO FROM LINEASALIDA WHERE TIPO_ = 9 AND ARTICULO_ = 'LIB'"),
              "10.00000000000000|1.400000000000000");
}

}  // namespace

namespace {

// Half away from zero, to cents, as the shop rounds.
double Centimos(double x) { return std::round(x * 100 + (x >= 0 ? 1e-7 : -1e-7)) / 100; }
// The value goes through Centimos first because printing works on the binary number: 1.005 is held
// slightly below its decimal value and "%.2f" alone would print 1.00. The small nudge before
// rounding gives 1.01.
std::string Dos(double x) {
    char t[32];
    std::snprintf(t, sizeof t, "%.2f", Centimos(x));
    return t;
}

// A product line of the shop: quantity, unit price (with VAT when the shop
// enters prices with VAT) and VAT rate.
struct LineaCobrada {
    int producto;
    int cantidad;
    double unidad;
    double iva;
};

// An order whose lines and total are worked out as the shop works them: its
// line "total" and tax rounded to cents each, its "price" unrounded; with
// VAT entered, what each line charges is its price with VAT and the tax is
// the rest. Shipping 5.00 + 1.05; no fee.
json PedidoCobrado(int id, bool conIva, const std::vector<LineaCobrada>& lineas, std::string& cobrado) {
    // Customer 0 sends the order to the default customer. The sample's own lines and fee are
    // replaced below, so that every amount in the document comes from the list given.
    json p = Pedido(id, 0);
    p["prices_include_tax"] = conIva;
    p["line_items"] = json::array();
    // The same 5.00 and 1.05 are written into the shipping line further down. Change them
    // together, or the order stops adding up and is refused.
    double total = 5.00 + 1.05;
    for (const LineaCobrada& l : lineas) {
        double neto = 0, tasa = 0;
        if (conIva) {
            const double bruto = l.unidad * l.cantidad;
            // A mug at 24.00 with 21 % gives a net of 19.83, and the tax is the remaining 4.17.
            // Working the tax out from the rounded net would give 4.16 and a line of 23.99, a cent
            // less than the buyer paid.
            neto = Centimos(bruto / (1 + l.iva / 100));
            tasa = Centimos(bruto - neto);
            p["line_items"].push_back(Linea(l.producto, 0, l.cantidad, bruto / (1 + l.iva / 100) / l.cantidad,
                                            Dos(neto), {Dos(tasa).c_str()}));
        } else {
            // Each line is rounded by itself: 2.50 at 21 % has a tax of 0.525, which becomes 0.53,
            // so two such lines charge 6.06. Taxing their sum of 5.00 would give 6.05.
            neto = Centimos(l.unidad * l.cantidad);
            tasa = Centimos(neto * l.iva / 100);
            p["line_items"].push_back(Linea(l.producto, 0, l.cantidad, l.unidad, Dos(neto), {Dos(tasa).c_str()}));
        }
        total += neto + tasa;
    }
    p["fee_lines"] = json::array();
    p["shipping_lines"][0]["total"] = "5.00";
    p["shipping_lines"][0]["taxes"][0]["total"] = "1.05";
    // The total goes back to the caller as the same text that the order carries, so the test
    // compares with what the shop charged and not with a second calculation.
    cobrado = Dos(total);
    p["total"] = cobrado;
    return p;
}

TEST_F(PedidoWC, TheOrderTotalIsWhatTheShopChargedPricedWithOrWithoutVat) {
    // Mugs (1220) at 21 %, books (1210) at 10 %.
    struct Caso {
        const char* nombre;
        bool conIva;
        std::vector<LineaCobrada> lineas;
    } casos[] = {
        {"one line with VAT", true, {{1220, 1, 24.00, 21}}},
        {"three lines with VAT", true, {{1220, 1, 24.00, 21}, {1220, 1, 24.00, 21}, {1220, 1, 24.00, 21}}},
        {"quantities and rates with VAT", true, {{1210, 3, 9.99, 10}, {1220, 2, 7.95, 21}, {1220, 1, 2.99, 21}}},
        {"two lines without VAT", false, {{1220, 1, 2.50, 21}, {1220, 1, 2.50, 21}}},
        {"quantities without VAT", false, {{1220, 3, 0.85, 21}, {1210, 2, 1.15, 10}, {1220, 1, 2.50, 21}}},
    };
    int id = 1400;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Preparar();
        std::string cobrado;
        // The call to PedidoCobrado fills cobrado while the argument is being built, so the
        // variable may be read only after this line.
        ASSERT_EQ(Fallo(PedidoCobrado(++id, c.conIva, c.lineas, cobrado)), "");
        // Amounts are compared as whole cents, which keeps the number of decimals in the database
        // and the error of binary fractions out of the result.
        auto centimos = [&](const std::string& sql) { return std::llround(std::stod(Uno(sql)) * 100); };
        const long long esperado = std::llround(std::stod(cobrado) * 100);
        // Order, advance, delivery note and receivable must agree to the cent. For the third case
        // that is 29.97 + 15.90 + 2.99 plus 6.05 of shipping, 54.91 in all.
        EXPECT_EQ(centimos("SELECT TOTAL FROM SALIDAALMACEN WHERE TIPO_ = 9"), esperado);
        EXPECT_EQ(centimos("SELECT ANTICIPOTOTAL FROM SALIDAALMACEN WHERE TIPO_ = 9"), esperado);
        EXPECT_EQ(centimos("SELECT TOTAL FROM SALIDAALMACEN WHERE TIPO_ = 10"), esperado);
        EXPECT_EQ(centimos("SELECT V.IMPORTE FROM VENCIMIENTO V JOIN VTOANTICOBRO C ON C.VENCIMIENTO_ = V.VENCIMIENTO_"),
                  esperado);
        // The warning belongs to orders whose payment differs from the ERP total. Here it would
        // mean that a cent was lost in pricing and then covered up by the advance.
        EXPECT_FALSE(Aviso("se ha pagado en la tienda con"));
        EXPECT_EQ(Uno("SELECT COUNT(*) FROM PS_PEDIDO"), "1");
    }
}

}  // namespace
