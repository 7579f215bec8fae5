// Customers, products, categories, attributes, terms and variations
// imported from the WooCommerce import window, against the HTTPS stand-in
// shop on a real embedded database: each becomes a linked ERP record, the
// imported ones leave the list, and importing them again (from a list
// loaded before) creates nothing new.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "tests/desktop/woocommerce/ComunImportacionWC.h"

using ::testing::Contains;
using ::testing::Not;
using ::testing::StartsWith;

namespace prueba_catalogo_importacionwc {

using C = TControladorWooCommerceImportacion;
using json = nlohmann::ordered_json;

// Imports each kind of element through the window and follows it into the database. A load fills
// the list, marks choose the rows, ImportarElementos creates and links the ERP records, and the
// tests then check the log lines, the PS_ link tables and the list, which no longer shows what was
// linked. The fixture's product, category, attribute, terms and variations refer to each other by
// id. The long test therefore imports them from the category up to the variations, each step
// building on the links of the ones before.
class CatalogoImportacionWC : public comunimportacionwc::ImportacionWC {
protected:
    // The base SetUp has to run first, and Abrir comes before the shop is filled. The settings
    // switch on stock import and the automatic import of an attribute's terms; the SQL adds the
    // accounts and VAT configuration and links VAT type 1 to the shop's "standard" class.
    void SetUp() override {
        comunimportacionwc::ImportacionWC::SetUp();
        Abrir("Importar Stock=1\nAutomatizar valores=1\n",
              "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Contabilidad', 'CtaVentasArt', '70000000');"
              "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Contabilidad', 'CtaComprasArt', '60000000');"
              "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Compras', 'IVAAltaArticulo', '1');"
              "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'IvaIncPrecios', 'TRUE');"
              "INSERT INTO PS_IVA (IVA_, COD_IVA) VALUES (1, 'standard');");
        // A variable product of category 112 with two variations of the
        // attribute "Color" (50), whose terms are Rojo and Azul marino.
        Shop().Put("products", json{{"id", 2001},
                                    {"name", "Camisa de lino"},
                                    {"sku", "CAMISA-L"},
                                    {"type", "variable"},
                                    {"tax_class", ""},
                                    {"price", "10"},
                                    {"regular_price", "10"},
                                    {"weight", "0.4"},
                                    {"description", "<p>Larga</p>"},
                                    {"short_description", "Corta"},
                                    {"categories", json::array({{{"id", 112}}})},
                                    {"manage_stock", true},
                                    {"stock_quantity", 4},
                                    {"variations", json::array({2101, 2102})}});
        Shop().Put("products/attributes", json{{"id", 50}, {"name", "Color"}, {"slug", "pa_color"}});
        // These terms carry the ids 501 and 502, but the variations below name them by their text,
        // so both spellings must match exactly.
        Shop().SetCollection("products/attributes/50/terms",
                             json::array({{{"id", 501}, {"name", "Rojo"}}, {{"id", 502}, {"name", "Azul marino"}}}));
        // A variation refers to its attribute by id and to the term by name only, as "option".
        auto variacion = [](int id, const char* opcion) {
            return json{{"id", id},
                        {"price", "10"},
                        {"stock_quantity", 3},
                        {"attributes", json::array({{{"id", 50}, {"name", "Color"}, {"option", opcion}}})}};
        };
        // The ids must be the ones in the product's "variations" array above, 2101 and 2102.
        Shop().SetCollection("products/2001/variations",
                             json::array({variacion(2101, "Rojo"), variacion(2102, "Azul marino")}));
    }
    // Returns the first row only. A query without rows gives "<ninguna>", so a missing link shows
    // up in a comparison instead of failing on an empty list.
    std::string Uno(const std::string& sql) {
        const auto f = Filas(sql);
        return f.empty() ? "<ninguna>" : f.front();
    }
    // Marks the rows and runs the import of the kind shown.
    void Importar(const std::vector<std::string>& ids) {
        for (const auto& id : ids) Marcar(id);
        // A failed ASSERT leaves only this helper, not the test that called it, which goes on to
        // its next check.
        ASSERT_TRUE(V().ImportarElementos());
    }
    // Looks for the exact level and text anywhere in the log. In these tests level 3 goes with
    // successful imports and level 0 with errors.
    bool Linea(int nivel, const std::string& texto) {
        for (const auto& [n, t] : Registros())
            if (n == nivel && t == texto) return true;
        return false;
    }
};

TEST_F(CatalogoImportacionWC, ACustomerAProductWithItsCategoryAndAnAttributeWithTermsAndVariationsAreImportedOnce) {
    // A second window whose lists were loaded before the imports.
    comunimportacionwc::TVentanaImportacionWC otraUi;
    // Shares the data module, and so the database, with the fixture's window, but has its own
    // list. It is declared after otraUi so that it is destroyed before the UI it points to.
    auto otra = std::make_unique<C>(*dm_, &otraUi);

    ASSERT_TRUE(V().CambiarTipoElemento(C::kClientes));
    // Both windows load before anything is imported, so this one goes on showing customer 7 after
    // the first window has linked it.
    ASSERT_TRUE(otra->CambiarTipoElemento(C::kClientes));
    Importar({"7"});
    EXPECT_TRUE(Linea(3, "Cliente 7 añadido correctamente a Quilto ERP."));
    const std::string cliente = Uno("SELECT CLIENTE_ FROM PS_CLIENTE WHERE ID_CLIENT = 7");
    EXPECT_NE(cliente, "<ninguna>");
    EXPECT_THAT(Columna("id"), Not(Contains("7")));
    // Taken after customer 7 was created, so the second window may add only one more.
    const std::string clientes = Uno("SELECT COUNT(*) FROM CLIENTE");
    // Marks the whole stale list, including customer 7, which is linked by now.
    otra->ClickTituloMarca();
    // Returns true although customer 7 is rejected: a failing element goes to the log and does not
    // stop the rest.
    ASSERT_TRUE(otra->ImportarElementos());
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM CLIENTE"), std::to_string(std::stoi(clientes) + 1));  // customer 8 only
    EXPECT_TRUE(Linea(0, "Error al importar el cliente 7: El cliente ya existe en Quilto ERP"));

    ASSERT_TRUE(V().CambiarTipoElemento(C::kCategorias));
    ASSERT_TRUE(otra->CambiarTipoElemento(C::kCategorias));
    Importar({"112"});
    const std::string subfamilia = Uno("SELECT SUBFAMILIA_ FROM PS_CATEGORIA WHERE ID_CATEGORIA = 112");
    // The line ends with the subfamily's name, which is read from the database here rather than
    // written out.
    EXPECT_TRUE(Linea(3, "Categoría 112 añadida como subfamilia " +
                             Uno("SELECT TRIM(NOMBRE) FROM SUBFAMILIA WHERE SUBFAMILIA_ = '" + subfamilia + "'")));
    EXPECT_THAT(Columna("id"), Not(Contains("112")));
    // Marks only category 112 in the second window. A click on the title would mark its other
    // categories as well and import them.
    for (std::size_t f = 0; f < otra->Rejilla().Lista().NumFilas(); ++f)
        if (otra->Rejilla().Lista().Valor(f, "id") == "112") otra->ClickCelda(f, "importar");
    ASSERT_TRUE(otra->ImportarElementos());
    // The stale attempt must leave the single link made by the first window.
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM PS_CATEGORIA WHERE ID_CATEGORIA = 112"), "1");
    EXPECT_TRUE(Linea(0, "Error al importar la categoría 112: La categoría ya existe en Quilto ERP."));

    ASSERT_TRUE(V().CambiarTipoElemento(C::kProductos));
    // The VAT field has to be filled before products are imported; with an empty one the import of
    // this product fails, as the next test shows.
    V().IvaImportacion("21");
    Importar({"2001"});
    EXPECT_TRUE(Linea(3, "Artículo 2001 importado a Quilto ERP correctamente."));
    const std::string articulo = Uno("SELECT ARTICULO_ FROM PS_ARTICULO WHERE ID_PRODUCT = 2001");
    // The article lands in the subfamily made from category 112, which works because the category
    // was imported and linked before the product.
    EXPECT_EQ(Uno("SELECT SUBFAMILIA_ FROM ARTICULO WHERE ARTICULO_ = '" + articulo + "'"), subfamilia);
    EXPECT_THAT(Columna("id"), Not(Contains("2001")));

    ASSERT_TRUE(V().CambiarTipoElemento(C::kPropiedades));
    Importar({"50"});
    EXPECT_TRUE(Linea(3, "Propiedad 50 añadida a Quilto ERP correctamente."));
    const std::string propiedad = Uno("SELECT PROPIEDAD_ FROM PS_PROPIEDAD WHERE ID_PRODUCT_OPTION = 50");
    // "Automatizar valores" 1: the attribute's terms follow it.
    EXPECT_EQ(Filas("SELECT ID_PRODUCT_OPTION_VALUE || '|' || TRIM(VALOR) FROM PS_VALOR_PROP WHERE PROPIEDAD_ = '" +
                    propiedad + "' ORDER BY 1"),
              (std::vector<std::string>{"501|Rojo", "502|Azul_marino"}));
    // "Azul marino" is stored and reported with an underscore in place of the space, while "Rojo"
    // stays as it is.
    EXPECT_TRUE(Linea(3, "Valor de propiedad Azul_marino añadido correctamente a Quilto ERP."));

    // A term added in the shop afterwards, imported on its own.
    Shop().Put("products/attributes/50/terms", json{{"id", 503}, {"name", "Verde"}});
    ASSERT_TRUE(V().CambiarTipoElemento(C::kValores));
    // Term 501 came in together with its attribute, so it is already linked and only the new term
    // is left to mark.
    EXPECT_THAT(Columna("id"), Not(Contains("501")));
    Importar({"503"});
    EXPECT_TRUE(Linea(3, "Valor de propiedad Verde añadido correctamente a Quilto ERP."));
    EXPECT_EQ(Uno("SELECT TRIM(VALOR) FROM PS_VALOR_PROP WHERE ID_PRODUCT_OPTION_VALUE = 503"), "Verde");

    ASSERT_TRUE(V().CambiarTipoElemento(C::kCombinaciones));
    EXPECT_EQ(Valor("2101", "id_product"), "2001");
    // At this point product 2001, attribute 50 and the terms Rojo and Azul marino are all linked,
    // so both variations find what they refer to.
    Importar({"2101", "2102"});
    EXPECT_TRUE(Linea(3, "Variación 2101 añadida correctamente a Quilto ERP."));
    EXPECT_EQ(Filas("SELECT ID_COMBINACION FROM PS_COMBINACION WHERE ARTICULO_ = '" + articulo + "' ORDER BY 1"),
              (std::vector<std::string>{"2101", "2102"}));
    EXPECT_THAT(Columna("id"), Not(Contains("2101")));

    // Every kind again: nothing of what was imported is listed, so a run
    // over every row creates nothing new.
    const std::string antes = Uno("SELECT (SELECT COUNT(*) FROM ARTICULO) || '|' || (SELECT COUNT(*) FROM SUBFAMILIA) "
                                  "|| '|' || (SELECT COUNT(*) FROM PROPIEDAD) || '|' || (SELECT COUNT(*) FROM VALOR_PROP) "
                                  "|| '|' || (SELECT COUNT(*) FROM DESGLOSE) FROM RDB$DATABASE");
    // The ids of all three kinds are looked for in each list, so an id that turned up under
    // another kind would be noticed too.
    for (int tipo : {C::kCombinaciones, C::kPropiedades, C::kValores}) {
        ASSERT_TRUE(V().CambiarTipoElemento(tipo));
        for (const char* id : {"2101", "2102", "50", "501", "502", "503"}) EXPECT_THAT(Columna("id"), Not(Contains(id)));
    }
    ASSERT_TRUE(V().CambiarTipoElemento(C::kProductos));
    EXPECT_THAT(Columna("id"), Not(Contains("2001")));
    // RDB$DATABASE is Firebird's table with exactly one row, so the five counts come back as one
    // text joined by "|", and one comparison covers them all. Loading the lists between the two
    // readings must not change any of them.
    EXPECT_EQ(Uno("SELECT (SELECT COUNT(*) FROM ARTICULO) || '|' || (SELECT COUNT(*) FROM SUBFAMILIA) "
                  "|| '|' || (SELECT COUNT(*) FROM PROPIEDAD) || '|' || (SELECT COUNT(*) FROM VALOR_PROP) "
                  "|| '|' || (SELECT COUNT(*) FROM DESGLOSE) FROM RDB$DATABASE"),
              antes);
}

TEST_F(CatalogoImportacionWC, AFailingElementIsReportedWithItsKindsLineAndTheOthersGoOn) {
    // Attribute 4's terms: the attribute is not linked, the mapping's own
    // text is the line.
    ASSERT_TRUE(V().CambiarTipoElemento(C::kValores));
    // Term 123 belongs to attribute 4, which this test never imports.
    Importar({"123"});
    EXPECT_THAT(Registros(), Contains(std::make_pair(
                                 0, std::string("La propiedad 4 del valor Azul marino no está enlazada a Quilto ERP."))));
    // A product with an empty VAT field fails at its conversion; the next
    // one is still tried.
    ASSERT_TRUE(V().CambiarTipoElemento(C::kProductos));
    V().IvaImportacion("");
    Importar({"2001"});
    bool fallo = false;
    // Only the start of the line is compared; the rest is the text of the conversion error.
    for (const auto& [n, t] : Registros())
        if (n == 0 && t.starts_with("Error al importar el producto 2001: ")) fallo = true;
    EXPECT_TRUE(fallo);
    // The failed product must leave no link behind, or it would vanish from the list without
    // having been imported.
    EXPECT_EQ(Uno("SELECT COUNT(*) FROM PS_ARTICULO WHERE ID_PRODUCT = 2001"), "0");
    // The VAT group is available for products and is disabled again when the kind changes to
    // customers.
    EXPECT_EQ(ui_.habilitados[C::kGrupoIva], true);
    ASSERT_TRUE(V().CambiarTipoElemento(C::kClientes));
    EXPECT_EQ(ui_.habilitados[C::kGrupoIva], false);
}

TEST_F(CatalogoImportacionWC, AMarkedRowTheFilterHidesIsNotImported) {
    ASSERT_TRUE(V().CambiarTipoElemento(C::kClientes));
    // Marks customers 7 and 8 while both are visible; the filter comes afterwards, so 7 is hidden
    // with its mark on.
    V().ClickTituloMarca();
    TControlesFiltro c = V().Rejilla().Controles();
    // The same id at both ends, both included, leaves just customer 8.
    c.Desde = "8";
    c.Hasta = "8";
    c.CampoRango = "ID";
    V().Rejilla().Controles(c);
    V().Rejilla().AplicarFiltro();
    ASSERT_EQ(Columna("id"), (std::vector<std::string>{"8"}));
    ASSERT_TRUE(V().ImportarElementos());
    // Customer 7 was marked and still gets no link: the import takes rows that are both marked and
    // visible.
    EXPECT_EQ(Filas("SELECT ID_CLIENT FROM PS_CLIENTE WHERE ID_CLIENT IN (7, 8)"), (std::vector<std::string>{"8"}));
    // After the reload the hidden row is listed again, unmarked.
    EXPECT_EQ(Valor("7", "importar"), "N");
}

}  // namespace prueba_catalogo_importacionwc
