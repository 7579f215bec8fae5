// The WooCommerce import window's shop lists, against the HTTPS stand-in
// shop on a real embedded database: every page of a list, each page's
// answer checked, linked elements left out, and the filter over the rows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/desktop/woocommerce/ComunImportacionWC.h"
#include "tests/support/FallosTienda.h"

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

namespace prueba_importacionwc {

// Loads the import window's lists through CambiarTipoElemento and reads the outcome back from
// three places: the grid rows, the memo lines and the requests the shop recorded. Each test opens
// the window with Abrir, which takes settings and SQL for the links that must exist beforehand,
// and then loads a kind of element. Where requests are counted, ClearRequests comes right before
// the load, so that earlier traffic is not counted. A setting changed later through Ajuste is
// followed by Ventana() before the next load.
class ListasImportacionWC : public comunimportacionwc::ImportacionWC {
protected:
    // Works on its own copy and sorts as text, so "25" comes before "5". Both sides of a
    // comparison must go through it or be written in that order; duplicates survive the sort, so a
    // row listed twice still shows up as a difference.
    static std::vector<std::string> Ordenada(std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    }
};

TEST_F(ListasImportacionWC, EveryPageOfTheListIsReadAndLinkedProductsAreLeftOut) {
    // Links two of the 25 products to existing articles, CAM and LIB, before the list is loaded.
    // That leaves 25 - 2 = 23 rows to expect.
    Abrir("", "UPDATE PS_ARTICULO SET ID_PRODUCT = 3 WHERE ARTICULO_ = 'CAM';"
              "UPDATE PS_ARTICULO SET ID_PRODUCT = 7 WHERE ARTICULO_ = 'LIB';");
    Productos(1, 25);
    Shop().ClearRequests();
    ASSERT_TRUE(V().CambiarTipoElemento(C::kProductos));

    // The shop's default page size: three pages, the later ones by "page".
    const auto peticiones = Peticiones("products");
    // The shop serves ten products a page, so 25 products take pages of 10, 10 and 5.
    ASSERT_EQ(peticiones.size(), 3u);
    EXPECT_EQ(peticiones[0].QueryValue("page"), "");
    EXPECT_EQ(peticiones[1].QueryValue("page"), "2");
    EXPECT_EQ(peticiones[2].QueryValue("page"), "3");
    for (const auto& p : peticiones) EXPECT_EQ(p.QueryValue("per_page"), "") << p.target;

    std::vector<std::string> esperados;
    // Ids 3 and 7 are skipped because the SQL above linked them.
    for (int i = 1; i <= 25; ++i)
        if (i != 3 && i != 7) esperados.push_back(std::to_string(i));
    // Each once, in the shop's order.
    EXPECT_EQ(Ordenada(Columna("id")), Ordenada(esperados));
    EXPECT_EQ(Valor("1", "price"), "12.46");
    EXPECT_EQ(Valor("1", "weight"), "0");
    EXPECT_EQ(Valor("1", "importar"), "N");
    EXPECT_EQ(Memo().back(), "Datos cargados correctamente.");
    ASSERT_FALSE(ui_.progreso.empty());
    // The total is the shop's count of 25, linked products included, and is already known at the
    // first step.
    EXPECT_EQ(ui_.progreso.front(), std::make_pair(0, 25));
    // Progress counts the rows that are listed, not the elements read: it reaches 23 of 25 and
    // stops there, since the two linked products do not advance it.
    EXPECT_THAT(ui_.progreso, Contains(std::make_pair(23, 25)));
    EXPECT_THAT(ui_.progreso, Not(Contains(std::make_pair(24, 25))));
}

TEST_F(ListasImportacionWC, AFailingPageKeepsTheRowsOfThePagesBeforeAndSaysWhichPageFailed) {
    Abrir();
    Productos(1, 35);
    auto fallo = fallostienda::Fallo("GET", "/wp-json/wc/v3/products", 500,
                                     R"({"code":"internal_error","message":"Error interno","data":{"status":500}})");
    // Narrows the fault to the request whose "page" is 3, so that the pages before it are answered
    // normally.
    fallo.queryName = "page";
    fallo.queryValue = "3";
    Shop().AddFault(fallo);
    // The call returns true although a page fails. The result therefore does not tell whether the
    // list is complete; the memo does.
    ASSERT_TRUE(V().CambiarTipoElemento(C::kProductos));

    // Pages 1 and 2 of the shop's order (newest first): 35 down to 16.
    std::vector<std::string> dosPaginas;
    // Two full pages of ten make 20 rows, ids 16 to 35.
    for (int i = 16; i <= 35; ++i) dosPaginas.push_back(std::to_string(i));
    EXPECT_EQ(Ordenada(Columna("id")), Ordenada(dosPaginas));
    const auto memo = Memo();
    // The line names the failed page and the total: 35 products at ten a page are 4 pages. The
    // shop's own message is part of the same line, as the next check shows.
    EXPECT_THAT(memo.back(), HasSubstr("Excepción enviando petición al servicio web: Error en la página 3 de 4"));
    EXPECT_THAT(memo.back(), HasSubstr("Error interno"));
    EXPECT_THAT(memo, Not(Contains("Datos cargados correctamente.")));
    // The window stays usable.
    EXPECT_FALSE(V().Ocupado());
    EXPECT_EQ(ui_.habilitados[C::kGrupoRejilla], true);
    EXPECT_EQ(ui_.habilitados[C::kGrupoTipo], true);
}

TEST_F(ListasImportacionWC, TheCredentialsNeverReachTheMemoAndTravelInTheAddressOnlyWhenAsked) {
    // This setting makes the window send the credentials as query values of the address.
    Abrir("Url webservice=1\n");
    Productos(1, 2);
    Shop().ClearRequests();
    ASSERT_TRUE(V().CambiarTipoElemento(C::kProductos));
    const auto& o = Shop().GetOptions();
    const auto peticiones = Peticiones("products");
    // Two products fit on one page, so a single request has to carry the key.
    ASSERT_EQ(peticiones.size(), 1u);
    EXPECT_EQ(peticiones[0].QueryValue("consumer_key"), o.consumerKey);
    const std::string info = V().Rejilla().Info();
    EXPECT_THAT(info, Not(HasSubstr(o.consumerKey)));
    EXPECT_THAT(info, Not(HasSubstr(o.consumerSecret)));
    // The address kept for display has the key's value masked, while the request that was really
    // sent carries it in full, as checked above.
    EXPECT_THAT(V().UltimaDireccion(), HasSubstr("consumer_key=***"));

    // A shop address that is not https:// is refused before any request.
    Ajuste("PrestaShop", "URL PrestaShop", "http://127.0.0.1:1");
    Ventana();
    Shop().ClearRequests();
    // A refused address also returns true; the refusal shows in the absence of requests and in the
    // empty list.
    ASSERT_TRUE(V().CambiarTipoElemento(C::kProductos));
    EXPECT_TRUE(Shop().Requests().empty());
    EXPECT_TRUE(Columna("id").empty());
}

TEST_F(ListasImportacionWC, OrdersAreListedFromTheMinimumOrdersDateWithoutLinkedOrNotAcceptedOnes) {
    // Order 2001 is the minimum, "processing" the accepted state, and order 2003 is already linked
    // to delivery 900 of series 1.
    Abrir("Pedido minimo=2001\nPedidos estado=1\n",
          "INSERT INTO PS_CONFIG (OPTION_NAME, OPTION_VALUE) VALUES ('ESTADOSPEDIDOS', 'processing');"
          "INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_) VALUES (1, 1, 900);"
          "INSERT INTO PS_PEDIDO (ID_ORDER, TIPO, SERIE_, NUMERO_) VALUES (2003, 1, 1, 900);");
    nlohmann::ordered_json pedidos = nlohmann::ordered_json::array();
    // Only id, date and state vary between orders; the amounts are the same in all of them. Some
    // are written without two decimals on purpose of the checks on "30" and "5.2" below.
    auto pedido = [&](int id, const char* fecha, const char* estado) {
        nlohmann::ordered_json p = {{"id", id},
                                    {"status", estado},
                                    {"date_created", fecha},
                                    {"customer_id", 7},
                                    {"order_key", "wc_order_" + std::to_string(id)},
                                    {"payment_method", "bacs"},
                                    {"payment_method_title", "Transferencia"},
                                    {"shipping_total", "10.00"},
                                    {"shipping_tax", "2.10"},
                                    {"discount_total", "0"},
                                    {"discount_tax", "0"},
                                    {"total", "30"},
                                    {"total_tax", "5.2"}};
        pedidos.push_back(p);
    };
    // Each order stands for one case: 2000 is older than the minimum, 2001 is the minimum itself,
    // 2003 is linked and 2004 is in a state not accepted. Only 2002 and 2005 pass every condition.
    pedido(2000, "2024-02-01T10:00:00", "processing");
    pedido(2001, "2024-03-01T10:00:00", "processing");
    pedido(2002, "2024-03-02T10:00:00", "processing");
    pedido(2003, "2024-03-03T10:00:00", "processing");
    pedido(2004, "2024-03-04T10:00:00", "on-hold");
    pedido(2005, "2024-03-05T10:00:00", "processing");
    Shop().SetCollection("orders", pedidos);
    Shop().ClearRequests();
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPedidos));

    const auto lista = Peticiones("orders");
    ASSERT_EQ(lista.size(), 1u);
    // The limit is the creation date of order 2001, not its id. "after" excludes that very moment,
    // so the minimum order itself is not listed.
    EXPECT_EQ(lista[0].QueryValue("after"), "2024-03-01T10:00:00");
    // Orders ask for 100 a page, while the product list leaves the size to the shop.
    EXPECT_EQ(lista[0].QueryValue("per_page"), "100");
    EXPECT_EQ(Ordenada(Columna("id")), (std::vector<std::string>{"2002", "2005"}));
    // Order amounts are brought to two decimals: "30" becomes "30.00" and "5.2" becomes "5.20".
    EXPECT_EQ(Valor("2002", "total"), "30.00");
    EXPECT_EQ(Valor("2002", "total_tax"), "5.20");
    EXPECT_EQ(Valor("2002", "importar"), "");
    EXPECT_EQ(Valor("2002", "reference"), "wc_order_2002");

    // Without the minimum order: the service's start date, in the request
    // and in the line alike.
    Ajuste("PrestaShop", "Pedido minimo", "999");
    Ventana();
    Shop().ClearRequests();
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPedidos));
    const auto desdeInicio = Peticiones("orders");
    ASSERT_EQ(desdeInicio.size(), 1u);
    // The shop has no order 999 to take a date from, so the load falls back to the start of 2021
    // instead of stopping.
    EXPECT_EQ(desdeInicio[0].QueryValue("after"), "2021-01-01T00:00:00");
    EXPECT_THAT(Memo(), Contains("No existe el pedido mínimo con ID 999 en WooCommerce...Obteniendo todos los "
                                 "pedidos a partir de 01/01/2021."));
    // Orders 2000 and 2001 now pass the date; 2003 and 2004 stay out, because the link and the
    // state are checked whatever the date.
    EXPECT_EQ(Ordenada(Columna("id")), (std::vector<std::string>{"2000", "2001", "2002", "2005"}));

    // An amount that is not a number ends the load with its line.
    pedidos[5]["total"] = "treinta";
    // Index 5 is order 2005, the last one added above.
    Shop().SetCollection("orders", pedidos);
    ASSERT_TRUE(V().Refrescar());
    EXPECT_THAT(Memo().back(), HasSubstr("Excepción enviando petición al servicio web: "));
    EXPECT_THAT(Memo().back(), HasSubstr("treinta"));
}

