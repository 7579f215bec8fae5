// Import of WooCommerce products, categories, attributes, terms and
// variations into the ERP: what is created and linked, what is refused
// before anything is written, and what a variation import leaves alone.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "business/catalogue/Propiedad.h"
#include "business/catalogue/SubFamilia.h"
#include "business/catalogue/ValorPropiedad.h"
#include "business/masterdata/Familia.h"
#include "connectors/woocommerce/JsonTransform.h"
#include "platform/rtl/Exception.h"
#include "tests/connectors/woocommerce/CatalogoWC.h"

using catalogowc::CatalogoWC;
using catalogowc::Rechazo;
using catalogowc::TArticuloCargado;
using nlohmann::json;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// --- products ----------------------------------------------------------------------------

class ImportarProductoWC : public CatalogoWC {
protected:
    // Each row serves a later check: 'OCUPADO' makes a SKU collide, article '2' leaves a hole in
    // the free numeric codes, product 900 is already linked, and the 'IVAAltaArticulo' option
    // supplies the purchase VAT that shows up as IVACOMPRA_ 1.
    void SetUp() override {
        Preparar("INSERT INTO PS_IVA (IVA_, COD_IVA) VALUES (2, 'standard');"
                 "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('OCUPADO', 'Ya existe');"
                 "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('2', 'Dos');"
                 "INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('EN-TIENDA', 'Enlazado');"
                 "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO) VALUES (900, 'EN-TIENDA', 'S');"
                 "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Compras', 'IVAAltaArticulo', '1');",
                 "Importar Stock=1\nAlmacen PrestaShop=1\n");
        // This is the default for the whole fixture. The price test later overwrites the same
        // CONFIG option for each of its cases.
        IvaIncluidoEnPreciosERP(true);
    }
    // The paired fields hold different values so that a test can tell which one was read: "price"
    // is 10 against a "regular_price" of 99, and the two descriptions differ. Of the two
    // categories only the first, 15, decides the subfamily and family. The empty tax class is
    // deliberate, since it has to resolve to a linked VAT.
    static json Producto(int id, const std::string& sku) {
        return json{{"id", id},
                    {"name", "Camiseta de lino"},
                    {"sku", sku},
                    {"tax_class", ""},
                    {"price", "10"},
                    {"regular_price", "99"},
                    {"weight", "0.4"},
                    {"description", "<p>Larga</p>"},
                    {"short_description", "Corta"},
                    {"categories", json::array({{{"id", 15}}, {{"id", 16}}})},
                    {"manage_stock", true},
                    {"stock_quantity", 4}};
    }
    // Every call starts from a newly cleared article, so nothing from an earlier import in the
    // same test can leak into the next one. The expected prices agree with the final argument, 21,
    // acting as the VAT percentage: 10 x 1.21 = 12.1.
    void Importar(const json& producto) {
        TArticuloCargado a;
        a->Limpiar();
        net::HttpClient cliente;
        TJsonTransform::ImportarProducto(producto, *query_, cliente, *a, 21);
    }
};

TEST_F(ImportarProductoWC, CreatesTheArticleItsLinkAndItsStock) {
    // The SKU is free and short enough to be kept whole, so it becomes the article code and the
    // queries below can look it up directly.
    Importar(Producto(2001, "CAM-XYZ"));
    // 10 from a shop without VAT into an ERP with VAT: 12.1 in TARIFA1S
    // ("Tarifa importar" 1); an empty tax class is "standard" (VAT 2).
    EXPECT_THAT(Filas("SELECT ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, SUBFAMILIA_, FAMILIA_, TARIFA1, TARIFA1S, PESO, "
                      "ARTWEB, TEXTO FROM ARTICULO WHERE ARTICULO_ = 'CAM-XYZ'"),
                ElementsAre("CAM-XYZ|Camiseta de lino|2|1|S1|F1|0|12.1|0.4|1|Corta"));
    EXPECT_THAT(Filas("SELECT ID_PRODUCT, ARTICULO_, ENLAZADO, PS_SINC FROM PS_ARTICULO WHERE ID_PRODUCT = 2001"),
                ElementsAre("2001|CAM-XYZ|S|S"));
    // The warehouse comes from the "Almacen PrestaShop" setting and the 4 units from
    // stock_quantity.
    EXPECT_THAT(Filas("SELECT ALMACEN_, STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'CAM-XYZ'"), ElementsAre("1|4"));
}

