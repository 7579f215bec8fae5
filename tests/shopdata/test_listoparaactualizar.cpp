// Readiness of products and combinations against the orders that the ERP
// has not imported yet, in both shops: which orders block an element, the
// failures that answer "not ready", the pages read, and the cost of a job
// pass counted in requests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "shopdata/PedidosPendientes.h"
#include "tests/shopdata/TiendaPrueba.h"

using testsupport::Fault;
using testsupport::PrestaShopStandIn;
using testsupport::StandInRequest;
using tiendaprueba::TiendaPrueba;
using tiendaprueba::TiendaWC;
using ::testing::HasSubstr;

namespace {

// Imported orders need a document of the ERP to point at.
const char* const kDocumento = "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 1);";

// Fixture for the readiness checks. Its helpers write the import rows and the accepted states
// straight into the ERP database, so a test can change them between two calls on the same data
// module.
class ListoParaActualizar : public TiendaPrueba {
protected:
    // Marks an order as imported with a PS_PEDIDO row that points at document 1/1/1. That document
    // comes from kDocumento, so CrearBase(kDocumento) has to run first; several orders may share
    // it.
    void Importado(int idPedido) {
        bd_->Exec("INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (" + std::to_string(idPedido) +
                  ", 1, 1, 1);");
    }
    // Replaces the whole list of accepted states. Without the DELETE, the states of an earlier
    // case would add to those of the next one. The list has an effect only while "Pedidos estado"
    // is 1.
    void EstadosAceptados(const std::vector<std::string>& estados) {
        bd_->Exec("DELETE FROM PS_CONFIG WHERE OPTION_NAME = 'ESTADOSPEDIDOS';");
        for (const auto& e : estados)
            bd_->Exec("INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '" + e + "');");
    }
    // Counts by the start of the path, so a list and a single record below it both count, whatever
    // their query string.
    int Peticiones(const std::vector<StandInRequest>& r, const std::string& ruta) {
        int n = 0;
        for (const auto& q : r) n += q.path.starts_with(ruta) ? 1 : 0;
        return n;
    }
};

// An order of the PrestaShop shape with one row per product:combination.
std::string PedidoPS(int id, const std::string& estado, const std::vector<std::pair<std::string, std::string>>& filas) {
    std::string xml = "<order><id>" + std::to_string(id) + "</id><current_state>" + estado +
                      "</current_state><associations><order_rows nodeType=\"order_row\" virtualEntity=\"true\">";
    // A combination of "0" stands for a product sold without one. An empty estado leaves an empty
    // current_state, which the failure test uses.
    for (const auto& [producto, combinacion] : filas)
        xml += "<order_row><id>1</id><product_id>" + producto + "</product_id><product_attribute_id>" + combinacion +
               "</product_attribute_id></order_row>";
    return xml + "</order_rows></associations></order>";
}

std::string Pedidos(const std::string& pedidos) { return "<prestashop><orders>" + pedidos + "</orders></prestashop>"; }

TEST_F(ListoParaActualizar, PrestaShopOrdersNotImportedBlockTheirElements) {
    // Orders 41 (state 2: product 7, combination 31) and 42 (state 3:
    // product 8) come from the fixtures; 43 holds product 57.
    PrestaShopStandIn shop;
    shop.Seed(Pedidos(PedidoPS(43, "2", {{"57", "0"}})));
    CrearPS(shop);
    CrearBase(kDocumento);

    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
        bool producto7, combinacion31, producto8, producto5;
    };
    // The cases run in this order on one database and one shop, and each keeps what the earlier
    // ones set: order 41 stays imported from the second case on, and the filter of the third is
    // still on in the fourth. Moving a case changes the expected values.
    const Caso casos[] = {
        {"nothing imported", [] {}, false, false, false, true},
        {"order 41 imported", [&] { Importado(41); }, true, true, false, true},
        {"states filter: only 2 accepted",
         [&] {
             // With the filter on and state 3 not accepted, order 42 stops counting and product 8
             // is free although 42 was never imported. The next case accepts state 3 and product 8
             // is blocked again.
             Ajuste("PrestaShop", "Pedidos estado", "1");
             EstadosAceptados({"2*Pago aceptado"});
         },
         true, true, true, true},
        {"states filter: 3 accepted", [&] { EstadosAceptados({"3"}); }, true, true, false, true},
        {"minimum above every order",
         [&] {
             // The filter goes off first, so that order 42 would block product 8 again; the true
             // expected here can then come only from the minimum, which leaves out orders 41 to
             // 43.
             Ajuste("PrestaShop", "Pedidos estado", "0");
             Ajuste("PrestaShop", "Pedido minimo", "44");
         },
         true, true, true, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.preparar();
        EXPECT_EQ(dm_->ProductoListoParaActualizar(*query_, "7"), c.producto7);
        EXPECT_EQ(dm_->CombinacionListaParaActualizar(*query_, "31"), c.combinacion31);
        EXPECT_EQ(dm_->ProductoListoParaActualizar(*query_, "8"), c.producto8);
        // "5" is not "57": ids are compared whole.
        EXPECT_EQ(dm_->ProductoListoParaActualizar(*query_, "5"), c.producto5);
    }
    // The last request belongs to the last case: its minimum of 44 is the lower end of the id
    // range asked from the shop.
    const StandInRequest r = shop.LastRequest();
    EXPECT_EQ(r.path, "/api/orders/");
    EXPECT_EQ(r.QueryValue("display"), "full");
    EXPECT_EQ(r.QueryValue("filter[id]"), "[44,50000000]");
    // A blocked element is a normal answer, not an error, so the false results above leave no line
    // in the log.
    EXPECT_TRUE(Log().empty());
}

TEST_F(ListoParaActualizar, PrestaShopFailuresAnswerNotReady) {
    PrestaShopStandIn shop;
    CrearPS(shop);
    CrearBase(kDocumento);
    // A product in no order is ready while the shop answers.
    ASSERT_TRUE(dm_->ProductoListoParaActualizar(*query_, "70"));

    // A Fault left at its default number of times answers one request and is then spent, so each
    // AddFault here spoils just the call that follows it.
    Fault f;
    f.status = 500;
    f.body = "<html>Internal Server Error</html>";
    shop.AddFault(f);
    EXPECT_FALSE(dm_->ProductoListoParaActualizar(*query_, "70"));
    f.status = 0;
    f.malformed = true;
    shop.AddFault(f);
    EXPECT_FALSE(dm_->CombinacionListaParaActualizar(*query_, "700"));

    // With the states filter, an order without a state cannot be judged.
    shop.Seed(Pedidos(PedidoPS(45, "", {{"90", "0"}})));
    // Order 45 holds product 90, yet the question is about product 70: one order that cannot be
    // judged makes the whole reading fail, whichever element was asked for.
    Ajuste("PrestaShop", "Pedidos estado", "1");
    EXPECT_FALSE(dm_->ProductoListoParaActualizar(*query_, "70"));

    const auto log = Log();
    // One line for each of the three failed calls, and none for the ready answer before them. The
    // prefix names the check that failed.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].mensaje, "Error en ProductoListoParaActualizar: HTTP/1.1 500 Internal Server Error");
    EXPECT_THAT(log[1].mensaje, HasSubstr("Error en CombinacionListaParaActualizar: "));
    EXPECT_THAT(log[2].mensaje, HasSubstr("Error en ProductoListoParaActualizar: "));
    for (const auto& r : log) {
        EXPECT_EQ(r.nivel, 0);
        EXPECT_EQ(r.usuario, "Sistema");
    }
    EXPECT_EQ(LogUsuario().size(), 3u);
}

// A TPedidosPendientes handed to several calls keeps the orders read by the first one, so the cost
// in requests does not grow with the number of elements.
TEST_F(ListoParaActualizar, APrestaShopPassReadsTheOrdersOnce) {
    // 200 orders, every fourth one not imported; each holds product 1000 + n.
    PrestaShopStandIn shop;
    std::string pedidos;
    for (int n = 1; n <= 200; ++n) pedidos += PedidoPS(100 + n, "2", {{std::to_string(1000 + n), "0"}});
    // The fixture orders go away first, so the shop holds just orders 101 to 300.
    shop.Clear("orders");
    shop.Seed(Pedidos(pedidos));
    CrearPS(shop);
    CrearBase(kDocumento);
    for (int n = 1; n <= 200; ++n)
        if (n % 4 != 0) Importado(100 + n);

    for (int elementos : {1, 10, 50}) {
        SCOPED_TRACE(elementos);
        // Requests of the previous size are dropped and a new pass is made below, so each count
        // starts from zero.
        shop.ClearRequests();
        TPedidosPendientes pasada;
        int listos = 0;
        for (int n = 1; n <= elementos; ++n)
            listos += dm_->ProductoListoParaActualizar(*query_, std::to_string(1000 + n), &pasada) ? 1 : 0;
        // Of products 1001 to 1000 + elementos, every fourth is blocked. For 10 elements, 1004 and
        // 1008 are, so 10 - 10 / 4 = 8 are ready; for 50, 50 - 12 = 38.
        EXPECT_EQ(listos, elementos - elementos / 4);
        EXPECT_EQ(Peticiones(shop.Requests(), "/api/orders"), 1);
        EXPECT_EQ(pasada.Lecturas(), 1);
    }

    // A failed reading is not repeated for every element of the pass.
    shop.ClearRequests();
    // The fault answers a single request. If the second call read again it would succeed and find
    // product 1001 ready, since order 101 is imported; five false answers show that the pass keeps
    // the failure too.
    Fault f;
    f.status = 503;
    shop.AddFault(f);
    TPedidosPendientes pasada;
    for (int n = 1; n <= 5; ++n) EXPECT_FALSE(dm_->ProductoListoParaActualizar(*query_, "1001", &pasada));
    EXPECT_EQ(shop.Requests().size(), 1u);
    EXPECT_EQ(Log().size(), 1u);
    // The next pass reads again.
    pasada.Reiniciar();
    // Reiniciar drops the kept failure. The fault is already spent, so the new reading succeeds.
    EXPECT_TRUE(dm_->ProductoListoParaActualizar(*query_, "1001", &pasada));
}

// --- WooCommerce ---------------------------------------------------------------------

TEST_F(ListoParaActualizar, WooCommerceOrdersNotImportedBlockTheirElements) {
    // Orders 1301 (processing: variation 1202 of 1201), 1302 (on-hold:
    // 1210) and 1303 (completed: 1211 and 1210) come from the fixtures.
    TiendaWC tienda;
    CrearWC(tienda);
    CrearBase(kDocumento);
    auto& shop = *tienda.shop;

    struct Caso {
        const char* nombre;
        std::function<void()> preparar;
        bool p1210, p1211, c1202, c1203;
    };
    // Again the cases build on each other. Product 1210 is in both 1302 and 1303, so importing
    // 1302 alone does not free it. Variation 1203 is in no order and stays ready while its sister
    // 1202 is blocked: variations of one parent are judged apart.
    const Caso casos[] = {
        {"nothing imported", [] {}, false, false, false, true},
        {"1302 imported", [&] { Importado(1302); }, false, false, false, true},
        {"1303 imported too", [&] { Importado(1303); }, true, true, false, true},
        {"states filter: completed only",
         [&] {
             // The import rows are deleted so that the state alone decides: order 1303 (completed)
             // blocks 1210 and 1211, while 1301 (processing) no longer holds 1202.
             bd_->Exec("DELETE FROM PS_PEDIDO;");
             Ajuste("PrestaShop", "Pedidos estado", "1");
             EstadosAceptados({"completed"});
         },
         false, false, true, true},
        {"states filter: processing only", [&] { EstadosAceptados({"processing"}); }, true, true, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        c.preparar();
        EXPECT_EQ(dm_->ProductoListoParaActualizarWP(*query_, "1210"), c.p1210);
        EXPECT_EQ(dm_->ProductoListoParaActualizarWP(*query_, "1211"), c.p1211);
        EXPECT_EQ(dm_->CombinacionListaParaActualizarWP(*query_, "1201", "1202"), c.c1202);
        EXPECT_EQ(dm_->CombinacionListaParaActualizarWP(*query_, "1201", "1203"), c.c1203);
    }
    // Order 1 ("Pedido minimo") does not exist: the list starts at the fixed
    // date; the keys go as Basic credentials.
    const StandInRequest r = shop.LastRequest();
    EXPECT_EQ(r.path, "/wp-json/wc/v3/orders/");
    EXPECT_EQ(r.QueryValue("after"), "2021-01-01T00:00:00");
    // The list is narrowed by the parent product, not by the variation, which is why the
    // combination check takes both ids.
    EXPECT_EQ(r.QueryValue("product"), "1201");
    EXPECT_EQ(r.QueryValue("per_page"), "100");
    EXPECT_FALSE(r.HasQuery("consumer_key"));
    EXPECT_TRUE(r.headers.Has("Authorization"));
    EXPECT_TRUE(Log().empty());
}

TEST_F(ListoParaActualizar, WooCommerceStartsAfterTheMinimumOrder) {
    TiendaWC tienda;
    CrearWC(tienda, "Pedido minimo=1302\nUrl webservice=1\n");
    CrearBase(kDocumento);
    // 1301 was created before 1302: its variation is free; 1303 after it.
    EXPECT_TRUE(dm_->CombinacionListaParaActualizarWP(*query_, "1201", "1202"));
    EXPECT_FALSE(dm_->ProductoListoParaActualizarWP(*query_, "1211"));
    const StandInRequest r = tienda.shop->LastRequest();
    // The minimum is an order number but the list is cut by date, so order 1302 is looked up first
    // and its creation date becomes the start of the list.
    EXPECT_EQ(r.QueryValue("after"), "2024-03-02T11:05:00");
    EXPECT_EQ(r.QueryValue("consumer_key"), tienda.shop->GetOptions().consumerKey);
}

TEST_F(ListoParaActualizar, WooCommerceReadsEveryPageAndFailsClosed) {
    TiendaWC tienda;
    auto& shop = *tienda.shop;
    // 250 orders of product 5000 (three pages of 100, newest first): all
    // imported but the oldest one, which comes on the third page.
    nlohmann::ordered_json pedidos = nlohmann::ordered_json::array();
    // For n = 250 the date is 2024-05-03T01:10:00. The hour wraps at n = 240, so dates do not
    // strictly follow n, but n = 1, at 2024-05-01T00:01:00, is still the oldest and falls on the
    // last page.
    for (int n = 1; n <= 250; ++n) {
        char fecha[32];
        std::snprintf(fecha, sizeof fecha, "2024-05-%02dT%02d:%02d:00", 1 + n / 100, (n / 10) % 24, n % 60);
        pedidos.push_back({{"id", 5000 + n},
                           {"status", "processing"},
                           {"date_created", fecha},
                           {"line_items", {{{"product_id", 5000}, {"variation_id", 0}}}}});
    }
    shop.SetCollection("orders", pedidos);
    CrearWC(tienda);
    CrearBase(kDocumento);
    for (int n = 2; n <= 250; ++n) Importado(5000 + n);

    shop.ClearRequests();
    EXPECT_FALSE(dm_->ProductoListoParaActualizarWP(*query_, "5000"));
    EXPECT_EQ(Peticiones(shop.Requests(), "/wp-json/wc/v3/orders/"), 1 + 3);  // minimum order, three pages
    // Importing 5001 turns the answer to ready, which proves that this order, found only on page
    // three, was the one blocking.
    Importado(5001);
    EXPECT_TRUE(dm_->ProductoListoParaActualizarWP(*query_, "5000"));

    // Any failure of the list, a 404 included, is "not ready".
    for (int status : {404, 401, 500}) {
        SCOPED_TRACE(status);
        Fault f;
        // The prefix covers the lookup of the minimum order as well as the list. A 404 on that
        // lookup alone is normal and leads to the fixed date; on the list it must not be taken for
        // "no orders".
        f.pathPrefix = "/wp-json/wc/v3/orders/";
        f.status = status;
        f.body = R"({"code":"rest_no_route","message":"No route was found matching the URL and request method.","data":{"status":404}})";
        f.contentType = "application/json";
        // With -1 the fault stays for all requests of both calls, until ClearFaults removes it
        // before the next status is tried.
        f.times = -1;
        shop.AddFault(f);
        EXPECT_FALSE(dm_->ProductoListoParaActualizarWP(*query_, "5000"));
        EXPECT_FALSE(dm_->CombinacionListaParaActualizarWP(*query_, "5000", "7"));
        shop.Server().ClearFaults();
    }
    const auto m = Mensajes();
    // Three statuses by two calls. The ready and blocked answers before them logged nothing.
    ASSERT_EQ(m.size(), 6u);
    EXPECT_EQ(m[0], "Error en ProductoListoParaActualizar: HTTP/1.1 404 Not Found");
    EXPECT_THAT(m[1], HasSubstr("Error en CombinacionListaParaActualizarWP: "));
}

TEST_F(ListoParaActualizar, AWooCommercePassReadsTheOrdersOnce) {
    TiendaWC tienda;
    auto& shop = *tienda.shop;
    nlohmann::ordered_json pedidos = nlohmann::ordered_json::array();
    for (int n = 1; n <= 200; ++n)
        pedidos.push_back({{"id", 7000 + n},
                           {"status", "processing"},
                           {"date_created", "2024-06-01T10:00:00"},
                           {"line_items", {{{"product_id", 8000 + n}, {"variation_id", 9000 + n}}}}});
    shop.SetCollection("orders", pedidos);
    CrearWC(tienda);
    CrearBase(kDocumento);
    for (int n = 1; n <= 200; ++n)
        if (n % 2 == 0) Importado(7000 + n);

    for (int elementos : {1, 50}) {
        SCOPED_TRACE(elementos);
        shop.ClearRequests();
        TPedidosPendientes pasada;
        int listos = 0;
        for (int n = 1; n <= elementos; ++n)
            listos += dm_->CombinacionListaParaActualizarWP(*query_, std::to_string(8000 + n),
                                                            std::to_string(9000 + n), &pasada)
                          ? 1
                          : 0;
        // Even orders are imported, so half the variations are ready: 0 of 1 (integer division)
        // and 25 of 50.
        EXPECT_EQ(listos, elementos / 2);
        // One reading serves 50 different parents, so in a pass the list is not narrowed to one
        // product. Its 200 orders fill two pages exactly, and no empty third page is asked for.
        EXPECT_EQ(Peticiones(shop.Requests(), "/wp-json/wc/v3/orders/"), 1 + 2);  // minimum order, two pages
    }
}

}  // namespace