TEST_F(ListasImportacionWC, TermsAndVariationsAreListedPerAttributeAndPerProduct) {
    // Links term 121 only, so that the other terms of its attribute must still be listed.
    Abrir("", "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (121, 'TALLA', 'M');");
    // The seeded shop: attributes 3 and 4 with their terms, product 1201
    // with variations 1202 and 1203 (both linked in the ground).
    ASSERT_TRUE(V().CambiarTipoElemento(C::kValores));
    const auto ids = Columna("id");
    EXPECT_THAT(ids, Contains("120"));
    EXPECT_THAT(ids, Not(Contains("121")));
    EXPECT_EQ(Valor("120", "id_attribute_group"), "3");
    EXPECT_EQ(Valor("123", "id_attribute_group"), "4");
    EXPECT_EQ(Valor("123", "name"), "Azul marino");

    // A click on one term marks every term of its attribute.
    Marcar("120");
    // Terms 120 and 122 belong to attribute 3 and are marked together; 123 belongs to attribute 4
    // and keeps its "N".
    EXPECT_EQ(Valor("122", "importar"), "S");
    EXPECT_EQ(Valor("123", "importar"), "N");

    // A variation with a null stock and a single attribute, to see how the missing values are
    // shown.
    nlohmann::ordered_json variacion = {{"id", 1299},
                                        {"price", "31"},
                                        {"stock_quantity", nullptr},
                                        {"attributes", {{{"id", 3}, {"name", "Talla"}, {"option", "L"}}}}};
    Shop().Put("products/1201/variations", variacion);
    ASSERT_TRUE(V().CambiarTipoElemento(C::kCombinaciones));
    // The seeded variations 1202 and 1203 are linked, which leaves the new one alone.
    EXPECT_EQ(Columna("id"), (std::vector<std::string>{"1299"}));
    EXPECT_EQ(Valor("1299", "id_product"), "1201");
    // Attributes are spread over numbered columns. The first takes suffix 1: its id, its name
    // "Talla" and the chosen option "L".
    EXPECT_EQ(Valor("1299", "id_attribute_group1"), "3");
    EXPECT_EQ(Valor("1299", "id_product_option_value1"), "Talla");
    EXPECT_EQ(Valor("1299", "valor1"), "L");
    EXPECT_EQ(Valor("1299", "id_attribute_group2"), "");
    // A null stock is shown as "0".
    EXPECT_EQ(Valor("1299", "stock_quantity"), "0");
    // The variation's price stays as the shop sent it, without the two decimals given to order
    // amounts.
    EXPECT_EQ(Valor("1299", "price"), "31");
}