TEST_F(ImportarProductoWC, CodesAndOptions) {
    // One row of the table: cambiar alters the base product just before it is imported, and
    // filasStock is the number of ARTALMACEN rows expected for the article, not a quantity of
    // units.
    struct Caso {
        const char* nombre;
        int id;
        std::string sku;
        std::function<void(json&)> cambiar;
        std::string codigo;     // the article created
        size_t filasStock;
    };
    // The order of these cases matters because they share one database. The taken SKU receives 1;
    // the next case skips 1, now used, and 2, inserted by SetUp, and receives 3; the two SKUs with
    // separators then receive 4 and 5. Moving or adding a case that needs a free code shifts the
    // later ones. The 20-character SKU is not replaced by a number but cut to its first 14
    // characters.
    const Caso casos[] = {
        {"SKU of 20 characters", 3001, "ABCDEFGHIJKLMNOPQRST", [](json&) {}, "ABCDEFGHIJKLMN", 1},
        {"SKU taken: the lowest free code", 3002, "OCUPADO", [](json&) {}, "1", 1},
        {"no SKU", 3003, "", [](json&) {}, "3", 1},
        {"SKU with a path separator", 3004, "../fotos", [](json&) {}, "4", 1},
        {"SKU with a backslash", 3005, "A\\B", [](json&) {}, "5", 1},
        {"stock not managed", 3006, "SIN-STOCK", [](json& p) { p["manage_stock"] = false; }, "SIN-STOCK", 0},
        {"first category not linked", 3007, "SIN-CAT", [](json& p) { p["categories"] = json::array({{{"id", 77}}}); },
         "SIN-CAT", 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        json p = Producto(c.id, c.sku);
        c.cambiar(p);
        Importar(p);
        // The lookup goes through the link by product id, because the code given to the article
        // may have nothing to do with its SKU.
        EXPECT_THAT(Filas("SELECT ARTICULO_ FROM PS_ARTICULO WHERE ID_PRODUCT = " + std::to_string(c.id)),
                    ElementsAre(c.codigo));
        EXPECT_EQ(Filas("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = '" + c.codigo + "'").size(), c.filasStock);
    }
    // An unlinked first category does not stop the import: the article is created with neither
    // subfamily nor family, which Filas shows as "~".
    EXPECT_THAT(Filas("SELECT SUBFAMILIA_, FAMILIA_ FROM ARTICULO WHERE ARTICULO_ = 'SIN-CAT'"), ElementsAre("~|~"));

    // Without an import warehouse the article and its link stay, and the
    // operator is told why it has no stock.
    Ajuste("PrestaShop", "Almacen PrestaShop", "");
    // Getting a message here does not mean that nothing was saved. The missing warehouse is
    // reported after the article and its link are written, unlike the refusals tested further
    // down, so a caller must not treat this error as a rollback.
    EXPECT_EQ(Rechazo([&] { Importar(Producto(3008, "SIN-ALM")); }),
              "El artículo SIN-ALM se ha importado sin stock: no se ha indicado el almacén (\"Almacen PrestaShop\") "
              "en la configuración.");
    EXPECT_THAT(Filas("SELECT ARTICULO_ FROM PS_ARTICULO WHERE ID_PRODUCT = 3008"), ElementsAre("SIN-ALM"));
    EXPECT_TRUE(Filas("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'SIN-ALM'").empty());
}

TEST_F(ImportarProductoWC, PriceBetweenTheSidesOfVat) {
    // The two VAT settings choose the conversion and the tariff setting chooses the column, so
    // each case fixes all three and then compares all six price columns. A price written to the
    // wrong column fails as surely as a wrong amount.
    struct Caso {
        const char* nombre;
        const char* ivaERP;       // CONFIG "IvaIncPrecios"
        const char* ivaTienda;    // "PreciosIvaIncl"
        const char* tarifa;       // "Tarifa importar"
        const char* precios;      // TARIFA1 .. TARIFA3S
    };
    // The tariff setting counts through the columns in the order of the query: 0 is TARIFA1, 1 is
    // TARIFA1S and 2 is TARIFA2. A value past the last column, such as 7, raises no error and
    // leaves all the prices at 0. Going from a shop with VAT to an ERP without it divides: 10 /
    // 1.21 = 8.264, stored as 8.26. With VAT on both sides the 10 passes through unchanged.
    const Caso casos[] = {
        {"ERP with VAT, shop without", "TRUE", "0", "1", "0|12.1|0|0|0|0"},
        {"ERP without VAT, shop with", "FALSE", "1", "0", "8.26|0|0|0|0|0"},
        {"both with VAT", "TRUE", "1", "2", "0|0|10|0|0|0"},
        {"no such tariff", "TRUE", "0", "7", "0|0|0|0|0|0"},
    };
    // Each case needs its own product id, since a product that is already linked would be refused.
    // The id also forms the SKU, P4001 for the first case, which is free and therefore becomes the
    // article code used in the query.
    int id = 4000;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // An UPDATE only changes a row that is already there, so this depends on SetUp having set
        // the option first.
        bd_->Exec(std::string("UPDATE CONFIG SET OPTIONVALUE = '") + c.ivaERP + "' WHERE OPTIONNAME = 'IvaIncPrecios';");
        Ajuste("Woocommerce", "PreciosIvaIncl", c.ivaTienda);
        Ajuste("PrestaShop", "Tarifa importar", c.tarifa);
        const std::string sku = "P" + std::to_string(++id);
        Importar(Producto(id, sku));
        EXPECT_THAT(Filas("SELECT TARIFA1, TARIFA1S, TARIFA2, TARIFA2S, TARIFA3, TARIFA3S FROM ARTICULO WHERE "
                          "ARTICULO_ = '" + sku + "'"),
                    ElementsAre(c.precios));
    }
}

