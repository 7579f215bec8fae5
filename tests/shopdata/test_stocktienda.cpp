// Stock updates of products and combinations against the PrestaShop
// stand-in: the row chosen, the quantity written, the failures the caller
// sees and the log lines.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/shopdata/TiendaPrueba.h"

using testsupport::Fault;
using testsupport::PrestaShopStandIn;
using testsupport::StandInRequest;
using tiendaprueba::TiendaPrueba;
using ::testing::HasSubstr;

namespace {

// The requests of a method that carried the key.
std::vector<StandInRequest> ConClave(const PrestaShopStandIn& shop, const std::string& metodo) {
    std::vector<StandInRequest> r;
    // A request without the key, such as one answered with 401 and then repeated, is left out, so
    // one entry means one real write. The order of arrival is kept.
    for (const auto& q : shop.Requests())
        if (q.method == metodo && (q.headers.Has("Authorization") || q.HasQuery("ws_key"))) r.push_back(q);
    return r;
}

// Adds nothing to the shared fixture and only gives these tests a suite name of their own.
class StockTienda : public TiendaPrueba {};

TEST_F(StockTienda, TheProductsOwnRowTakesTheQuantityAsAWholeNumber) {
    struct Caso {
        const char* producto;
        float cantidad;
        int fila;
        const char* esperada;
    };
    // Rounding goes down and not towards zero, so 3.7 gives 3 but -1.5 gives -2. The million is
    // there for its digits: a float printed with a stream's default format would read 1e+06.
    const Caso casos[] = {
        {"7", 12.0f, 21, "12"},  // rows of its combinations too: only attribute 0 changes
        {"8", 0.0f, 24, "0"},    // the product's only row
        {"7", 3.7f, 21, "3"},    // fractions are rounded down
        {"7", -1.5f, 21, "-2"},
        {"7", 1000000.0f, 21, "1000000"},
    };
    PrestaShopStandIn shop;
    CrearPS(shop);
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.producto) + " " + c.esperada);
        // One shop serves all the cases, so the record is emptied before each to count only that
        // case's update.
        shop.ClearRequests();
        EXPECT_TRUE(dm_->ActualizarStockProducto(c.producto, c.cantidad));
        EXPECT_EQ(shop.Field("stock_availables", c.fila, "quantity"), c.esperada);
        const auto puts = ConClave(shop, "PUT");
        ASSERT_EQ(puts.size(), 1u);
        EXPECT_EQ(puts[0].path, "/api/stock_availables/" + std::to_string(c.fila));
        EXPECT_THAT(puts[0].body, HasSubstr("<quantity><![CDATA[" + std::string(c.esperada) + "]]></quantity>"));
        EXPECT_EQ(puts[0].headers.Get("Content-Type"), "text/xml");
    }
    // Four of the cases wrote to product 7, yet the rows of its combinations keep their starting
    // quantities.
    EXPECT_EQ(shop.Field("stock_availables", 22, "quantity"), "12");
    EXPECT_EQ(shop.Field("stock_availables", 23, "quantity"), "-3");
    EXPECT_TRUE(Log().empty());
}

TEST_F(StockTienda, ACombinationsRowTakesTheQuantity) {
    PrestaShopStandIn shop;
    CrearPS(shop);
    // 32 is the id of the combination, not of a stock row: its row is 23, found through the list.
    EXPECT_TRUE(dm_->ActualizarStock("32", 5.0f));
    EXPECT_EQ(shop.Field("stock_availables", 23, "quantity"), "5");
    EXPECT_EQ(shop.Field("stock_availables", 21, "quantity"), "25");
    const auto puts = ConClave(shop, "PUT");
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].path, "/api/stock_availables/23");
}

