// The PrestaShop import window's lists against the stand-in shop on a real
// embedded database: what is left out, how values are shown, the addresses
// the window requests and shows, and the marks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "tests/desktop/prestashop/ComunImportacionPS.h"
#include "tests/support/FallosTienda.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace prueba_listas_importacionps {

using C = TControladorPrestaShopImportacion;

// Each test calls Abrir first, with the settings and SQL it needs, then seeds shop_, and only then
// picks an element type, because CambiarTipoElemento is what loads the list. Rows are read back as
// displayed text through Columna and Valor, messages through Memo, and the enabled state of the
// window's groups through ui_.
class ListasImportacionPS : public comunimportacionps::ImportacionPS {};

// The arguments go into the XML as they are, unescaped, so pass plain digits and signs. The name
// comes in two languages so that a test can tell which one the list shows; the weight is fixed at
// 0.250000.
std::string Producto(const std::string& id, const std::string& precio, const std::string& marca) {
    return "<product><id>" + id + "</id><id_manufacturer>" + marca +
           "</id_manufacturer><id_category_default>12</id_category_default><id_tax_rules_group>3</id_tax_rules_group>"
           "<price>" + precio + "</price><ecotax>0.000000</ecotax><weight>0.250000</weight>"
           "<name><language id=\"1\">Producto " + id + "</language><language id=\"2\">Product " + id +
           "</language></name><description><language id=\"1\">Larga</language></description>"
           "<description_short><language id=\"1\">Corta</language></description_short></product>";
}

// Each entry of valores becomes one option value of the combination, in the given order. How many
// there are decides whether the row is listed, and their order which columns they fill.
std::string Combinacion(const std::string& id, const std::string& producto, const std::vector<std::string>& valores) {
    std::string x = "<combination><id>" + id + "</id><id_product>" + producto +
                    "</id_product><minimal_quantity>1</minimal_quantity><price>1.239669</price>"
                    "<associations><product_option_values>";
    for (const auto& v : valores) x += "<product_option_value><id>" + v + "</id></product_option_value>";
    return x + "</product_option_values></associations></combination>";
}

TEST_F(ListasImportacionPS, ProductsLeaveOutTheLinkedOnesAndShowPricesRoundedAndNoManufacturerZero) {
    Abrir("Url webservice=1\n");
    // Empties the stock products so that the whole columns can be compared with exact lists.
    shop_.Clear("products");
    // Product 7 is linked to CAM already.
    shop_.Seed("<prestashop><products>" + Producto("7", "24.793388", "7") + Producto("50", "19.990000", "0") +
               Producto("51", "-1.125000", "7") + "</products></prestashop>");
    // The window never touches the process's number format.
    const std::string antes = std::setlocale(LC_NUMERIC, nullptr);
    ASSERT_TRUE(V().CambiarTipoElemento(C::kProductos));
    // A null locale only queries. The earlier answer was copied into a string because a later
    // setlocale call may overwrite the buffer it returns.
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), antes);

    EXPECT_EQ(Columna("id"), (std::vector<std::string>{"50", "51"}));
    // Halves round away from zero: -1.125 is exact in binary, so rounding half to even would give
    // -1.12 here instead of -1.13.
    EXPECT_EQ(Columna("price"), (std::vector<std::string>{"19.99", "-1.13"}));
    EXPECT_EQ(Columna("id_manufacturer"), (std::vector<std::string>{"", "7"}));
    EXPECT_EQ(Columna("name"), (std::vector<std::string>{"Producto 50", "Producto 51"}));
    // Weights lose their trailing zeros, so 0.250000 becomes 0.25.
    EXPECT_EQ(Columna("weight"), (std::vector<std::string>{"0.25", "0.25"}));
    EXPECT_EQ(Columna("importar"), (std::vector<std::string>{"N", "N"}));
    EXPECT_EQ(Memo().back(), "Datos cargados correctamente.");

    // The key travels (as the setting asks) but no address shown carries it.
    const auto peticion = shop_.LastRequest();
    // The shop receives the real key in the query, while the address kept for display has it
    // masked as ***.
    EXPECT_EQ(peticion.QueryValue("ws_key"), shop_.Key());
    EXPECT_EQ(peticion.QueryValue("display"),
              "[id,name,price,ecotax,description,description_short,weight,id_manufacturer,id_category_default,"
              "id_tax_rules_group]");
    EXPECT_EQ(peticion.QueryValue("sort"), "[id_ASC]");
    for (const auto& linea : Memo()) EXPECT_THAT(linea, Not(HasSubstr(shop_.Key())));
    EXPECT_THAT(V().UltimaDireccion(), HasSubstr("ws_key=***"));
    EXPECT_THAT(Memo(), Contains("Enviando petición al servicio web en la url: " + V().UltimaDireccion() + "."));
    EXPECT_EQ(ui_.habilitados[C::kGrupoTipo], true);  // enabled again after the load
}