TEST_F(ImportarProductoWC, RefusedBeforeAnythingIsWritten) {
    // The SKU is free and the product id new, which leaves the tax class as the only reason for
    // refusal.
    json taxNotLinked = Producto(2002, "IVA-X");
    taxNotLinked["tax_class"] = "reducido";
    // The existing link of product 900 decides, not the SKU: 'OTRO' is a free code and the import
    // is still refused.
    EXPECT_EQ(Rechazo([&] { Importar(Producto(900, "OTRO")); }),
              "Error al importar el producto con ID 900: el producto ya existe en Quilto ERP.");
    EXPECT_EQ(Rechazo([&] { Importar(taxNotLinked); }),
              "Error al importar el producto: el impuesto reducido no está asociado a un IVA de Quilto ERP.");
    // Both codes are checked at the end, after both refusals, to show that neither attempt left an
    // article behind.
    EXPECT_TRUE(Filas("SELECT ARTICULO_ FROM ARTICULO WHERE ARTICULO_ IN ('OTRO', 'IVA-X')").empty());
}

// --- categories, attributes and terms --------------------------------------------------

class ImportarMaestrosWC : public CatalogoWC {
protected:
    // The two accounts are the ones that the automatically created family and its subfamilies must
    // take over. COLOR starts with one linked value, so the term test can check both that a new
    // value goes after it and that its link is kept.
    void SetUp() override {
        Preparar("INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Contabilidad', 'CtaVentasArt', "
                 "'70000000');"
                 "INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('Contabilidad', 'CtaComprasArt', "
                 "'60000000');"
                 "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');"
                 "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'ROJO', 'Rojo', 1);"
                 "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (4, 'COLOR');"
                 "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (130, 'COLOR', 'ROJO');");
    }
    // The subfamily object is new on each call, so a repeated category cannot pick up the code or
    // name of the previous one.
    void Categoria(int id, const std::string& nombre) {
        TSubFamilia s;
        TJsonTransform::ImportarCategoria(json{{"id", id}, {"name", nombre}}, *query_, s);
    }
    // The atributo argument is the shop's attribute id as text, not the ERP property code. The
    // import finds the property through PS_PROPIEDAD, so "4" leads to COLOR.
    void Termino(int id, const std::string& nombre, const std::string& atributo) {
        TValorPropiedad v;
        TJsonTransform::ImportarValorPropiedad(json{{"id", id}, {"name", nombre}}, *query_, v, atributo);
    }
};

