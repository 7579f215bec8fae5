// Additional-tariff specific prices in the PrestaShop stand-in: created once
// and linked, updated in place afterwards, per article and per variant, the
// shop's refusals, and their deletion.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "business/catalogue/Articulo.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Number.h"
#include "tests/shopdata/TiendaPrueba.h"

using testsupport::Fault;
using testsupport::PrestaShopStandIn;
using testsupport::StandInRequest;
using tiendaprueba::TiendaPrueba;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

class TarifaAdicional : public TiendaPrueba {
protected:
    void SetUp() override { articulo_.SetCodigo("TA-A1"); }

    // What the PrestaShop mapping writes into the document: the fields of a
    // specific price for group 4 at `precio_`.
    TRellenoTarifaAdicional Relleno() {
        return [this](pugi::xml_node raiz, db::Query&, TArticulo& articulo, int32_t desglose) {
            if (precio_ <= 0) throw rtl::Exception("No se exporta la tarifa adicional: la tarifa indicada es 0");
            pugi::xml_node p = raiz.child("specific_price");
            for (const char* campo : {"id_shop_group", "id_shop", "id_cart", "id_currency", "id_country", "id_customer"})
                dm_->SetNodoEntero(campo, 0, p);
            dm_->SetNodoEntero("id_group", 4, p);
            dm_->SetNodoEntero("from_quantity", 1, p);
            dm_->SetNodoEntero("reduction_tax", 1, p);
            dm_->SetNodoTexto("id_product", articulo.GetCodigo() == "TA-A1" ? "7" : "8", p);
            dm_->SetNodoEntero("id_product_attribute", desglose < 0 ? 0 : 31, p);
            dm_->SetNodoReal("price", precio_, p);
            dm_->SetNodoEntero("reduction", 0, p);
            dm_->SetNodoTexto("reduction_type", "amount", p);
            dm_->SetNodoTexto("from", "0000-00-00 00:00:00", p);
            dm_->SetNodoTexto("to", "0000-00-00 00:00:00", p);
            return raiz;
        };
    }
    std::vector<std::string> Enlaces() {
        return Filas("SELECT ID_SPECIFIC_PRICE, ARTICULO_, DESGLOSE_ FROM PS_PRECIOART ORDER BY ID_SPECIFIC_PRICE");
    }
    std::vector<StandInRequest> Escrituras(const PrestaShopStandIn& shop) {
        std::vector<StandInRequest> r;
        for (const auto& q : shop.Requests())
            if ((q.method == "PUT" || q.method == "POST") && q.headers.Has("Authorization")) r.push_back(q);
        return r;
    }

    TArticulo articulo_;
    double precio_ = 20.5;
};

TEST_F(TarifaAdicional, CreatedOnceAndUpdatedInPlace) {
    PrestaShopStandIn shop;  // holds specific price 3
    CrearPS(shop);
    CrearBase();

    dm_->EnviarTarifaAdicional(articulo_, -1, *query_, Relleno());
    EXPECT_THAT(Enlaces(), ElementsAre("4|TA-A1|~"));
    EXPECT_EQ(shop.Field("specific_prices", 4, "price"), "20.5");
    EXPECT_EQ(shop.Field("specific_prices", 4, "id_group"), "4");
    auto w = Escrituras(shop);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].method, "POST");
    EXPECT_EQ(w[0].target, "/api/specific_prices/");
    EXPECT_THAT(w[0].body, Not(HasSubstr("<id>")));
    EXPECT_EQ(w[0].headers.Get("Accept"), "text/xml,*/*");
    auto log = Log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].nivel, 3);
    EXPECT_EQ(log[0].mensaje, "Tarifa adicional del producto TA-A1 insertada correctamente.");

    // The second export finds the link and updates the same price.
    shop.ClearRequests();
    precio_ = 21.75;
    dm_->EnviarTarifaAdicional(articulo_, -1, *query_, Relleno());
    EXPECT_THAT(Enlaces(), ElementsAre("4|TA-A1|~"));
    EXPECT_EQ(shop.Field("specific_prices", 4, "price"), "21.75");
    w = Escrituras(shop);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].method, "PUT");
    EXPECT_EQ(w[0].target, "/api/specific_prices/4");
    EXPECT_EQ(shop.Requests()[0].target, "/api/specific_prices/4");
    EXPECT_EQ(shop.Requests()[0].headers.Get("Accept"), "text/xml, */*");

    // A variant has a link of its own.
    dm_->EnviarTarifaAdicional(articulo_, 3, *query_, Relleno());
    EXPECT_THAT(Enlaces(), ElementsAre("4|TA-A1|~", "5|TA-A1|3"));
    EXPECT_EQ(shop.Field("specific_prices", 5, "id_product_attribute"), "31");
    EXPECT_EQ(dm_->ObtenerIdTarifaAdicional("TA-A1", 3, *query_), 5);
    EXPECT_EQ(dm_->ObtenerIdTarifaAdicional("TA-A1", -1, *query_), 4);
    EXPECT_EQ(dm_->ObtenerIdTarifaAdicional("TA-A1", 2, *query_), 0);
    EXPECT_EQ(Log().size(), 2u);
}