TEST_F(ListasImportacionPS, OrdersWithAStateTestListOnlyTheAcceptedNewOnesWithTheStateName) {
    // State 3 is the only accepted one. The PS_PEDIDO row ties order 101 to the SALIDAALMACEN row
    // (1, 1, 900) inserted just before it, which is what makes 101 count as imported.
    Abrir("Pedidos estado=1\n",
          "INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', '3*Pagado');"
          "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 900);"
          "INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (101, 1, 1, 900);");
    shop_.Seed("<prestashop><order_states><order_state><id>3</id><name><language id=\"1\">Pagado</language>"
               "</name></order_state></order_states></prestashop>");
    // Orders 101 and 105 each fail just one condition, so either check going missing would add a
    // row to the list; 104 passes both.
    Pedidos({{"101", {{"current_state", "3"}}},   // imported already
             {"104", {{"current_state", "3"}, {"date_add", "2024-01-31 10:20:30"}}},
             {"105", {{"current_state", "2"}}}});  // a state not accepted
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPedidos));

    EXPECT_EQ(Columna("id"), (std::vector<std::string>{"104"}));
    // The cell joins the state's id and its name.
    EXPECT_EQ(Valor("104", "current_state"), "3 - Pagado");
    EXPECT_EQ(Valor("104", "date_add"), "2024/01/31 10:20:30");
    // Amounts keep two decimals even when they end in zero, unlike the weights of products.
    EXPECT_EQ(Valor("104", "total_shipping_tax_incl"), "12.10");
    EXPECT_EQ(Valor("104", "total_discounts_tax_incl"), "0.00");
    EXPECT_EQ(Valor("104", "reference"), "ABCDEF");
    const auto lista = shop_.Requests();
    // Without this flag the loop would pass with no order request made at all.
    bool pedida = false;
    for (const auto& r : lista)
        if (r.path == "/api/orders/") {
            pedida = true;
            EXPECT_EQ(r.QueryValue("filter[id]"), "[1,50000000000]");
            // This test does not set Url webservice, so the key must stay out of the query.
            EXPECT_TRUE(r.QueryValue("ws_key").empty());
        }
    EXPECT_TRUE(pedida);
}

TEST_F(ListasImportacionPS, CombinationsOfUnlinkedProductsOrOfThreeValuesAreLeftOut) {
    Abrir();
    shop_.Clear("combinations");
    // Product 7 is linked and 99 is not. Combination 31 falls out as already linked, 60 for its
    // three values and 62 for its product, which leaves 32 with one value and 61 with two.
    shop_.Seed("<prestashop><combinations>" + Combinacion("31", "7", {"25"}) +  // linked already
               Combinacion("32", "7", {"26"}) + Combinacion("60", "7", {"25", "26", "40"}) +
               Combinacion("61", "7", {"25", "26"}) + Combinacion("62", "99", {"25"}) +
               "</combinations></prestashop>");
    ASSERT_TRUE(V().CambiarTipoElemento(C::kCombinaciones));

    EXPECT_EQ(Columna("id"), (std::vector<std::string>{"32", "61"}));
    EXPECT_EQ(Valor("32", "id_attribute_group1"), "4");
    EXPECT_EQ(Valor("32", "id_product_option_value1"), "26");
    EXPECT_EQ(Valor("32", "valor1"), "M");
    // With a single value the second group, value and name stay blank, not zero.
    for (const char* c : {"id_attribute_group2", "id_product_option_value2", "valor2"}) EXPECT_EQ(Valor("32", c), "");
    // The seeded combination carries no quantity, so this comes from other data, and a negative
    // one is shown as it is.
    EXPECT_EQ(Valor("32", "quantity"), "-3");
    EXPECT_EQ(Valor("32", "price"), "1.24");
    // Values 25 and 26 fill the first and second places in the order the combination names them.
    EXPECT_EQ(Valor("61", "id_product_option_value2"), "26");
    EXPECT_EQ(Valor("61", "valor1"), "S");
}