TEST_F(ImportarMaestrosWC, CategoriesBecomeSubfamiliesOfOneFamilyEcommerce) {
    // The name is longer than the subfamily name may be and is expected back as "Camisetas y pol",
    // its first 15 characters.
    Categoria(40, "Camisetas y polos de verano 2024");  // 32 characters
    Categoria(41, "Pantalones");
    // Importing a linked category again is not refused, in contrast to products and properties. It
    // creates subfamily 3, and category 40 ends up linked to both 1 and 3.
    Categoria(40, "Otra vez");
    // The family is created once, with the lowest free code and the ERP's accounts.
    EXPECT_THAT(Filas("SELECT FAMILIA_, CTACON, CTACON_COMPRAS FROM FAMILIA WHERE NOMBRE = 'Ecommerce'"),
                ElementsAre("1|70000000|60000000"));
    // The subfamilies are numbered 1 to 3 in order of import, and each takes its sales account
    // from the family rather than from the shop's data.
    EXPECT_THAT(Filas("SELECT S.SUBFAMILIA_, S.FAMILIA_, S.NOMBRE, S.CTACON, C.ID_CATEGORIA FROM SUBFAMILIA S "
                      "JOIN PS_CATEGORIA C ON C.SUBFAMILIA_ = S.SUBFAMILIA_ WHERE S.FAMILIA_ = '1' ORDER BY S.SUBFAMILIA_"),
                ElementsAre("1|1|Camisetas y pol|70000000|40", "2|1|Pantalones|70000000|41",
                            "3|1|Otra vez|70000000|40"));
}

TEST_F(ImportarMaestrosWC, AttributesAndTerms) {
    // Sixty characters exceed both limits at once: the name is cut to 15 and the description to
    // 50, although both come from the same shop field.
    const std::string largo(60, 'x');
    TPropiedad p;
    TJsonTransform::ImportarPropiedad(json{{"id", 30}, {"name", largo}}, *query_, p);
    EXPECT_THAT(Filas("SELECT P.PROPIEDAD_, CHAR_LENGTH(P.NOMBRE), CHAR_LENGTH(P.DESCRIPCION), L.PS_SINC FROM PROPIEDAD "
                      "P JOIN PS_PROPIEDAD L ON L.PROPIEDAD_ = P.PROPIEDAD_ WHERE L.ID_PRODUCT_OPTION = 30"),
                ElementsAre("1|15|50|S"));
    // The second attempt uses another name, so the refusal can only come from the attribute id
    // being linked already.
    TPropiedad otra;
    EXPECT_EQ(Rechazo([&] { TJsonTransform::ImportarPropiedad(json{{"id", 30}, {"name", "y"}}, *query_, otra); }),
              "La propiedad 30 ya existe en Quilto ERP.");

    // A term with blanks: the value text takes underscores, the
    // description and the shop's name stay as they are.
    Termino(131, "a b", "4");
    // The new value is placed last in its property: the existing one has ORDEN 1, so this one gets
    // 2.
    EXPECT_THAT(Filas("SELECT VALOR, DESCRIPCION, ORDEN FROM VALOR_PROP WHERE PROPIEDAD_ = 'COLOR' ORDER BY ORDEN"),
                ElementsAre("ROJO|Rojo|1", "a_b|a b|2"));
    // The link of the value the property already had survives.
    EXPECT_THAT(Filas("SELECT ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR FROM PS_VALOR_PROP ORDER BY 1"),
                ElementsAre("130|COLOR|ROJO", "131|COLOR|a_b"));

    // Blanks around the name do not make it a new value, because "Rojo" is already a description
    // in COLOR. The message quotes the name as the shop sent it, hence the double spaces.
    EXPECT_EQ(Rechazo([&] { Termino(132, " Rojo ", "4"); }),
              "El código o descripción del valor de propiedad  Rojo  ya existe en la propiedad COLOR .");
    // Attribute 8 has no row in PS_PROPIEDAD, so there is no property to add the value to, and the
    // import stops instead of creating one.
    EXPECT_EQ(Rechazo([&] { Termino(133, "Verde", "8"); }),
              "La propiedad 8 del valor Verde no está enlazada a Quilto ERP.");
    // Two values remain in total, ROJO and a_b, so neither refused term was stored.
    EXPECT_EQ(Filas("SELECT VALOR FROM VALOR_PROP").size(), 2u);
}

