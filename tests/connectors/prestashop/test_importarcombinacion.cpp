// The imports of options, option values and combinations: the properties,
// values and variants written with their links, the variant chosen and its
// price and stock, and the refusals that write nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "business/catalogue/Propiedad.h"
#include "business/catalogue/ValorPropiedad.h"
#include "tests/connectors/prestashop/CatalogoPrueba.h"

using catalogoprueba::CatalogoPrueba;
using ::testing::ElementsAre;

namespace {

// The shop's values 40 and 41 (option 5) and 27 (option 4), and the stock
// rows of combinations 90 to 92.
const char* const kValoresTienda = R"(<prestashop><product_option_values>
<product_option_value><id>40</id><id_attribute_group>5</id_attribute_group><color></color><position>0</position>
<name><language id="1">A</language><language id="2">A</language></name></product_option_value>
<product_option_value><id>41</id><id_attribute_group>5</id_attribute_group><color></color><position>1</position>
<name><language id="1">B</language><language id="2">B</language></name></product_option_value>
<product_option_value><id>27</id><id_attribute_group>4</id_attribute_group><color></color><position>2</position>
<name><language id="1">L</language><language id="2">L</language></name></product_option_value>
</product_option_values></prestashop>)";

// Builds a shop document with a single stock row for one combination of product 7. Row id and
// combination id are separate arguments, and the tests pass the same number for both. Calling it
// again with id 90 and another quantity is how a test changes the stock the shop reports for that
// combination.
std::string Stock(int id, int combinacion, int cantidad) {
    return "<prestashop><stock_availables><stock_available><id>" + std::to_string(id) +
           "</id><id_product>7</id_product><id_product_attribute>" + std::to_string(combinacion) +
           "</id_product_attribute><id_shop>1</id_shop><id_shop_group>0</id_shop_group><quantity>" +
           std::to_string(cantidad) +
           "</quantity><depends_on_stock>0</depends_on_stock><out_of_stock>2</out_of_stock><location></location>"
           "</stock_available></stock_availables></prestashop>";
}

// Article CAM (tariffs 100 and 121) without properties, linked as product 7.
const char* const kCamisetaCombinacion = R"(
INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, TARIFA1, TARIFA1S, TARIFA2S) VALUES ('CAM', 'Camiseta', 1, 100, 121, 121);
INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO) VALUES (7, 'CAM', 'S');
)";

// Each test prepares article CAM, linked to shop product 7, then feeds hand-built combinations to
// the import and reads the resulting tables back with SQL. The shop's stock quantities differ from
// the quantity inside the combination XML, so an expected figure also shows which of the two
// sources was used.
class ImportarCombinacion : public CatalogoPrueba {
protected:
    // Extra settings follow the warehouse line, so each one must be a complete line ending in a
    // newline. Extra rows run after the article and its product link, so they can refer to CAM.
    // Combination 93 has no stock row here; the test that needs it seeds its own.
    void PrepararTienda(const std::string& ajustes = "", const std::string& filas = "") {
        Preparar("Almacen PrestaShop=A01\n" + ajustes, kCamisetaCombinacion + filas);
        shop_.Seed(kValoresTienda);
        shop_.Seed(Stock(90, 90, 8));
        shop_.Seed(Stock(91, 91, 3));
        shop_.Seed(Stock(92, 92, 4));
    }

    // The quantity is fixed at 5, unlike the seeded stocks 8, 3, 4 and 6, so a stored 5 can only
    // have come from the combination itself. The price is the amount the combination adds to the
    // article's price, not a full price.
    static std::string Combinacion(int id, const std::vector<int>& valores, const char* precio = "2.5",
                                   const char* producto = "7") {
        std::string xml = "<combination><id>" + std::to_string(id) + "</id><id_product>" + producto +
                          "</id_product><quantity>5</quantity><price>" + precio +
                          "</price><associations><product_option_values>";
        for (int v : valores) xml += "<product_option_value><id>" + std::to_string(v) + "</id></product_option_value>";
        return xml + "</product_option_values></associations></combination>";
    }

