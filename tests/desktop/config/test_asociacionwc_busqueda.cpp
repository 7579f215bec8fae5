// The WooCommerce pick dialog's controller against the stand-in shop over
// HTTPS: paging over "X-WP-TotalPages", the rows of each kind, the REST
// version, the keys kept out of the information area, the cancel of a slow
// load, freeing the dialog while it loads and OK on a list that shows
// nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "desktop/config/ControladorBusquedaGenericaWC.h"
#include "desktop/config/WooCommerceGetElementsTask.h"
#include "tests/desktop/ComunEscritorio.h"
#include "tests/shopdata/TiendaPrueba.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace prueba_busquedawc {

class BusquedaWC : public tiendaprueba::TiendaPrueba {
protected:
    void SetUp() override {
        comunescritorio::Aplicacion();
        CrearWC(tienda_);
    }
    testsupport::WooCommerceStandIn& Shop() { return *tienda_.shop; }
    // Joins the named fields of each row with |. The separator is left out while the text is still
    // empty, so the first field should be one with a value, such as the id; a later empty field
    // keeps its place, as in "71|57|1 - Color|Rojo||".
    static std::vector<std::string> Filas(TControladorBusquedaGenericaWC& c, const std::vector<std::string>& campos) {
        std::vector<std::string> r;
        const TModeloRejilla& l = c.Rejilla().Lista();
        for (std::size_t f = 0; f < l.NumFilas(); ++f) {
            std::string s;
            for (const auto& k : campos) s += (s.empty() ? "" : "|") + l.Valor(f, k);
            r.push_back(s);
        }
        return r;
    }
    tiendaprueba::TiendaWC tienda_;
};

TEST_F(BusquedaWC, CustomersOverThreePagesComeInPageOrderAndTheKeysStayHidden) {
    // The setting decides where the keys travel: with 1 they are part of the query, with 0 they
    // are not. Paging and the information text must come out the same in both.
    for (int modo : {0, 1}) {
        SCOPED_TRACE(modo);
        Ajuste("PrestaShop", "Url webservice", std::to_string(modo));
        std::vector<nlohmann::ordered_json> clientes;
        nlohmann::ordered_json todos = nlohmann::ordered_json::array();
        // At 100 customers a page, 205 make two full pages and one of five, hence the three
        // requests expected below.
        for (int i = 1; i <= 205; ++i)
            todos.push_back({{"id", i}, {"first_name", "N" + std::to_string(i)}, {"last_name", "A"}, {"email", ""}});
        Shop().SetCollection("customers", todos);
        // Forgets earlier requests, such as those of the previous mode, so that the count is that
        // of this load.
        Shop().ClearRequests();
        TControladorBusquedaGenericaWC c(*dm_, 4);
        c.PulsarCargar();
        ASSERT_TRUE(c.EsperarCarga()) << c.Rejilla().Info();
        const auto peticiones = Shop().Requests();
        ASSERT_EQ(peticiones.size(), 3u);
        EXPECT_THAT(peticiones[0].path, HasSubstr("/wp-json/wc/v3/customers"));
        // The first request names no page; the number of further ones is known only from its
        // answer.
        EXPECT_FALSE(peticiones[0].HasQuery("page"));
        // The leading & keeps this from matching the end of a "per_page" parameter.
        EXPECT_THAT(peticiones[1].target, HasSubstr("&page=2"));
        EXPECT_THAT(peticiones[2].target, HasSubstr("&page=3"));
        EXPECT_EQ(peticiones[0].HasQuery("consumer_secret"), modo == 1);
        const auto filas = Filas(c, {"id", "firstname"});
        ASSERT_EQ(filas.size(), 205u);
        EXPECT_EQ(filas[0], "1|N1");
        // Index 100 is the first row of page two, so a lost, repeated or swapped page would show
        // here.
        EXPECT_EQ(filas[100], "101|N101");
        EXPECT_EQ(filas[204], "205|N205");
        const std::string info = c.Rejilla().Info();
        EXPECT_THAT(info, HasSubstr("Datos cargados correctamente."));
        EXPECT_THAT(info, Not(HasSubstr(Shop().GetOptions().consumerSecret)));
        EXPECT_THAT(info, Not(HasSubstr(Shop().GetOptions().consumerKey)));
    }
}