// --- variations ---------------------------------------------------------------------------

// Properties TALLA (S, M) and COLOR (Azul_marino, Crudo, Negro), linked to
// shop attributes 3 and 4 with the shop's terms; article A5 is linked to
// product 1600 and has no properties yet; article A6 (product 1601) has
// both, with stored variants 1 (S/Azul_marino) and 2 (M/Azul_marino), its
// own barcode, a supplier reference, a printer and 2 units of variant 2 in warehouse 1.
// Article A7 (product 1602) has TALLA only, with variant 1 (S) stored.
const char* const kVariaciones =
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('TALLA', 'Talla');"
    "INSERT INTO PROPIEDAD (PROPIEDAD_, NOMBRE) VALUES ('COLOR', 'Color');"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'S', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('TALLA', 'M', 2);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, DESCRIPCION, ORDEN) VALUES ('COLOR', 'Azul_marino', 'Azul marino', 1);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('COLOR', 'Crudo', 2);"
    "INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR, ORDEN) VALUES ('COLOR', 'Negro', 3);"
    "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (3, 'TALLA');"
    "INSERT INTO PS_PROPIEDAD (ID_PRODUCT_OPTION, PROPIEDAD_) VALUES (4, 'COLOR');"
    "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (120, 'TALLA', 'S');"
    "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (121, 'TALLA', 'M');"
    "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (123, 'COLOR', 'Azul_marino');"
    "INSERT INTO PS_VALOR_PROP (ID_PRODUCT_OPTION_VALUE, PROPIEDAD_, VALOR) VALUES (124, 'COLOR', 'Crudo');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('A5', 'Polo', 1);"
    "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO) VALUES (1600, 'A5', 'S');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('A6', 'Camisa', 1);"
    "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO) VALUES (1601, 'A6', 'S');"
    "INSERT INTO ART_PROP VALUES ('A6', 'TALLA');"
    "INSERT INTO ART_PROP VALUES ('A6', 'COLOR');"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (1, 'A6', 5);"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1) VALUES (2, 'A6', 5);"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'S', 1, 'A6');"
    "INSERT INTO DESG_PROP_VAL VALUES ('COLOR', 'Azul_marino', 1, 'A6');"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'M', 2, 'A6');"
    "INSERT INTO DESG_PROP_VAL VALUES ('COLOR', 'Azul_marino', 2, 'A6');"
    "INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_, STOCK) VALUES ('1', 2, 'A6', 2);"
    "INSERT INTO ARTALMACEN (ARTICULO_, ALMACEN_, STOCK) VALUES ('A6', '1', 2);"
    "INSERT INTO CODIGOBARRAS (CODIGO_, ARTICULO_, DESGLOSE_) VALUES ('8400000000062', 'A6', 0);"
    "INSERT INTO REFSPROVEEDOR (ARTICULO_, PROVEEDOR_, REFARTICULO_) VALUES ('A6', 'P1', 'REF-6');"
    "INSERT INTO ARTIMPRE (ARTICULO_, CODIMPRE_) VALUES ('A6', 'COCINA');"
    "INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_) VALUES ('A7', 'Gorra', 1);"
    "INSERT INTO PS_ARTICULO (ID_PRODUCT, ARTICULO_, ENLAZADO) VALUES (1602, 'A7', 'S');"
    "INSERT INTO ART_PROP VALUES ('A7', 'TALLA');"
    "INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_, TARIFA1S) VALUES (1, 'A7', 3);"
    "INSERT INTO DESG_PROP_VAL VALUES ('TALLA', 'S', 1, 'A7');";