// Only the product filter of combinations takes typed text to the shop, and
// only a product id.
TEST_F(ListasImportacionPS, TheProductFilterOfCombinationsTakesOnlyAProductId) {
    Abrir();
    struct Caso {
        const char* campo;
        const char* texto;
        // An empty string means the request goes out with no product filter value.
        const char* filtro;  // nullptr: no request at all
    };
    // Spaces are trimmed, and text typed for the ID field is not sent as a product filter. The
    // last two start with a valid digit, so reading only the leading number would wrongly accept
    // them.
    const Caso casos[] = {
        {"ID articulo", " 7 ", "7"},
        {"ID", "7", ""},
        {"ID articulo", "", ""},
        {"ID articulo", "7&ws_key=otra", nullptr},
        {"ID articulo", "7&display=full", nullptr},
    };
    ASSERT_TRUE(V().CambiarTipoElemento(C::kCombinaciones));
    for (const auto& caso : casos) {
        SCOPED_TRACE(std::string(caso.campo) + "|" + caso.texto);
        // This is a local copy: the changes reach the grid only when it is handed back below.
        TControlesFiltro controles = V().Rejilla().Controles();
        controles.CampoFiltro = caso.campo;
        controles.Buscar = caso.texto;
        V().Rejilla().Controles(controles);
        // Drops the requests of the first load and of the previous case, which would otherwise
        // count for this one.
        shop_.ClearRequests();
        // Refrescar returns true even when the filter text is refused, so the refusal shows only
        // in the missing request and the memo.
        ASSERT_TRUE(V().Refrescar());
        bool pedida = false;
        for (const auto& r : shop_.Requests())
            if (r.path == "/api/combinations/") {
                pedida = true;
                if (caso.filtro) {
                    EXPECT_EQ(r.QueryValue("filter[id_product]"), caso.filtro);
                }
                EXPECT_TRUE(r.QueryValue("ws_key").empty());
            }
        EXPECT_EQ(pedida, caso.filtro != nullptr);
        if (!caso.filtro) {
            EXPECT_EQ(Memo().back(), std::string("El ID de artículo del filtro debe ser un número: ") + caso.texto);
        }
    }
    // The box holds the trimmed id after a load with it.
    TControlesFiltro controles = V().Rejilla().Controles();
    controles.CampoFiltro = "ID articulo";
    controles.Buscar = " 7 ";
    V().Rejilla().Controles(controles);
    ASSERT_TRUE(V().Refrescar());
    EXPECT_EQ(V().Rejilla().Controles().Buscar, "7");
}

TEST_F(ListasImportacionPS, AFailedListKeepsTheRowsShownAndSaysWhy) {
    Abrir();
    ASSERT_TRUE(V().CambiarTipoElemento(C::kClientes));
    const auto antes = Columna("id");
    // With no rows to begin with, the comparison after the failure would prove nothing.
    ASSERT_FALSE(antes.empty());
    // Added after the first load, so that only the refresh meets the 500.
    shop_.AddFault(fallostienda::Fallo("GET", "/api/customers", 500, "<prestashop>caido</prestashop>"));
    ASSERT_TRUE(V().Refrescar());
    EXPECT_EQ(Columna("id"), antes);
    EXPECT_EQ(Memo().back(), "Error enviando petición al servicio web: <prestashop>caido</prestashop>");
    EXPECT_EQ(ui_.habilitados[C::kGrupoTipo], true);
}

TEST_F(ListasImportacionPS, AShopThatDoesNotAnswerInTimeIsSaidSo) {
    Abrir("Timeout respuesta=1\n");
    auto lento = fallostienda::Fallo("GET", "/api/customers", 0);
    // Long enough to outlast the response timeout set to 1 above.
    lento.delay = std::chrono::milliseconds(3000);
    shop_.AddFault(lento);
    ASSERT_TRUE(V().CambiarTipoElemento(C::kClientes));
    EXPECT_THAT(Memo().back(),
                ::testing::StartsWith("Error enviando petición al servicio web: tiempo de espera superado. "));
    EXPECT_EQ(ui_.habilitados[C::kGrupoTipo], true);
}