TEST_F(TarifaAdicional, TheKeyInTheAddressOfEveryRequest) {
    PrestaShopStandIn shop;
    CrearPS(shop, "Url webservice=1\n");
    CrearBase();
    dm_->EnviarTarifaAdicional(articulo_, -1, *query_, Relleno());
    dm_->EnviarTarifaAdicional(articulo_, -1, *query_, Relleno());
    std::vector<std::string> targets;
    for (const auto& r : shop.Requests()) targets.push_back(r.method + " " + r.target);
    const std::string k = shop.Key();
    EXPECT_THAT(targets, ElementsAre("GET /api/specific_prices/?schema=blank&ws_key=" + k,
                                     "POST /api/specific_prices/?ws_key=" + k,
                                     "GET /api/specific_prices/4/?ws_key=" + k,
                                     "PUT /api/specific_prices/4/?ws_key=" + k));
}

TEST_F(TarifaAdicional, AnswersOfTheShopAndOfTheMapping) {
    const std::string creado =
        "\t<?xml version=\"1.0\" encoding=\"UTF-8\"?><prestashop><specific_price><id>9</id></specific_price></prestashop>";
    const std::string rechazo =
        "<prestashop><errors><error><code>41</code><message>price is empty</message></error></errors></prestashop>";
    auto post = [](int status, const std::string& cuerpo) {
        Fault f;
        f.method = "POST";
        f.status = status;
        f.body = cuerpo;
        f.times = -1;
        return f;
    };
    // A creation answered 200 is linked like one answered 201.
    {
        PrestaShopStandIn shop;
        CrearPS(shop);
        CrearBase();
        shop.AddFault(post(200, creado));
        dm_->EnviarTarifaAdicional(articulo_, -1, *query_, Relleno());
        EXPECT_THAT(Enlaces(), ElementsAre("9|TA-A1|~"));
    }
    // A refusal is logged and links nothing.
    {
        PrestaShopStandIn shop;
        CrearPS(shop);
        CrearBase();
        shop.AddFault(post(400, rechazo));
        dm_->EnviarTarifaAdicional(articulo_, -1, *query_, Relleno());
        EXPECT_TRUE(Enlaces().empty());
        const auto log = Log();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].nivel, 0);
        EXPECT_EQ(log[0].mensaje, "La tarifa adicional del producto TA-A1 no se ha exportado correctamente: " + rechazo);

        // The mapping's refusal and a failed read reach the caller.
        precio_ = 0;
        EXPECT_THROW(dm_->EnviarTarifaAdicional(articulo_, -1, *query_, Relleno()), rtl::Exception);
        precio_ = 20;
        Fault g;
        g.method = "GET";
        g.status = 500;
        shop.AddFault(g);
        EXPECT_THROW(dm_->EnviarTarifaAdicional(articulo_, -1, *query_, Relleno()), net::HttpError);
        EXPECT_EQ(Log().size(), 1u);
    }
}

TEST_F(TarifaAdicional, APriceDeletedInTheShopIsCreatedAgain) {
    PrestaShopStandIn shop;
    CrearPS(shop);
    CrearBase("INSERT INTO PS_PRECIOART (ID_SPECIFIC_PRICE, ARTICULO_, DESGLOSE_) VALUES (77, 'TA-A1', NULL);");
    dm_->EnviarTarifaAdicional(articulo_, -1, *query_, Relleno());
    EXPECT_THAT(Enlaces(), ElementsAre("4|TA-A1|~"));
    EXPECT_EQ(shop.Field("specific_prices", 4, "price"), "20.5");
}

TEST_F(TarifaAdicional, DeletionUnlinksWhenTheShopNoLongerHoldsIt) {
    struct Caso {
        const char* nombre;
        int32_t id;
        std::optional<int> status;
        bool eliminada;
        size_t lineas;
    };
    const Caso casos[] = {
        {"deleted", 3, std::nullopt, true, 1},
        {"already gone (404)", 66, std::nullopt, true, 1},
        {"wrong key (401)", 3, 401, false, 0},
        {"server error", 3, 500, false, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        PrestaShopStandIn shop;
        CrearPS(shop, "Url webservice=1\n");
        CrearBase("INSERT INTO PS_PRECIOART (ID_SPECIFIC_PRICE, ARTICULO_, DESGLOSE_) VALUES (" + std::to_string(c.id) +
                  ", 'TA-A1', NULL);");
        if (c.status) {
            Fault f;
            f.status = *c.status;
            shop.AddFault(f);
        }
        EXPECT_EQ(dm_->EliminarTarifaAdicional(c.id, *query_), c.eliminada);
        EXPECT_EQ(esquemaprueba::Filas(bd_->Db(), bd_->Tr(), "SELECT ID_SPECIFIC_PRICE FROM PS_PRECIOART").size(),
                  c.eliminada ? 0u : 1u);
        EXPECT_EQ(Enlaces().size(), 1u);  // not committed here
        const auto log = Log();
        ASSERT_EQ(log.size(), c.lineas);
        if (c.lineas) {
            EXPECT_EQ(log[0].mensaje,
                      "Tarifa adicional con ID " + std::to_string(c.id) + " eliminada de la tienda online correctamente.");
        }
        EXPECT_EQ(shop.LastRequest().target,
                  "/api/specific_prices/" + std::to_string(c.id) + "?ws_key=" + shop.Key());
    }
    // No shop at all.
    Ajuste("PrestaShop", "URL PrestaShop", "http://127.0.0.1:1");
    EXPECT_FALSE(dm_->EliminarTarifaAdicional(3, *query_));
    EXPECT_THAT(Log().back().mensaje, HasSubstr("Error al eliminar la tarifa adicional con ID 3: "));
}

}  // namespace