// The three articles cover the different starting points of a variation import: A5 has no
// properties, A6 already stores the wanted variant, and A7 has one property but lacks the wanted
// variant. Tests choose between them by the shop's product id, never by article code.
class ImportarCombinacionWC : public CatalogoWC {
protected:
    void SetUp() override {
        Preparar(kVariaciones, "Almacen PrestaShop=1\nTarifa importar=1\n");
        IvaIncluidoEnPreciosERP(true);
    }
    // The stock is passed as JSON rather than as a number so that a test can send null. The
    // attribute list starts as an explicit array: with no attributes it stays an empty array
    // instead of becoming null. The order of the pairs is kept, and it matters when combinations
    // are numbered.
    static json Variacion(int id, const std::vector<std::pair<int, std::string>>& atributos, const json& stock) {
        json a = json::array();
        for (const auto& [idAtributo, opcion] : atributos) a.push_back({{"id", idAtributo}, {"option", opcion}});
        return json{{"id", id}, {"attributes", a}, {"price", "10"}, {"stock_quantity", stock}};
    }
    // The producto argument is the shop's product id as text. The import resolves it to an article
    // through PS_ARTICULO, which is why an unlinked id is refused.
    void Importar(const json& variacion, const std::string& producto) {
        TJsonTransform::ImportarCombinacion(variacion, *query_, cliente_, producto);
    }
    net::HttpClient cliente_;
};

TEST_F(ImportarCombinacionWC, ArticleWithoutPropertiesGetsThemAndOnlyTheMatchingVariant) {
    // The combinations are numbered with the first attribute changing slowest: S takes 1 to 3 with
    // the three colours, and M starts at 4 with Azul_marino. The option "Azul marino" has to match
    // the stored value Azul_marino, whose text has an underscore where the shop has a blank.
    Importar(Variacion(7001, {{3, "M"}, {4, "Azul marino"}}, 6), "1600");
    // Both properties, the first attribute's first; of the six combinations
    // only M / Azul_marino (number 4) is stored, linked, with its stock.
    EXPECT_THAT(Filas("SELECT PROPIEDAD_ FROM ART_PROP WHERE ARTICULO_ = 'A5' ORDER BY PROPIEDAD_"),
                ElementsAre("COLOR", "TALLA"));
    // A variant created on this path gets the price with VAT in both columns, even though the
    // tariff setting names only TARIFA1S.
    EXPECT_THAT(Filas("SELECT DESGLOSE_, TARIFA1, TARIFA1S FROM DESGLOSE WHERE ARTICULO_ = 'A5'"),
                ElementsAre("4|12.1|12.1"));
    EXPECT_THAT(Filas("SELECT PROPIEDAD_, VALOR_ FROM DESG_PROP_VAL WHERE ARTICULO_ = 'A5' ORDER BY PROPIEDAD_"),
                ElementsAre("COLOR|Azul_marino", "TALLA|M"));
    EXPECT_THAT(Filas("SELECT ID_COMBINACION, DESGLOSE_, PS_SINC FROM PS_COMBINACION WHERE ARTICULO_ = 'A5'"),
                ElementsAre("7001|4|S"));
    EXPECT_THAT(Filas("SELECT ALMACEN_, DESGLOSE_, STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = 'A5'"),
                ElementsAre("1|4|6"));
    // The article's own stock row is written along with the variant's, so the two tables agree: 6
    // units in one variant, 6 in total.
    EXPECT_THAT(Filas("SELECT ALMACEN_, STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'A5'"), ElementsAre("1|6"));

    // The same variation again is refused and writes nothing.
    EXPECT_EQ(Rechazo([&] { Importar(Variacion(7001, {{3, "M"}, {4, "Azul marino"}}, 6), "1600"); }),
              "La combinación 7001 ya existe en Quilto ERP.");
    // Now the article has properties: a variation of one attribute that is
    // not among them is refused.
    EXPECT_THAT(Rechazo([&] { Importar(Variacion(7002, {{3, "S"}}, 1), "1601"); }),
                HasSubstr("Error al importar la combinación 7002"));
}