// The shop sends no paging headers on its attribute list: the answer is the
// whole list. A first answer that is a success other than 200 writes its
// error line and never says the data were loaded.
TEST_F(ListasImportacionWC, AttributesWithoutPagingHeadersAreOnePageAndA202IsNoSuccess) {
    Abrir();
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPropiedades));
    EXPECT_EQ(Ordenada(Columna("id")), (std::vector<std::string>{"3", "4"}));
    EXPECT_EQ(Valor("3", "name"), "Talla");
    EXPECT_EQ(Memo().back(), "Datos cargados correctamente.");
    ASSERT_TRUE(V().CambiarTipoElemento(C::kValores));
    EXPECT_THAT(Columna("id"), Contains("120"));
    EXPECT_THAT(Columna("id"), Contains("123"));
    EXPECT_EQ(Memo().back(), "Datos cargados correctamente.");

    // The body is a valid empty list, so only the status 202 sets this answer apart from a good
    // one.
    Shop().AddFault(fallostienda::Fallo("GET", "/wp-json/wc/v3/products/attributes", 202, "[]"));
    ASSERT_TRUE(V().CambiarTipoElemento(C::kPropiedades));
    const auto memo = Memo();
    EXPECT_EQ(memo.back(), "Error enviando petición al servicio web: []");
    // The terms shown by the load before are gone too: a failed first answer leaves an empty list,
    // not the old rows.
    EXPECT_TRUE(Columna("id").empty());
}

