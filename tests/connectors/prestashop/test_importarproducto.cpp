// The imports of products and categories: the article and subfamily
// written with their links, brand, extra tax, price and stock, the commits,
// and the refusals that write nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/connectors/prestashop/CatalogoPrueba.h"

using catalogoprueba::ArticuloPrueba;
using catalogoprueba::CatalogoPrueba;
using ::testing::ElementsAre;

namespace {

// Stock row of product 8 itself (attribute 0) with quantity 12. Seeding it in the shop gives the
// import a quantity to book, and the first test expects the same 12 in ARTALMACEN.
const char* const kStockTaza = R"(<prestashop><stock_availables><stock_available>
<id>24</id><id_product>8</id_product><id_product_attribute>0</id_product_attribute><id_shop>1</id_shop>
<id_shop_group>0</id_shop_group><quantity>12</quantity><depends_on_stock>0</depends_on_stock>
<out_of_stock>2</out_of_stock><location></location></stock_available></stock_availables></prestashop>)";

// Each test first calls Preparar with the module settings and any extra ERP rows, then takes the
// product node, alters it where the case needs it, and runs the import through the helper that
// turns an exception into text.
class ImportarProducto : public CatalogoPrueba {
protected:
    // The shop's product 8 as the window hands it over: eco-tax 0.5, price
    // 10, tax group 3, category 12, manufacturer 1 (not linked).
    pugi::xml_node Producto(pugi::xml_document& doc, int id = 8) {
        // The returned node is only a handle into doc, so the caller must keep doc alive for as
        // long as it uses the product.
        pugi::xml_node p = Documento(doc, "products/" + std::to_string(id)).child("product");
        p.child("ecotax").text().set("0.500000");
        p.child("price").text().set("10.000000");
        p.child("id_tax_rules_group").text().set("3");
        p.child("id_manufacturer").text().set("1");
        return p;
    }
    // Returns the refusal's text, or an empty string when the import went through. Tests can
    // therefore compare success and refusal with the same call, while the article stays with the
    // caller, who reads the code it was given.
    std::string Importar(pugi::xml_node producto, TArticulo& a) {
        try {
            TXmlTransform::ImportarProducto(producto, *query_, cliente_, a);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(ImportarProducto, ANewArticleWithItsTaxBrandLinksPriceAndStock) {
    Preparar("Importar Stock=1\nAlmacen PrestaShop=A01\n", catalogoprueba::kIvaIncluido);
    shop_.Seed(kStockTaza);
    pugi::xml_document doc;
    pugi::xml_node p = Producto(doc);
    ArticuloPrueba a;
    // Forgets earlier traffic, so that the request count at the end covers the import alone.
    shop_.ClearRequests();
    ASSERT_EQ(Importar(p, *a), "");

    EXPECT_EQ(a->GetCodigo(), "TAZ-010");
    // Everything committed: read on a transaction of its own.
    const std::string marca = Fila("SELECT MARCA_ FROM PS_MARCA WHERE ID_MANUFACTURER = 1");
    EXPECT_EQ(Fila("SELECT MARCA, DESCRIPCION FROM MARCA WHERE MARCA_ = '" + marca + "'"),
              "Marca Norte|<p>Marca Norte</p>");
    // TARIFA1S is 10 x 1.21 + 0.5 = 12.6: the VAT applies to the price and the eco-tax is added
    // afterwards. The '~' stands for a column without a value, here the purchase VAT.
    EXPECT_EQ(Fila("SELECT NOMBRE, IVA_, IVACOMPRA_, SUBFAMILIA_, FAMILIA_, MARCA_, ARTWEB, TARIFA1S, IMPTASA, "
                   "PESO FROM ARTICULO WHERE ARTICULO_ = 'TAZ-010'"),
              "Taza cerámica|1|~|S1|F1|" + marca + "|1|12.6|0.5|0.45");
    // No tax of 0.5 was set up, so the import has to create one, mark it as included and point the
    // article at it.
    EXPECT_EQ(Fila("SELECT T.NOMBRE_TASA, T.IMPORTE_TASA, T.TASA_INCLUIDA FROM ARTICULO A JOIN TASAS T ON "
                   "T.TASA_ = A.TASA_ WHERE A.ARTICULO_ = 'TAZ-010'"),
              "Ecotasa PrestaShop|0.5|S");
    EXPECT_EQ(Fila("SELECT ID_PRODUCT, ENLAZADO, PS_SINC FROM PS_ARTICULO WHERE ARTICULO_ = 'TAZ-010'"), "8|S|S");
    EXPECT_EQ(Fila("SELECT ALMACEN_, STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'TAZ-010'"), "A01|12");
    // One request for the manufacturer, one for the stock.
    const auto peticiones = shop_.Requests();
    // Stops here on a wrong count, because the next lines index the first two requests.
    ASSERT_EQ(peticiones.size(), 2u);
    EXPECT_EQ(peticiones[0].path, "/api/manufacturers/1");
    EXPECT_EQ(peticiones[1].QueryValue("filter[id_product]"), "8");
}

TEST_F(ImportarProducto, PriceAndTariffFollowTheSettings) {
    struct Caso {
        const char* ajustes;
        bool ivaIncluido;
        const char* columnas;  // TARIFA1, TARIFA1S, TARIFA2S
    };
    // The shop's 10 becomes 10 x 1.21 + 0.5 = 12.6 with VAT, and 12.6 / 1.21 = 10.4132231404959
    // when the ERP tariffs exclude it. "Tarifa importar" picks the column: 0 is TARIFA1, 3 is
    // TARIFA2S, and without the setting it is TARIFA1S. A value such as 7 matches none of the
    // three, so they all stay at 0 and the article is still imported.
    const Caso casos[] = {
        {"", true, "0|12.6|0"},
        {"", false, "0|10.4132231404959|0"},
        {"Tarifa importar=3\n", true, "0|0|12.6"},
        {"Tarifa importar=0\n", true, "12.6|0|0"},
        {"Tarifa importar=7\n", true, "0|0|0"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.ajustes) + (c.ivaIncluido ? "con IVA" : "sin IVA"));
        // An included tax of that amount is there already: it is taken.
        Preparar(c.ajustes, std::string(c.ivaIncluido ? catalogoprueba::kIvaIncluido : "") +
                                "INSERT INTO TASAS (TASA_, NOMBRE_TASA, IMPORTE_TASA, TASA_INCLUIDA) VALUES (4, "
                                "'Ecotasa', 0.5, 'S');"
                                "INSERT INTO PS_MARCA (ID_MANUFACTURER, MARCA_) VALUES (1, 'M1');");
        pugi::xml_document doc;
        pugi::xml_node p = Producto(doc);
        ArticuloPrueba a;
        shop_.ClearRequests();
        ASSERT_EQ(Importar(p, *a), "");
        EXPECT_EQ(Fila("SELECT TARIFA1, TARIFA1S, TARIFA2S FROM ARTICULO WHERE ARTICULO_ = 'TAZ-010'"), c.columnas);
        // Both codes are the ones inserted above, which shows that the tax was matched by its
        // amount and the brand by its link.
        EXPECT_EQ(Fila("SELECT TASA_, MARCA_ FROM ARTICULO WHERE ARTICULO_ = 'TAZ-010'"), "4|M1");
        // The brand is already linked and the settings do not ask for stock, so neither of the two
        // requests of the first test is needed.
        EXPECT_TRUE(shop_.Requests().empty());
        EXPECT_EQ(Fila("SELECT COUNT(*) FROM TASAS"), "1");
    }
}

TEST_F(ImportarProducto, AReferenceTakenInTheErpGivesTheNextCodeAndKeepsTheCategory) {
    // The code is taken by an article with no link to product 8. Only a link counts as "already
    // imported", so this clash changes the new article's code instead of refusing it.
    Preparar("", "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('TAZ-010', 'Otra taza');");
    pugi::xml_document doc;
    pugi::xml_node p = Producto(doc);
    p.child("ecotax").text().set("0");
    ArticuloPrueba a;
    ASSERT_EQ(Importar(p, *a), "");
    // The code itself is left open: the test asks only that it is a different one and not empty.
    EXPECT_NE(a->GetCodigo(), "TAZ-010");
    EXPECT_FALSE(a->GetCodigo().empty());
    EXPECT_EQ(Fila("SELECT SUBFAMILIA_, FAMILIA_, TASA_ FROM ARTICULO WHERE ARTICULO_ = '" + a->GetCodigo() + "'"),
              "S1|F1|~");
    EXPECT_EQ(Fila("SELECT NOMBRE FROM ARTICULO WHERE ARTICULO_ = 'TAZ-010'"), "Otra taza");
}

TEST_F(ImportarProducto, AProductWithCombinationsOrWithoutStockRowBringsNoStock) {
    Preparar("Importar Stock=1\nAlmacen PrestaShop=A01\n");
    // Both products go into the same prepared database. Product 7 runs while the shop still has
    // its stock rows, so its combinations are what keeps the stock out; product 8 runs after they
    // are cleared.
    for (int id : {7, 8}) {
        if (id == 8) shop_.Clear("stock_availables");
        pugi::xml_document doc;
        pugi::xml_node p = Producto(doc, id);
        ArticuloPrueba a;
        ASSERT_EQ(Importar(p, *a), "") << id;
        EXPECT_EQ(Fila("SELECT COUNT(*) FROM ARTALMACEN WHERE ARTICULO_ = '" + a->GetCodigo() + "'"), "0");
        // Missing stock is no refusal: the article is linked all the same.
        EXPECT_EQ(Fila("SELECT COUNT(*) FROM PS_ARTICULO WHERE ARTICULO_ = '" + a->GetCodigo() + "'"), "1");
    }
}

TEST_F(ImportarProducto, RefusalsWriteNothingAndAskNothing) {
    struct Caso {
        const char* nombre;
        const char* filas;
        const char* grupo;
        const char* mensaje;
    };
    // The first case links product 8 to another article. The second uses a tax group with no link
    // to an ERP VAT rate.
    const Caso casos[] = {
        {"already linked",
         "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('X', 'x');"
         "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_) VALUES (8, 'X');",
         "3", "Error al importar el producto: el producto ya existe en Quilto ERP."},
        {"tax group not linked", "", "9",
         "Error al importar el producto: el IVA no está asociado a un IVA de Quilto ERP."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Preparar("Importar Stock=1\n", c.filas);
        pugi::xml_document doc;
        pugi::xml_node p = Producto(doc);
        p.child("id_tax_rules_group").text().set(c.grupo);
        // Counted before the import because the cases start with different numbers of articles:
        // the first one inserts one of its own.
        const int articulos = std::stoi(Fila("SELECT COUNT(*) FROM ARTICULO"));
        shop_.ClearRequests();
        ArticuloPrueba a;
        EXPECT_EQ(Importar(p, *a), c.mensaje);
        EXPECT_TRUE(shop_.Requests().empty());
        // Fila reads on its own transaction and would not see pending rows. Committing here brings
        // anything the refused import left behind into the counts below.
        query_->GetTransaction().Commit();
        EXPECT_EQ(std::stoi(Fila("SELECT COUNT(*) FROM ARTICULO")), articulos);
        // The one brand is there from the start. A second would mean that manufacturer 1 was
        // created before the refusal.
        EXPECT_EQ(Fila("SELECT COUNT(*) FROM MARCA"), "1");
    }
}

// --- categories ------------------------------------------------------------------

class ImportarCategoria : public CatalogoPrueba {
protected:
    // Imports one shop category and returns the code of its subfamily. The caller must set
    // s.Familia beforehand. Nothing is caught here, so an unexpected refusal fails the test.
    std::string Importar(int id, TSubFamilia& s) {
        pugi::xml_document doc;
        pugi::xml_node c = Documento(doc, "categories/" + std::to_string(id)).child("category");
        TXmlTransform::ImportarCategoria(c, *query_, s);
        return s.GetCodigo();
    }
};

TEST_F(ImportarCategoria, TheFirstCategoryCreatesTheShopFamilyAndEachCategoryOneSubfamily) {
    // The two accounts in CONFIG are the defaults for sales and purchases. The test expects them
    // on the new family and on its subfamily alike.
    Preparar("",
             "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Contabilidad', 'CtaVentasArt', "
             "'70000000');"
             "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Contabilidad', 'CtaComprasArt', "
             "'60000000');");
    TFamilia familia;
    TSubFamilia s;
    s.Familia = &familia;
    const std::string primera = Importar(2, s);
    const std::vector<std::string> familias =
        Filas("SELECT FAMILIA_, CTACON, CTACON_COMPRAS FROM FAMILIA WHERE NOMBRE = 'Prestashop'");
    ASSERT_EQ(familias.size(), 1u);
    // The family code is not known in advance, so it is cut from the row, up to the first
    // separator.
    const std::string codigo = familias[0].substr(0, familias[0].find('|'));
    EXPECT_EQ(familias[0], codigo + "|70000000|60000000");
    // The subfamily keeps only the first 15 characters of the category name, so the expected name
    // is cut in the same way.
    EXPECT_EQ(
        Fila("SELECT FAMILIA_, NOMBRE, CTACON, CTACON_COMPRAS FROM SUBFAMILIA WHERE SUBFAMILIA_ = '" + primera + "'"),
        codigo + "|" + shop_.Field("categories", 2, "name").substr(0, 15) + "|70000000|60000000");
    EXPECT_EQ(Fila("SELECT ID_CATEGORIA FROM PS_CATEGORIA WHERE SUBFAMILIA_ = '" + primera + "'"), "2");

    // The same category again: its subfamily, nothing new.
    TSubFamilia otra;
    otra.Familia = &familia;
    EXPECT_EQ(Importar(2, otra), primera);
    EXPECT_EQ(Filas("SELECT SUBFAMILIA_ FROM PS_CATEGORIA WHERE ID_CATEGORIA = 2"), std::vector<std::string>{primera});

    // Another category: a second subfamily in the same family.
    const int subfamilias = std::stoi(Fila("SELECT COUNT(*) FROM SUBFAMILIA"));
    TSubFamilia tercera;
    tercera.Familia = &familia;
    const std::string segunda = Importar(15, tercera);
    EXPECT_NE(segunda, primera);
    EXPECT_EQ(std::stoi(Fila("SELECT COUNT(*) FROM SUBFAMILIA")), subfamilias + 1);
    EXPECT_EQ(Fila("SELECT COUNT(*) FROM FAMILIA WHERE NOMBRE = 'Prestashop'"), "1");
}

TEST_F(ImportarCategoria, ACategoryWhoseIdIsNotANumberRollsBack) {
    Preparar();
    // A row left pending in the same transaction. If it is gone afterwards, the failed import
    // rolled the whole transaction back and not just its own writes.
    query_->SQL().SetText("INSERT INTO MARCA (MARCA_, MARCA) VALUES ('M9', 'Pendiente')");
    query_->ExecSQL();
    pugi::xml_document doc;
    // The id "doce" cannot be read as a number, while the name is valid, so the id alone causes
    // the failure.
    doc.load_string("<category><id>doce</id><name><language id=\"1\">Tazas</language></name></category>");
    TFamilia familia;
    TSubFamilia s;
    s.Familia = &familia;
    EXPECT_THROW(TXmlTransform::ImportarCategoria(doc.child("category"), *query_, s), std::exception);
    EXPECT_FALSE(query_->GetTransaction().InTransaction());
    EXPECT_EQ(Fila("SELECT COUNT(*) FROM MARCA WHERE MARCA_ = 'M9'"), "0");
}

}  // namespace