TEST_F(ImportarCombinacionWC, StoredArticleKeepsWhatTheImportDidNotLoad) {
    // M / Azul_marino is already stored as variant 2 of A6, so the import must find and link that
    // variant instead of generating a new number.
    Importar(Variacion(7010, {{3, "M"}, {4, "Azul marino"}}, 7), "1601");
    // Its own barcode, supplier reference and printer are still there.
    EXPECT_THAT(Filas("SELECT CODIGO_, DESGLOSE_ FROM CODIGOBARRAS WHERE ARTICULO_ = 'A6'"),
                ElementsAre("8400000000062|0"));
    // These rows belong to the article but are not part of the shop's variation. Saving the
    // article must not clear or rewrite them just because the import has no data for them.
    EXPECT_THAT(Filas("SELECT PROVEEDOR_, REFARTICULO_ FROM REFSPROVEEDOR WHERE ARTICULO_ = 'A6'"),
                ElementsAre("P1|REF-6"));
    EXPECT_THAT(Filas("SELECT CODIMPRE_ FROM ARTIMPRE WHERE ARTICULO_ = 'A6'"), ElementsAre("COCINA"));
    // The stored variant's stock row takes the shop's quantity, and the
    // article's stock is the sum of its variants' rows.
    EXPECT_THAT(Filas("SELECT DESGLOSE_, STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = 'A6' AND ALMACEN_ = '1'"),
                ElementsAre("2|7"));
    // The shop's 7 replaces the stored 2 and is not added to it, which would give 9. Variant 1 has
    // no row in this warehouse, so the sum is also 7.
    EXPECT_THAT(Filas("SELECT STOCK FROM ARTALMACEN WHERE ARTICULO_ = 'A6' AND ALMACEN_ = '1'"),
                ElementsAre("7"));
    // Price (ERP with VAT, shop without): 12.1 in TARIFA1S; TARIFA1 kept.
    EXPECT_THAT(Filas("SELECT TARIFA1, TARIFA1S FROM DESGLOSE WHERE ARTICULO_ = 'A6' AND DESGLOSE_ = 2"),
                ElementsAre("5|12.1"));
    // The link carries the existing variant number, so later lookups by combination 7010 reach the
    // variant that was there before.
    EXPECT_THAT(Filas("SELECT ID_COMBINACION, DESGLOSE_ FROM PS_COMBINACION WHERE ARTICULO_ = 'A6'"),
                ElementsAre("7010|2"));
}