TEST_F(ListasImportacionPS, AFailureHalfWayKeepsTheRowsAlreadyAddedAndTheWindowUsable) {
    Abrir();
    shop_.Clear("combinations");
    // The second combination names an option value that is no shop id.
    shop_.Seed("<prestashop><combinations>" + Combinacion("32", "7", {"26"}) + Combinacion("61", "7", {"x1"}) +
               Combinacion("63", "7", {"26"}) + "</combinations></prestashop>");
    ASSERT_TRUE(V().CambiarTipoElemento(C::kCombinaciones));
    // Row 61 is already in the grid when its value x1 fails, so it stays. Combination 63 is valid
    // but absent, which shows that the load stops at the failure.
    EXPECT_EQ(Columna("id"), (std::vector<std::string>{"32", "61"}));
    EXPECT_EQ(Valor("32", "valor1"), "M");
    EXPECT_THAT(Memo().back(), ::testing::StartsWith("Excepción enviando petición al servicio web: "));
    EXPECT_EQ(ui_.habilitados[C::kGrupoTipo], true);
    EXPECT_EQ(ui_.habilitados[C::kGrupoRejilla], true);
    // Calling back() on an empty list is undefined, so this must stop the test first.
    ASSERT_FALSE(ui_.progreso.empty());
    // The progress ends reset to (0, 0) even though the load broke off.
    EXPECT_EQ(ui_.progreso.back(), std::make_pair(0, 0));
}

TEST_F(ListasImportacionPS, MarksOfValuesGoByOptionAndTheTitleMarksWhatTheFilterShows) {
    Abrir();
    shop_.Clear("product_option_values");
    // Values 70 and 71 share group 9 while 72 is alone in group 8, so a mark that spreads by group
    // can be told from one that spreads to every row.
    shop_.Seed("<prestashop><product_option_values>"
               "<product_option_value><id>70</id><id_attribute_group>9</id_attribute_group><name><language id=\"1\">"
               "Rojo</language></name></product_option_value>"
               "<product_option_value><id>71</id><id_attribute_group>9</id_attribute_group><name><language id=\"1\">"
               "Azul</language></name></product_option_value>"
               "<product_option_value><id>72</id><id_attribute_group>8</id_attribute_group><name><language id=\"1\">"
               "Lino</language></name></product_option_value>"
               "</product_option_values></prestashop>");
    ASSERT_TRUE(V().CambiarTipoElemento(C::kValores));
    ASSERT_EQ(Columna("id"), (std::vector<std::string>{"70", "71", "72"}));
    Marcar("71");
    EXPECT_EQ(Columna("importar"), (std::vector<std::string>{"S", "S", "N"}));
    // Unmarking spreads too: 70 clears 71, although 71 was the row marked by hand.
    Marcar("70");
    EXPECT_EQ(Columna("importar"), (std::vector<std::string>{"N", "N", "N"}));

    V().ClickTituloMarca();
    EXPECT_EQ(Columna("importar"), (std::vector<std::string>{"S", "S", "S"}));
    V().ClickTituloMarca();
    EXPECT_EQ(Columna("importar"), (std::vector<std::string>{"N", "N", "N"}));
    // After a load the first click marks again.
    V().ClickTituloMarca();
    // The click just before marked the rows, so without this reload the next one would unmark
    // them.
    ASSERT_TRUE(V().Refrescar());
    V().ClickTituloMarca();
    EXPECT_EQ(Columna("importar"), (std::vector<std::string>{"S", "S", "S"}));
}

TEST_F(ListasImportacionPS, ThePlaceholderShowsOneColumnAndAsksTheShopNothing) {
    Abrir();
    // Forgets whatever opening the window requested, so that the checks below see only the
    // placeholder's own traffic.
    shop_.ClearRequests();
    ASSERT_TRUE(V().CambiarTipoElemento(C::kSeleccionar));
    ASSERT_EQ(V().Rejilla().Columnas().size(), 1u);
    EXPECT_EQ(V().Rejilla().Columnas()[0].Titulo, "Seleccionar tipo de elemento");
    EXPECT_TRUE(shop_.Requests().empty());
    // Importing with no type chosen still returns true, and does so without contacting the shop.
    EXPECT_TRUE(V().ImportarElementos());
    EXPECT_TRUE(shop_.Requests().empty());
}

}  // namespace prueba_listas_importacionps