TEST_F(ListasImportacionWC, AnIdRangeWithAnEmptyLowerBoundComparesIdsAsNumbers) {
    Abrir();
    nlohmann::ordered_json items = nlohmann::ordered_json::array();
    // The ids are chosen so that text and number order disagree: as text, "100" would fall below
    // "25" and "5" above it.
    for (int id : {1, 5, 9, 25, 26, 100}) items.push_back({{"id", id}, {"name", "P" + std::to_string(id)}});
    Shop().SetCollection("products", items);
    ASSERT_TRUE(V().CambiarTipoElemento(C::kProductos));
    TControlesFiltro c = V().Rejilla().Controles();
    c.Desde = "";
    c.Hasta = "25";
    c.CampoRango = "ID";
    // Controles() hands back the filter values to edit; they must be set again and AplicarFiltro
    // called before the rows change.
    V().Rejilla().Controles(c);
    V().Rejilla().AplicarFiltro();
    // Compared as numbers, 1, 5, 9 and 25 pass and 26 and 100 do not; the upper bound itself is
    // included.
    EXPECT_EQ(Ordenada(Columna("id")), (std::vector<std::string>{"1", "25", "5", "9"}));
    EXPECT_EQ(V().Rejilla().Estado(), "4 Productos");

    // A marked row the filter hides is not imported.
    V().ClickTituloMarca();
    c.Hasta = "";
    V().Rejilla().Controles(c);
    V().Rejilla().AplicarFiltro();
    // The click on the title marked only the four visible rows. Once the upper bound is lifted,
    // 100 is back without a mark and 9 has kept its own.
    EXPECT_EQ(Valor("100", "importar"), "N");
    EXPECT_EQ(Valor("9", "importar"), "S");
}

}  // namespace prueba_importacionwc