TEST_F(StockTienda, WithTheKeyInTheAddressEveryRequestCarriesIt) {
    PrestaShopStandIn shop;
    CrearPS(shop, "Url webservice=1\n");
    EXPECT_TRUE(dm_->ActualizarStockProducto("7", 4.0f));
    // Takes all the requests, not just those ConClave would pick, so one sent without the key
    // would be seen.
    const auto requests = shop.Requests();
    // The full list holds the row: it goes back without a read of its own.
    ASSERT_EQ(requests.size(), 2u);  // list, update
    for (const auto& r : requests) EXPECT_EQ(r.QueryValue("ws_key"), shop.Key()) << r.method << " " << r.target;
    EXPECT_EQ(requests[0].QueryValue("filter[id_product]"), "[7]");
    EXPECT_EQ(requests[0].QueryValue("display"), "full");
    EXPECT_EQ(requests[1].method, "PUT");
    EXPECT_EQ(requests[1].path, "/api/stock_availables/21/");  // the key after "/?"
    EXPECT_EQ(shop.Field("stock_availables", 21, "quantity"), "4");
}

TEST_F(StockTienda, ARefusedUpdateIsLoggedAndReachesTheCaller) {
    const std::string error =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><prestashop><errors><error><code><![CDATA[93]]></code>"
        "<message><![CDATA[parameter \"quantity\" not writable]]></message></error></errors></prestashop>";
    struct Caso {
        bool producto;
        const char* id;
        const char* categoria;
        std::string mensaje;
    };
    // The whole body of the shop's answer follows the colon, so the log keeps its code and
    // message. The two functions word their text differently.
    const Caso casos[] = {
        {true, "7", "ActualizarStockProducto", "Error actualizando stock del producto 7: " + error},
        {false, "31", "ActualizarStock", "Error actualizando el stock de la combinación 31: " + error},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.categoria);
        // A new shop for each case keeps the fault added for one from reaching the other.
        PrestaShopStandIn shop;
        CrearPS(shop);
        Fault f;
        // Only the update fails. The list before it is answered normally, so the error comes from
        // the write itself.
        f.method = "PUT";
        f.status = 400;
        f.body = error;
        f.contentType = "text/xml;charset=utf-8";
        f.times = -1;
        shop.AddFault(f);
        EXPECT_FALSE(c.producto ? dm_->ActualizarStockProducto(c.id, 9.0f) : dm_->ActualizarStock(c.id, 9.0f));
        const auto log = Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].nivel, 0);
        EXPECT_EQ(log[0].usuario, c.categoria);
        EXPECT_EQ(log[0].mensaje, c.mensaje);
        EXPECT_EQ(LogUsuario().size(), 1u);
    }
}

TEST_F(StockTienda, FailuresBeforeTheUpdateAreLoggedAndReachTheCaller) {
    PrestaShopStandIn shop;
    CrearPS(shop);
    // No stock row for the product or combination.
    EXPECT_FALSE(dm_->ActualizarStockProducto("99", 1.0f));
    EXPECT_FALSE(dm_->ActualizarStock("99", 1.0f));
    // A list answer the shop could not finish.
    Fault f;
    f.method = "GET";
    f.malformed = true;
    // Added after the first two calls, so those fail for want of a row. Product 7 has one, so here
    // the broken answer is the cause.
    shop.AddFault(f);
    EXPECT_FALSE(dm_->ActualizarStockProducto("7", 1.0f));
    // No shop at all.
    Ajuste("PrestaShop", "URL PrestaShop", "http://127.0.0.1:1");
    // Comes last, since the changed address takes the shop away from any later call.
    EXPECT_FALSE(dm_->ActualizarStock("31", 1.0f));

    const auto m = Mensajes();
    ASSERT_EQ(m.size(), 4u);
    EXPECT_THAT(m[0], HasSubstr("Error actualizando stock del producto 99: "));
    // Without the "el" that a refused update of a combination has in its text, so the log tells
    // the two stages apart.
    EXPECT_THAT(m[1], HasSubstr("Error actualizando stock de la combinación 99: "));
    EXPECT_THAT(m[2], HasSubstr("Error actualizando stock del producto 7: "));
    EXPECT_THAT(m[3], HasSubstr("Error actualizando stock de la combinación 31: "));
    // Four failures and nothing written: the quantity is the starting one and no update was sent.
    EXPECT_EQ(shop.Field("stock_availables", 21, "quantity"), "25");
    EXPECT_TRUE(ConClave(shop, "PUT").empty());
}

}  // namespace