TEST_F(ImportarCombinacionWC, OneAttributeOfAPropertyTheArticleHas) {
    // Stock not managed by the shop (null) counts as 0; the generated
    // combination M is inserted with it. On this path the price lands in
    // TARIFA1, with VAT and not rounded, whatever "Tarifa importar" says.
    Importar(Variacion(7030, {{3, "M"}}, nullptr), "1602");
    // A7 has a single property, so the join yields one row per variant. Variant 1 is untouched: it
    // was inserted without TARIFA1, shown as "~", and keeps its 3 in TARIFA1S. The new variant
    // takes the next number, 2.
    EXPECT_THAT(Filas("SELECT D.DESGLOSE_, D.TARIFA1, D.TARIFA1S, V.VALOR_ FROM DESGLOSE D JOIN DESG_PROP_VAL V ON "
                      "V.ARTICULO_ = D.ARTICULO_ AND V.DESGLOSE_ = D.DESGLOSE_ WHERE D.ARTICULO_ = 'A7' ORDER BY 1"),
                ElementsAre("1|~|3|S", "2|12.1|0|M"));
    // A null quantity still produces a stock row, holding 0, rather than no row at all.
    EXPECT_THAT(Filas("SELECT ALMACEN_, DESGLOSE_, STOCK FROM DESG_ALMACEN WHERE ARTICULO_ = 'A7'"),
                ElementsAre("1|2|0"));
    EXPECT_THAT(Filas("SELECT ID_COMBINACION, DESGLOSE_ FROM PS_COMBINACION WHERE ARTICULO_ = 'A7'"),
                ElementsAre("7030|2"));
}

TEST_F(ImportarCombinacionWC, RefusedBeforeAnythingIsWritten) {
    // The whole message is compared, not a part of it, so each case also proves which check
    // stopped the import.
    struct Caso {
        const char* nombre;
        json variacion;
        std::string producto;
        std::string mensaje;
    };
    // Each case breaks one rule, except the first, which also shows the order of the checks:
    // attribute 5 is not linked either, yet the number of attributes is what gets reported.
    // Attribute id 0 stands for an attribute that exists only on the product and so cannot be
    // linked. In the option case attribute 3 is linked to TALLA, but that property has no value L.
    const Caso casos[] = {
        {"three attributes", Variacion(7020, {{3, "S"}, {4, "Crudo"}, {5, "x"}}, 1), "1600",
         "No es posible importar la variación 7020: tiene más de 2 atributos y solo se admiten uno o dos."},
        {"attribute of the product only", Variacion(7021, {{0, "Grande"}}, 1), "1600",
         "No es posible importar la variación debido a que la propiedad ha sido creada directamente desde la ficha "
         "del artículo y no tiene un ID único."},
        {"option not linked", Variacion(7022, {{3, "L"}}, 1), "1600",
         "El valor L de propiedad 3 que contiene la combinación 7022 no está asociado con Quilto ERP."},
        {"no attributes", Variacion(7023, {}, 1), "1600", "No es posible importar la variación 7023: no tiene atributos."},
        {"product not linked", Variacion(7024, {{3, "S"}}, 1), "1999",
         "Error al importar la combinación 7024: el producto 1999 no está enlazado con ningún artículo de Quilto ERP."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        EXPECT_EQ(Rechazo([&] { Importar(c.variacion, c.producto); }), c.mensaje);
    }
    // The warehouse is removed only after the loop because the setting stays empty for the rest of
    // the test, and the earlier cases need it present to be refused for their own reasons.
    Ajuste("PrestaShop", "Almacen PrestaShop", "");
    // Attribute, option and product are all linked here, so the missing warehouse is the only
    // obstacle. Unlike a product import, which keeps the article and reports the missing stock, a
    // variation is refused outright.
    EXPECT_EQ(Rechazo([&] { Importar(Variacion(7025, {{3, "S"}}, 1), "1600"); }),
              "No es posible importar la variación 7025: no se ha indicado el almacén (\"Almacen PrestaShop\") en la "
              "configuración.");
    // A5 begins without properties and SetUp inserts no combination links, so two empty results
    // show that none of the refused imports got as far as writing either.
    EXPECT_TRUE(Filas("SELECT ARTICULO_ FROM ART_PROP WHERE ARTICULO_ = 'A5'").empty());
    EXPECT_TRUE(Filas("SELECT ID_COMBINACION FROM PS_COMBINACION").empty());
}

}  // namespace
