// The pick-from-shop dialog's controller against the stand-in shop: the
// request address built from the filters, the rows of combinations and
// payment modules, the cancel of a load and the end of a dialog freed
// while it loads, and OK on a list that shows nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "desktop/config/ControladorBusquedaGenericaPS.h"
#include "desktop/config/PrestaShopGetElementsTask.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"
#include "tests/desktop/ComunEscritorio.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace prueba_busquedaps {

// No request is sent: Direccion() only composes the text from the parameters, so the test needs
// neither the shop nor the fixture.
TEST(BusquedaGenericaPS, RequestAddressCarriesTheFilters) {
    struct Caso {
        const char* recurso;
        const char* campoFiltro;
        const char* texto;
        const char* campoRango;
        const char* desde;
        const char* hasta;
        // 1 puts the key into the address, as in the rows ending in ws_key=K; with 0 the key does
        // not appear there.
        int urlWebservice;
        const char* direccion;  // after "http://t/api/"
    };
    // An id filter matches exactly, [12], while a name is wrapped in % to match anywhere, with its
    // space sent as %20. Bounds that are not numbers fall back to defaults: "x" and "y" become 0
    // and 9999999. For combinations the range on "id" applies to id_product, so 7 to 7 asks for
    // one product's variants. Orders drop both the name filter and the sort and ask just for id
    // and module.
    const Caso casos[] = {
        {"products", "id", "12", "", "", "", 0, "products/?display=full&filter[id]=[12]&sort=[id_ASC]"},
        {"products", "name", "ca misa", "", "", "", 0,
         "products/?display=full&filter[name]=%[ca%20misa]%&sort=[id_ASC]"},
        {"products", "", "", "id", "x", "y", 0, "products/?display=full&filter[id]=[0,9999999]&sort=[id_ASC]"},
        {"products", "", "", "id", "3", "", 0, "products/?display=full&sort=[id_ASC]"},  // no "Hasta": no range
        {"combinations", "", "", "id", "7", "7", 0,
         "combinations/?display=full&filter[id_product]=[7,7]&sort=[id_ASC]"},
        {"orders", "name", "x", "id", "1", "5", 1, "orders/?display=[id,module]&filter[id]=[1,50000000000]&ws_key=K"},
        {"customers", "", "", "", "", "", 1, "customers/?display=full&sort=[id_ASC]&ws_key=K"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.direccion);
        TPrestaShopGetElementsTask::TParametros p;
        p.recurso = k.recurso;
        p.url = "http://t";
        p.clave = "K";
        p.urlWebservice = k.urlWebservice;
        p.campoFiltro = k.campoFiltro;
        p.textoFiltro = k.texto;
        p.campoRango = k.campoRango;
        p.desde = k.desde;
        p.hasta = k.hasta;
        const std::string d = TPrestaShopGetElementsTask(p).Direccion();
        EXPECT_EQ(d, std::string("http://t/api/") + k.direccion);
        EXPECT_EQ(TPrestaShopGetElementsTask::SinClave(d).find("ws_key"), std::string::npos);
    }
}

// Each test builds its own controller on dm_. What a test seeds adds to the records the catalogue
// fixture brings, which is why expected rows can include ids the test did not create.
class BusquedaPS : public catalogoprueba::CatalogoPrueba {
protected:
    void SetUp() override {
        comunescritorio::Aplicacion();
        Preparar();
    }
    // Walks the visible positions, so the result follows the current filter and sort rather than
    // the load order. The separator is added only once s has text, so the first field asked for
    // should be one that has a value.
    std::vector<std::string> Filas(TControladorBusquedaGenericaPS& c, const std::vector<const char*>& campos) {
        std::vector<std::string> r;
        const TModeloRejilla& l = c.Rejilla().Lista();
        for (std::size_t p = 0; p < l.NumVisibles(); ++p) {
            std::string s;
            for (const char* campo : campos) s += (s.empty() ? "" : "|") + l.Valor(l.FilaVisible(p), campo);
            r.push_back(s);
        }
        return r;
    }
};

TEST_F(BusquedaPS, CombinationsOfOneProductShowBothOptionValues) {
    // Value 40 has a name in two languages, and the list is expected to show that of language 1.
    shop_.Seed("<prestashop><product_option_values><product_option_value><id>40</id><id_attribute_group>5"
               "</id_attribute_group><name><language id=\"1\">Azul</language><language id=\"2\">Blue</language>"
               "</name></product_option_value></product_option_values></prestashop>");
    // Combination 34 has a single option value, so its second pair of columns stays empty and its
    // expected row ends in "||".
    shop_.Seed(R"(<prestashop><combinations>
<combination><id>33</id><id_product>9</id_product><associations><product_option_values>
<product_option_value><id>25</id></product_option_value><product_option_value><id>40</id></product_option_value>
</product_option_values></associations></combination>
<combination><id>34</id><id_product>9</id_product><associations><product_option_values>
<product_option_value><id>26</id></product_option_value></product_option_values></associations></combination>
</combinations></prestashop>)");
    TControladorBusquedaGenericaPS c(*dm_, 3, "9");
    EXPECT_EQ(c.Titulo(), "Buscar Combinaciones (Desgloses) del artículo 9");
    c.PulsarCargar();
    // The load runs in the background; the list may be read only after this wait.
    ASSERT_TRUE(c.EsperarCarga());
    EXPECT_THAT(c.Rejilla().Info(), HasSubstr("Datos cargados correctamente."));
    // The answer's order of the values; only product 9's combinations.
    EXPECT_THAT(Filas(c, {"id", "id_product", "id_product_option_value1", "valor1", "id_product_option_value2",
                          "valor2"}),
                ElementsAre("33|9|25|S|40|Azul", "34|9|26|M||"));
}