TEST_F(BusquedaWC, VariationsFillAPairOfColumnsPerAttributeUpToTwo) {
    auto at = [](int id, const char* n, const char* o) { return nlohmann::ordered_json{{"id", id}, {"name", n}, {"option", o}}; };
    nlohmann::ordered_json v = nlohmann::ordered_json::array();
    // One, two and three attributes in turn. Variation 71 fills the first pair and leaves the
    // second empty, 72 fills both, and 73 has more than the columns can hold, so both its pairs
    // stay empty instead of showing a part of it.
    v.push_back({{"id", 71}, {"attributes", {at(1, "Color", "Rojo")}}});
    v.push_back({{"id", 72}, {"attributes", {at(1, "Color", "Rojo"), at(2, "Talla", "M")}}});
    v.push_back({{"id", 73}, {"attributes", {at(1, "Color", "Rojo"), at(2, "Talla", "M"), at(3, "Corte", "Slim")}}});
    Shop().Put("products", {{"id", 57}, {"name", "Camiseta"}, {"slug", "camiseta"}, {"type", "variable"}});
    Shop().SetCollection("products/57/variations", v);
    TControladorBusquedaGenericaWC c(*dm_, 3, "57");
    EXPECT_EQ(c.Titulo(), "Buscar Combinaciones (Desgloses) del artículo 57");
    c.PulsarCargar();
    ASSERT_TRUE(c.EsperarCarga()) << c.Rejilla().Info();
    EXPECT_THAT(c.Rejilla().Info(), HasSubstr("Datos cargados correctamente.")) << c.Rejilla().Info();
    EXPECT_THAT(Filas(c, {"id", "id_product", "id_product_option_value1", "valor1", "id_product_option_value2", "valor2"}),
                ElementsAre("73|57||||", "72|57|1 - Color|Rojo|2 - Talla|M", "71|57|1 - Color|Rojo||"));  // the shop's order
    // The parent goes into the path as digits only.
    EXPECT_THROW(TControladorBusquedaGenericaWC(*dm_, 3, "57/../../customers"), std::exception);
}

TEST_F(BusquedaWC, VersionOneAsksTheV2InterfaceAndAnEmptyListIsNoChoice) {
    // The setting is one lower than the interface it selects: 1 asks for v2.
    Ajuste("WooCommerce", "Version WC", "1");
    Shop().SetCollection("products/categories", nlohmann::ordered_json::array());
    Shop().ClearRequests();
    TControladorBusquedaGenericaWC c(*dm_, 6);
    EXPECT_FALSE(c.Cerrar(true).has_value());  // nothing loaded yet
    c.PulsarCargar();
    ASSERT_TRUE(c.EsperarCarga()) << c.Rejilla().Info();
    ASSERT_FALSE(Shop().Requests().empty());
    EXPECT_THAT(Shop().Requests()[0].path, HasSubstr("/wp-json/wc/v2/products/categories"));
    EXPECT_FALSE(c.Cerrar(true).has_value());  // an empty list: no id 0, no emptied id
}

TEST_F(BusquedaWC, CancellingASlowLoadReturnsToIdleAndFreeingItMidLoadIsClean) {
    testsupport::Fault lento;
    lento.pathPrefix = "/wp-json/wc/v3/customers";
    // Longer than the 3000 ms allowed to EsperarCarga below, so a wait that ends in time proves
    // that the request was cut short and not answered.
    lento.delay = std::chrono::milliseconds(4000);
    lento.times = -1;
    Shop().AddFault(lento);
    {
        TControladorBusquedaGenericaWC c(*dm_, 4);
        c.PulsarCargar();
        EXPECT_EQ(c.TextoBoton(), "Cancelar");
        // The same button cancels while a load is running, and its caption goes back at once,
        // before the background work has ended.
        c.PulsarCargar();
        EXPECT_EQ(c.TextoBoton(), "Cargar datos");
        EXPECT_THAT(c.Rejilla().Info(), HasSubstr("Carga de datos cancelada por el usuario"));
        ASSERT_TRUE(c.EsperarCarga(3000));  // the stop ends the pending request well before the answer
        EXPECT_EQ(c.Rejilla().Lista().NumFilas(), 0u);
        EXPECT_FALSE(c.Cerrar(true).has_value());
    }
    // Freed while loading: the destructor cancels and joins; nothing the
    // load queued runs afterwards.
    auto c = std::make_unique<TControladorBusquedaGenericaWC>(*dm_, 4);
    c->PulsarCargar();
    c.reset();
    // The condition is never met, so this simply runs the event loop for 200 ms, time enough for a
    // call left in the queue to reach the freed controller.
    comunescritorio::Esperar([] { return false; }, 200);
}

}  // namespace prueba_busquedawc