    // Turns the outcome into a string: empty when the import succeeds, otherwise the text of the
    // exception. Tests can then compare refusals word for word. The parsed document is local, so
    // the node handed to the import is valid only during the call.
    std::string Importar(const std::string& xml) {
        pugi::xml_document doc;
        doc.load_string(xml.c_str());
        try {
            TXmlTransform::ImportarCombinacion(doc.child("combination"), *query_, cliente_);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
};

// Price check: the article's TARIFA1S is 121 and the combination adds 2.5, so the variant carries
// 123.5. No tariff setting is given here, which makes TARIFA1S the column that is written.
TEST_F(ImportarCombinacion, TheFirstCombinationGivesTheArticleItsPropertiesAndOneVariant) {
    PrepararTienda();
    ASSERT_EQ(Importar(Combinacion(90, {41, 27})), "");
    EXPECT_EQ(Filas("SELECT PROPIEDAD_ FROM ART_PROP WHERE ARTICULO_ = 'CAM' ORDER BY 1"),
              (std::vector<std::string>{"COLOR", "TALLA"}));
    // Blanco is the second of two colours, L the third of three sizes.
    EXPECT_EQ(Filas("SELECT DESGLOSE_, TARIFA1S FROM DESGLOSE WHERE ARTICULO_ = 'CAM'"),
              std::vector<std::string>{"6|123.5"});
    EXPECT_EQ(Filas("SELECT PROPIEDAD_, VALOR_ FROM DESG_PROP_VAL WHERE ARTICULO_ = 'CAM' ORDER BY 1"),
              (std::vector<std::string>{"COLOR|B", "TALLA|L"}));
    // The stock is 8, from the shop's row for combination 90, and not the 5 in the combination's
    // own XML.
    EXPECT_EQ(Filas("SELECT ALMACEN_, DESGLOSE_, STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAM'"),
              std::vector<std::string>{"A01|6|8"});
    EXPECT_EQ(Filas("SELECT ALMACEN_, STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'CAM'"),
              std::vector<std::string>{"A01|8"});
    // PS_COMBINACION ties shop combination 90 to variant 6 and marks it as synchronised; the later
    // tests on repeated imports depend on this link.
    EXPECT_EQ(Filas("SELECT ID_COMBINACION, DESGLOSE_, PS_SINC FROM PS_COMBINACION WHERE ARTICULO_ = 'CAM'"),
              std::vector<std::string>{"90|6|S"});

    // The next combination finds the properties and takes its own number.
    ASSERT_EQ(Importar(Combinacion(91, {40, 27})), "");
    // Value 40 is the first colour and 27 the third size, so the number is (1 - 1) * 3 + 3 = 3, by
    // the same count that gave (2 - 1) * 3 + 3 = 6 before. Variant numbers follow from the
    // positions of the values, not from the order of import.
    EXPECT_EQ(Filas("SELECT DESGLOSE_ FROM DESGLOSE WHERE ARTICULO_ = 'CAM' ORDER BY 1"),
              (std::vector<std::string>{"3", "6"}));
    // The article's stock in the warehouse is the sum over its variants: 8 + 3 = 11.
    EXPECT_EQ(Filas("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'CAM'"), std::vector<std::string>{"11"});
    EXPECT_EQ(Fila("SELECT ID_COMBINACION FROM PS_COMBINACION WHERE DESGLOSE_ = 3"), "91");
}

// The two imports take different paths. The first finds CAM without properties and writes only the
// column chosen by the setting; the second finds the property in place and writes only TARIFA1.
// The order of the two calls is therefore part of the test.
TEST_F(ImportarCombinacion, OneValueAddsItsPropertyWithTheCombinationsQuantityThenSetsTariffOneOnly) {
    PrepararTienda("Tarifa importar=3\n");
    shop_.Seed(Stock(93, 93, 6));
    // Forgets the requests recorded so far, so that the check after the first import looks only at
    // what that import asked of the shop.
    shop_.ClearRequests();
    // The property is added: the combination's own quantity, no stock request.
    ASSERT_EQ(Importar(Combinacion(92, {27}, "2")), "");
    EXPECT_EQ(Filas("SELECT PROPIEDAD_ FROM ART_PROP WHERE ARTICULO_ = 'CAM'"), std::vector<std::string>{"TALLA"});
    // With the setting at 3 the price lands in TARIFA2S: 121 + 2 = 123. TARIFA1 stays 0 on this
    // path. The variant is 3 because, with a single property, the number is just the position of
    // the size.
    EXPECT_EQ(Filas("SELECT DESGLOSE_, TARIFA1, TARIFA2S FROM DESGLOSE WHERE ARTICULO_ = 'CAM'"),
              std::vector<std::string>{"3|0|123"});
    EXPECT_EQ(Filas("SELECT STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAM'"), std::vector<std::string>{"5"});
    // This has to run before the second import, which does read the stock from the shop and would
    // make the check fail.
    for (const auto& r : shop_.Requests()) EXPECT_EQ(r.path.find("stock_availables"), std::string::npos);

    // The property is there: only tariff 1 changes, the stock comes from the shop.
    ASSERT_EQ(Importar(Combinacion(93, {26}, "2")), "");
    // Now the base is the article's TARIFA1: 100 + 2 = 102, and TARIFA2S is left at 0 although the
    // setting still names it.
    EXPECT_EQ(Fila("SELECT TARIFA1, TARIFA2S FROM DESGLOSE WHERE ARTICULO_ = 'CAM' AND DESGLOSE_ = 2"), "102|0");
    EXPECT_EQ(Fila("SELECT STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAM' AND DESGLOSE_ = 2"), "6");
    // The total mixes both sources: 5 from the first combination's own quantity and 6 from the
    // shop's stock row.
    EXPECT_EQ(Filas("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'CAM'"), std::vector<std::string>{"11"});
}

// The added price of 10 is raised by 21 % VAT to 12.1 before it is used. TARIFA1 becomes 100 +
// 12.1 = 112.1 and the chosen TARIFA2S becomes 121 + 12.1 = 133.1, while TARIFA1S, which was not
// chosen, stays 0.
TEST_F(ImportarCombinacion, APriceIncludingVatGoesIntoTariffOneAndTheChosenColumn) {
    PrepararTienda("Tarifa importar=3\n", catalogoprueba::kIvaIncluido);
    ASSERT_EQ(Importar(Combinacion(90, {41, 27}, "10")), "");
    EXPECT_EQ(Fila("SELECT TARIFA1, TARIFA1S, TARIFA2S FROM DESGLOSE WHERE ARTICULO_ = 'CAM'"), "112.1|0|133.1");
}

// Removing only the link leaves variant 6 and its stock of 8 in place, so the second import of
// combination 90 meets a variant that already exists. It must reuse and relink that variant, not
// refuse it or add another.
TEST_F(ImportarCombinacion, AStoredVariantTakesTheShopsStockAndTheArticleStaysTheSum) {
    PrepararTienda();
    ASSERT_EQ(Importar(Combinacion(90, {41, 27})), "");
    ASSERT_EQ(Importar(Combinacion(91, {40, 27})), "");
    // The first link goes; the combination comes back with another stock.
    bd_->Exec("DELETE FROM PS_COMBINACION WHERE ID_COMBINACION = 90;");
    shop_.Seed(Stock(90, 90, 2));
    ASSERT_EQ(Importar(Combinacion(90, {41, 27})), "");
    // The shop's 2 replaces the stored 8 instead of being added to it, and variant 3 keeps its 3.
    // The article's total is worked out again as 3 + 2 = 5.
    EXPECT_EQ(Filas("SELECT DESGLOSE_, STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = 'CAM' ORDER BY 1"),
              (std::vector<std::string>{"3|3", "6|2"}));
    EXPECT_EQ(Filas("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'CAM'"), std::vector<std::string>{"5"});
}

// Combination 92 has the same values as 90, so it leads to the same variant 6. A variant holds one
// combination link, and the first one wins.
TEST_F(ImportarCombinacion, AVariantLinkedToAnotherCombinationKeepsItsLink) {
    PrepararTienda();
    ASSERT_EQ(Importar(Combinacion(90, {41, 27})), "");
    EXPECT_EQ(Importar(Combinacion(92, {41, 27})),
              "Error al importar la combinación 92: el desglose 6 del artículo CAM ya está enlazado con la "
              "combinación 90.");
    EXPECT_EQ(Filas("SELECT ID_COMBINACION FROM PS_COMBINACION"), std::vector<std::string>{"90"});
}

TEST_F(ImportarCombinacion, RefusalsWriteNothing) {
    // The combination is held as a std::string because it is built by a call in the table; a bare
    // pointer to that temporary's text would dangle.
    struct Caso {
        const char* nombre;
        std::string combinacion;
        const char* filas;
        std::string mensaje;
    };
    // Each case departs in one respect from the setup in which combination 90 with values 41 and
    // 27 imports correctly. In the fifth, COLOR is present but TALLA is missing, which shows that
    // having only some of the needed properties is refused just like having movements.
    const Caso casos[] = {
        {"already linked", Combinacion(31, {41, 27}),
         "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (1, 'CAM');"
         "INSERT INTO PS_COMBINACION (ID_COMBINACION, DESGLOSE_, ARTICULO_) VALUES (31, 1, 'CAM');",
         "La combinación 31 ya existe en Quilto ERP."},
        {"three values", Combinacion(90, {41, 27, 40}), "",
         "La combinación 90 tiene más de dos valores de propiedad y no se puede importar."},
        {"unlinked value", Combinacion(90, {41, 99}), "",
         "El valor de propiedad 99 de la combinación 90 no está asociado con Quilto ERP."},
        {"article with movements", Combinacion(90, {41, 27}),
         "INSERT INTO VIEW_MOVIMIENTOS_ES (ART, ALMACEN_, ES, CANTIDAD) VALUES ('CAM', 'A01', 'E', 3);",
         "El artículo CAM ya posee propiedades/desgloses/movimientos, por lo que no se pueden añadir las "
         "propiedades de la combinación 90"},
        {"article with one of the two properties", Combinacion(90, {41, 27}),
         "INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('CAM', 'COLOR');",
         "El artículo CAM ya posee propiedades/desgloses/movimientos, por lo que no se pueden añadir las "
         "propiedades de la combinación 90"},
        {"product not linked", Combinacion(90, {41, 27}, "2.5", "8"), "",
         "Error al importar la combinación 90: el producto 8 no está enlazado a ningún artículo de Quilto ERP."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        PrepararTienda("", c.filas);
        // UNION ALL keeps one row per table even when counts are equal; a plain UNION would merge
        // three zeros into one row. The counts are taken after the case's own rows are inserted,
        // so those do not register as a change.
        const std::vector<std::string> antes = Filas(
            "SELECT COUNT(*) FROM DESGLOSE UNION ALL SELECT COUNT(*) FROM "
            "ART_PROP UNION ALL SELECT COUNT(*) FROM PS_COMBINACION");
        EXPECT_EQ(Importar(c.combinacion), c.mensaje);
        // Commits instead of rolling back, so that a row the refused import had left pending would
        // stay and show up in the second count.
        if (query_->GetTransaction().InTransaction()) query_->GetTransaction().Commit();
        EXPECT_EQ(Filas("SELECT COUNT(*) FROM DESGLOSE UNION ALL SELECT COUNT(*) FROM ART_PROP UNION ALL SELECT "
                        "COUNT(*) FROM PS_COMBINACION"),
                  antes);
    }
}

// --- options and values ------------------------------------------------------------

class ImportarPropiedad : public CatalogoPrueba {
protected:
    // The returned node is only a handle into doc, so doc must outlive it, and loading another
    // option into the same doc invalidates the earlier node. The second language's name is "x", so
    // an import that read the wrong language would be noticed.
    static pugi::xml_node Opcion(pugi::xml_document& doc, int id, const char* nombre, const char* publico) {
        const std::string xml = "<product_option><id>" + std::to_string(id) + "</id><name><language id=\"1\">" +
                                nombre +
                                "</language><language id=\"2\">x</language>"
                                "</name><public_name><language id=\"1\">" +
                                publico + "</language></public_name></product_option>";
        doc.load_string(xml.c_str());
        return doc.child("product_option");
    }
    // The same ownership rule applies: doc holds the node. The id is taken as text and the group
    // as a number; the group is the shop's id of the option the value belongs to.
    static pugi::xml_node Valor(pugi::xml_document& doc, const char* id, int grupo, const char* nombre) {
        const std::string xml = std::string("<product_option_value><id>") + id + "</id><id_attribute_group>" +
                                std::to_string(grupo) + "</id_attribute_group><name><language id=\"1\">" + nombre +
                                "</language></name></product_option_value>";
        doc.load_string(xml.c_str());
        return doc.child("product_option_value");
    }
};

TEST_F(ImportarPropiedad, AnOptionBecomesALinkedPropertyOnce) {
    Preparar();
    pugi::xml_document doc;
    TPropiedad p;
    // The 60-character text is a temporary that lives until the end of this statement, and Opcion
    // has copied it into the XML by then.
    TXmlTransform::ImportarPropiedad(Opcion(doc, 9, "Estampado de temporada 2024", std::string(60, 'p').c_str()),
                                     *query_, p);
    // The name is cut to 15 characters and the description, taken from the public name, from 60 to
    // 50.
    EXPECT_EQ(p.GetNombre(), "Estampado de te");
    EXPECT_EQ(p.GetDescripcion(), std::string(50, 'p'));
    EXPECT_EQ(Fila("SELECT NOMBRE FROM PROPIEDAD WHERE PROPIEDAD_ = '" + p.GetCodigo() + "'"), "Estampado de te");
    EXPECT_EQ(Fila("SELECT ID_PRODUCT_OPTION, PS_SINC FROM PS_PROPIEDAD WHERE PROPIEDAD_ = '" + p.GetCodigo() + "'"),
              "9|S");
    TPropiedad otra;
    try {
        // The name and public name differ from the first import, so the refusal rests on the shop
        // id 9 alone.
        TXmlTransform::ImportarPropiedad(Opcion(doc, 9, "Estampado", ""), *query_, otra);
        ADD_FAILURE() << "imported twice";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "La propiedad 9 ya existe en Quilto ERP.");
    }
}

// The import fills the caller's v and also returns the property, owned by the caller, with a value
// list that includes the new value.
TEST_F(ImportarPropiedad, AValueJoinsItsPropertyWithItsOwnOwner) {
    Preparar();
    pugi::xml_document doc;
    TValorPropiedad v;
    std::unique_ptr<TPropiedad> color =
        TXmlTransform::ImportarValorPropiedad(Valor(doc, "60", 5, "Azul marino"), *query_, v);
    ASSERT_TRUE(color);
    // The code replaces the space with an underscore, while the description keeps the text as the
    // shop sent it.
    EXPECT_EQ(v.GetValor(), "Azul_marino");
    EXPECT_EQ(v.GetDescripcion(), "Azul marino");
    EXPECT_EQ(v.GetOrden(), 3);
    // The value points back to the returned property, so the pointer is good only while color is
    // alive.
    EXPECT_EQ(v.Propiedad, color.get());
    ASSERT_EQ(color->GetNumValores(), 3);
    // Index 2 is the third value. The property holds its own object with the same code, not the
    // address of v, which is a local variable of the test.
    EXPECT_NE(color->GetValor(2), &v);
    EXPECT_EQ(color->GetValor(2)->GetValor(), "Azul_marino");
    EXPECT_EQ(Filas("SELECT VALOR, DESCRIPCION, ORDEN FROM VALOR_PROP WHERE PROPIEDAD_ = 'COLOR' ORDER BY ORDEN"),
              (std::vector<std::string>{"A|Azul|1", "B|Blanco|2", "Azul_marino|Azul marino|3"}));
    EXPECT_EQ(Fila("SELECT PROPIEDAD_, VALOR FROM PS_VALOR_PROP WHERE ID_PRODUCT_OPTION_VALUE = 60"),
              "COLOR|Azul_marino");
    // The values the property already had keep their shop links.
    EXPECT_EQ(Filas("SELECT ID_PRODUCT_OPTION_VALUE, VALOR FROM PS_VALOR_PROP WHERE PROPIEDAD_ = 'COLOR' "
                    "ORDER BY ID_PRODUCT_OPTION_VALUE"),
              (std::vector<std::string>{"40|A", "41|B", "60|Azul_marino"}));
}

TEST_F(ImportarPropiedad, AValueIsRefusedWhenItsPropertyIsUnlinkedOrHasIt) {
    struct Caso {
        int grupo;
        const char* nombre;
        const char* mensaje;
    };
    // Group 8 has no linked property. "Azul" matches the description of stored value A and "B"
    // matches a stored code, so a clash on either field is enough for a refusal.
    const Caso casos[] = {
        {8, "Verde", "La propiedad 8 del valor Verde no está enlazada a Quilto ERP."},
        {5, "Azul", "El código o descripción del valor de propiedad Azul ya existe en la propiedad COLOR ."},
        {5, "B", "El código o descripción del valor de propiedad B ya existe en la propiedad COLOR ."},
    };
    // The extra value has the code Gris_claro but the description Perla. The shop's name "Gris
    // claro" equals neither as written; it collides only once its space becomes an underscore,
    // which leads to the separate message checked at the end.
    Preparar(
        "",
        "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'Gris_claro', 'Perla', 3);");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        pugi::xml_document doc;
        TValorPropiedad v;
        try {
            auto p = TXmlTransform::ImportarValorPropiedad(Valor(doc, "61", c.grupo, c.nombre), *query_, v);
            ADD_FAILURE() << "imported";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.mensaje);
        }
    }
    pugi::xml_document doc;
    TValorPropiedad v;
    try {
        auto p = TXmlTransform::ImportarValorPropiedad(Valor(doc, "61", 5, "Gris claro"), *query_, v);
        ADD_FAILURE() << "imported";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "El valor de propiedad Gris claro ya existe en Quilto ERP. Deberás asociarlo en "
                     "'Asociación de Elementos'");
    }
    // All four refused imports used shop id 61, so this one count covers them all: no link row was
    // left behind.
    EXPECT_EQ(Fila("SELECT COUNT(*) FROM PS_VALOR_PROP WHERE ID_PRODUCT_OPTION_VALUE = 61"), "0");
}

}  // namespace