TEST_F(BusquedaPS, OrdersOfTwoModulesGiveOneRowPerModule) {
    shop_.Seed("<prestashop><orders><order><id>60</id><module>ps_checkpayment</module></order>"
               "<order><id>61</id><module>ps_wirepayment</module></order></orders></prestashop>");
    TControladorBusquedaGenericaPS c(*dm_, 9);
    c.PulsarCargar();
    ASSERT_TRUE(c.EsperarCarga());
    const auto filas = Filas(c, {"name"});
    EXPECT_THAT(filas, ElementsAre("ps_wirepayment", "ps_checkpayment"));
    // Positions count from 0, so this moves to the second row, which Cerrar(true) then returns as
    // the choice.
    c.Rejilla().Lista().IrA(1);
    const auto e = c.Cerrar(true);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->Nombre, "ps_checkpayment");
}

TEST_F(BusquedaPS, OkOnAnEmptyOrWhollyFilteredListIsNoChoice) {
    TControladorBusquedaGenericaPS c(*dm_, 7);
    EXPECT_FALSE(c.Cerrar(true).has_value());  // nothing loaded yet
    c.PulsarCargar();
    ASSERT_TRUE(c.EsperarCarga());
    ASSERT_GT(c.Rejilla().Lista().NumVisibles(), 0u);
    // Makes a row current, so the last check below shows that a row chosen before the filter hid
    // it is not returned by OK.
    c.Rejilla().Lista().IrA(0);
    EXPECT_TRUE(c.Cerrar(true).has_value());
    EXPECT_FALSE(c.Cerrar(false).has_value());
    TControlesFiltro f = c.Rejilla().Controles();
    f.Buscar = "no hay tal marca";
    f.CampoFiltro = "Nombre";
    // Setting the controls alone does not filter the list; AplicarFiltro() does.
    c.Rejilla().Controles(f);
    c.Rejilla().AplicarFiltro();
    EXPECT_EQ(c.Rejilla().Lista().NumVisibles(), 0u);
    EXPECT_FALSE(c.Cerrar(true).has_value());
}

// "Id" sorts as a number ("9" before "10"), and a reload that fails keeps
// the list loaded before.
TEST_F(BusquedaPS, IdsSortAsNumbersAndAFailedReloadKeepsTheList) {
    shop_.Seed("<prestashop><manufacturers><manufacturer><id>10</id><name>Diez</name></manufacturer>"
               "<manufacturer><id>9</id><name>Nueve</name></manufacturer>"
               "<manufacturer><id>100</id><name>Cien</name></manufacturer></manufacturers></prestashop>");
    TControladorBusquedaGenericaPS c(*dm_, 7);
    c.PulsarCargar();
    ASSERT_TRUE(c.EsperarCarga());
    c.Rejilla().OrdenarPorCampo("id");
    // As text the order would be 1, 10, 100, 9. Id 1 comes from the fixture.
    EXPECT_THAT(Filas(c, {"id"}), ElementsAre("1", "9", "10", "100"));
    c.Rejilla().OrdenarPorCampo("id");  // a second click: descending
    EXPECT_THAT(Filas(c, {"id"}), ElementsAre("100", "10", "9", "1"));

    auto fallo = testsupport::Fault();
    fallo.pathPrefix = "/api/manufacturers";
    fallo.status = 500;
    fallo.body = "<prestashop><errors><error><message>Error interno</message></error></errors></prestashop>";
    shop_.AddFault(fallo);
    c.PulsarCargar();
    // True says that the load ended, not that it succeeded; the failure shows in Info().
    ASSERT_TRUE(c.EsperarCarga());
    EXPECT_THAT(c.Rejilla().Info(), HasSubstr("Excepción enviando petición al servicio web"));
    EXPECT_THAT(Filas(c, {"id"}), ElementsAre("100", "10", "9", "1"));
}

TEST_F(BusquedaPS, CancellingALoadReturnsToIdleAndFreeingItMidLoadIsClean) {
    testsupport::Fault lento;
    lento.pathPrefix = "/api/manufacturers";
    // Longer than the 3000 ms wait below, so if that wait succeeds it was the cancel that ended
    // the load, not the shop's answer.
    lento.delay = std::chrono::milliseconds(4000);
    lento.times = -1;
    shop_.AddFault(lento);
    {
        TControladorBusquedaGenericaPS c(*dm_, 7);
        c.PulsarCargar();
        EXPECT_TRUE(c.Cargando());
        EXPECT_EQ(c.TextoBoton(), "Cancelar");
        // The same button cancels while a load runs. Cargando() turns false at once, but the
        // background work may still be ending, hence the wait further down.
        c.PulsarCargar();
        EXPECT_FALSE(c.Cargando());
        EXPECT_EQ(c.TextoBoton(), "Cargar datos");
        EXPECT_THAT(c.Rejilla().Info(), HasSubstr("Carga de datos cancelada por el usuario"));
        ASSERT_TRUE(c.EsperarCarga(3000));  // the stop ends the pending request well before the answer
        EXPECT_EQ(c.Rejilla().Lista().NumFilas(), 0u);
    }
    // Freed while loading: the destructor cancels and joins; nothing the
    // load queued runs afterwards.
    auto c = std::make_unique<TControladorBusquedaGenericaPS>(*dm_, 7);
    c->PulsarCargar();
    c.reset();
    // The condition is never true, so this waits the whole 200 ms and gives a callback left over
    // from the freed controller time to run and show itself.
    comunescritorio::Esperar([] { return false; }, 200);
}

}  // namespace prueba_busquedaps
